// The engine core: it owns the screen, every graphic item, every control record and every system
// object, and runs the engine's messages, deferred commands, Events and timed actions.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/control_record.h"
#include "engine/core/engine_message.h"
#include "engine/core/graphic_item.h"
#include "engine/core/timed_action.h"
#include "engine/render/screen_link.h"
#include "engine/sound/sound_player.h"

class EngineRoot;

class EngineCore {
 public:
  EngineCore();
  ~EngineCore();
  EngineCore(const EngineCore&) = delete;
  EngineCore& operator=(const EngineCore&) = delete;

  // Shut-down: timed actions retired without messages, every control deleted (with its object
  // and, by its flags, its item), every remaining item released.
  void Cleanup();

  // ---- sound: the core's player; its music stops when the core ends ----
  SoundPlayer* GetSoundPlayer() { return &m_sound; }

  // ---- screen ----
  ScreenLink* GetScreen() const { return m_screen.get(); }
  // Replaces the screen (the core owns it); items on the previous one leave its layers, then it
  // is released and deleted.
  void SetScreen(ScreenLink* screen);
  int32_t DrawScreen(void* dc);

  // ---- items ----
  GraphicItem* CreateItem(uint32_t kind, const char* name, int32_t x, int32_t y, int32_t width,
                          int32_t height, double angle, int32_t z, int32_t visible, double alpha);
  GraphicItem* FindItem(int32_t itemId);
  // 1 when the item existed and was deleted, else 0.
  int32_t DeleteItem(int32_t itemId);
  void ReleaseItem(GraphicItem* item);
  uint32_t AttachChildItem(GraphicItem* parent, GraphicItem* child, uint32_t linkFlags);
  uint32_t DetachChildItem(int32_t parentId, int32_t childId);

  // ---- controls ----
  ControlRecord* NewControlRecord();
  ControlRecord* FindControl(int32_t controlId);
  int32_t BindControl(ControlRecord* record, GraphicItem* item, uint32_t flags);
  ControlRecord* CreateBoundControl(int32_t itemId, uint32_t flags);
  int32_t UnbindControl(ControlRecord* record);
  int32_t DeleteControl(int32_t controlId);
  int32_t DeleteControlRecord(ControlRecord* record);
  void DeleteAllControls();
  int32_t AddChildControl(ControlRecord* parent, ControlRecord* child);
  int32_t AddChildControlById(int32_t parentId, int32_t childId);

  // ---- focus and keyboard ----
  void SetFocusControl(int32_t controlId);
  void KillFocusControl(int32_t controlId);
  int32_t GetFocusControl();
  int32_t SetKeyTarget(int32_t controlId);
  int32_t GetKeyTarget() const { return m_keyTarget; }

  // ---- system objects ----
  EngineRoot* AddObject(EngineRoot* object);
  // Whether the object is one of the core's system objects (it is not touched).
  bool HasObject(const EngineRoot* object) const;
  void RemoveObject(EngineRoot* object);
  // The registration of a system object: added to the list, given the core and a new control
  // record (both directions), then OnCreate. Returns the object; when no control id is left the
  // object (which the core was given) is deleted and the result is null.
  EngineRoot* RegisterObject(EngineRoot* object);
  void SetInputManagerControl(int32_t controlId) { m_inputManagerControl = controlId; }
  int32_t GetInputManagerControl() const { return m_inputManagerControl; }
  // The owner of the input manager's control, null when there is none.
  EngineRoot* GetInputManagerObject();

  // ---- statistics ----
  int32_t GetItemCount() const { return static_cast<int32_t>(m_items.size()); }
  int32_t GetControlCount() const { return static_cast<int32_t>(m_controls.size()); }
  int32_t GetObjectCount() const { return static_cast<int32_t>(m_objects.size()); }
  int32_t GetActionCount() const { return static_cast<int32_t>(m_active.size() + m_events.size()); }
  int32_t GetMessageCount() const { return static_cast<int32_t>(m_messages.size()); }
  int32_t GetPendingCount() const { return static_cast<int32_t>(m_pending.size()); }

  // ---- messages ----
  // (<windows.h> renames PostMessage in the files that include it; the second name serves them.)
  int32_t PostMessage(int32_t target, int32_t type, void* data, int32_t mode) {
    return PostEngineMessage(target, type, data, mode);
  }
#if defined(_WIN32) && !defined(PostMessage)
  int32_t PostMessageA(int32_t target, int32_t type, void* data, int32_t mode) {
    return PostEngineMessage(target, type, data, mode);
  }
#endif
  int32_t PostEngineMessage(int32_t target, int32_t type, void* data, int32_t mode);
  int32_t PostMessageRecord(const EngineMessage* message, int32_t mode);
  int32_t PostSystemMessage(int32_t type, void* data);
  EngineMessage PopMessage();
  // Takes the queued messages that `which` picks out of the queue (the others keep their order)
  // and returns how many; their data is the caller's to free or keep.
  int32_t DropMessages(const std::function<bool(const EngineMessage&)>& which);

  // ---- deferred commands and timed actions ----
  void AddCommand(const TimedAction& command);
  int32_t AddApply(int32_t itemId, const ApplyRecord& record, ApplyStepProc proc,
                   int32_t explicitEvent, uint32_t flags, int32_t holdId, int32_t level);
  int32_t AddApplyFields(int32_t itemId, const ApplyRecord& record, ApplyStepProc proc,
                         int32_t explicitEvent, uint32_t flags, int32_t holdId, int32_t level);
  int32_t NewApplyId();
  int32_t NewEventId();
  int32_t NewEvent();
  int32_t Tick();
  int32_t HasWork() const { return (!m_active.empty() || !m_pending.empty()) ? 1 : 0; }
  int32_t FrameStep();
  int32_t GetActionStep() const { return m_actionStep; }
  void SetActionStep(int32_t ms) { m_actionStep = ms; }
  uint32_t GetCoreTime() const { return m_currentTime; }
  int32_t IsItemAnimating(int32_t itemId) const;
  int32_t SuspendApply(int32_t applyId, int32_t waitId);
  int32_t ResumeApply(int32_t applyId);
  int32_t SuspendItemApplies(int32_t itemId, int32_t waitId);
  int32_t ResumeItemApplies(int32_t itemId);
  void StopItemApplies(int32_t itemId, int32_t level, int32_t drop);
  void CancelApply(int32_t applyId, int32_t level, int32_t drop);
  void StopEventApplies(int32_t explicitEvent, int32_t level, int32_t drop);
  void RetireAllApplies();
  // Takes the completion message off every timed action, active or still pending, whose message
  // `carriesForeignData` matches, without freeing its data: a block that belongs to someone else
  // (a sprite) must not be freed by the retirement at the end. The number taken off.
  int32_t DropCompletionMessages(bool (*carriesForeignData)(const EngineMessage& message));

  // ---- Events ----
  int32_t SetCurrentEvent(int32_t eventId);
  int32_t SetSavedEvent(int32_t eventId);
  int32_t GetCurrentEvent() const { return m_currentEvent; }
  int32_t GetSavedEvent() const { return m_savedEvent; }
  int32_t GetEventCount(int32_t eventId) const;
  int32_t GetEventPredecessor(int32_t eventId) const;
  int32_t GetEventParent(int32_t eventId) const;
  int32_t GetEventSuccessor(int32_t eventId) const;
  bool HasEventRecord(int32_t eventId) const { return m_events.count(eventId) != 0; }
  void NestEvent(int32_t outer, int32_t inner);
  void ChainEvents(int32_t first, int32_t second);
  void DropEvent(int32_t eventId);
  void StartEvent(int32_t eventId);
  void EventMemberDone(int32_t eventId);

  // The active list, in order (for statistics, tools and tests).
  const std::list<TimedAction>& ActiveActions() const { return m_active; }

  // Id counters, for tools and tests that need to reach their limits.
  int32_t GetApplyCounter() const { return m_applyCounter; }
  int32_t GetEventCounter() const { return m_eventCounter; }
  void SetApplyCounter(int32_t value) { m_applyCounter = value; }
  void SetEventCounter(int32_t value) { m_eventCounter = value; }
  void SetItemCounter(int32_t value) { m_itemCounter = value; }
  void SetControlCounter(int32_t value) { m_controlCounter = value; }

 private:
  // Immediate delivery: 1 when a handler received the message (its nonzero result frees the
  // block), 0 when no control has the id or the control has no owner (the caller keeps it).
  int32_t DeliverNow(int32_t target, int32_t type, void* data);
  void EnqueueMessage(const EngineMessage& message);
  void TakePending();
  void RunCommand(const TimedAction& command);
  void TakeRequest(TimedAction request);
  void FinishApply(TimedAction& action, bool post, bool deleteItem);
  void RetireApply(TimedAction& action) { FinishApply(action, false, false); }
  void ResumeAfter(int32_t nextId, uint32_t flags);
  void RestartApply(TimedAction& action);
  void Cancel(TimedAction& action, int32_t drop);
  void NextEventCommand();
  void CloseEventCommand();
  // Clears every reference of pending and active actions to an item that is being deleted.
  void ForgetItem(GraphicItem* item);
  void ReleaseAllItems();
  bool IsReleasing(int32_t itemId) const;
  int32_t NextId(int32_t& counter, const char* warning, bool& warned);

  SoundPlayer m_sound;
  std::unique_ptr<ScreenLink> m_screen;
  std::map<int32_t, std::unique_ptr<GraphicItem>> m_items;
  std::map<int32_t, ControlRecord> m_controls;
  std::list<TimedAction> m_active;
  std::vector<TimedAction> m_pending;
  std::map<int32_t, EventRecord> m_events;
  std::deque<EngineMessage> m_messages;
  std::vector<EngineRoot*> m_objects;

  int32_t m_itemCounter = 0;
  int32_t m_applyCounter = 0;
  int32_t m_eventCounter = 0;
  int32_t m_controlCounter = 0;
  bool m_itemWarned = false;
  bool m_applyWarned = false;
  bool m_eventWarned = false;
  bool m_controlWarned = false;
  bool m_applyHighWarned = false;
  bool m_eventHighWarned = false;

  int32_t m_keyTarget = 0;
  uint32_t m_currentTime = 0;
  int32_t m_actionStep = 40;
  uint32_t m_lastFrame = 0;
  int32_t m_savedEvent = 0;
  int32_t m_currentEvent = 0;
  int32_t m_defaultTarget = 0;
  int32_t m_inputManagerControl = 0;

  // Walk state of the tick, and teardown guards against re-entry from handlers and Cleanup.
  bool m_walking = false;
  bool m_retireRequested = false;
  std::vector<int32_t> m_releasing;
  std::vector<EngineRoot*> m_removing;
};
