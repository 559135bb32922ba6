// The base classes of every engine object and the object API through which an object works on
// the engine it belongs to: messages, deferred commands, Events and timed actions.
#pragma once

#include <cstdint>

#include "engine/core/engine_message.h"
#include "engine/core/timed_action.h"

class EngineCore;
class GraphicItem;
class ScreenLink;
struct ControlRecord;

// Status value of engine operations that succeed.
constexpr int32_t kEngineOk = 999999;

class EngineRoot {
 public:
  EngineRoot() = default;
  virtual ~EngineRoot();
  // Called by the core right before it deletes an object it removes from its object list: the
  // place to free the object's own buffers.
  virtual void Cleanup();
  // Runs the destructor's work without freeing the object (the destructors do nothing).
  virtual void Destruct();
  // Nonzero means handled: the engine then frees the message's data block.
  virtual int32_t HandleMessage(EngineMessage* message);
  virtual void SetCore(EngineCore* core);
  // Called once right after the object became a system object with a control record.
  virtual void OnCreate();

  EngineRoot(const EngineRoot&) = delete;
  EngineRoot& operator=(const EngineRoot&) = delete;

  EngineCore* m_core = nullptr;
  ControlRecord* m_record = nullptr;
};

class EngineObject : public EngineRoot {
 public:
  EngineObject() = default;
  void Destruct() override;
  // Removes the object from the engine: with a control record the core deletes the control
  // (and by its flags the bound item), else the core removes and deletes the object.
  virtual void Destroy();
  // Cursor operations of the input manager; nothing while there is none.
  virtual void SetSystemCursor(const char* name);
  virtual void SetCursorResource(int32_t resourceId);

  // Access.
  ScreenLink* GetScreen() const;
  int32_t GetControlId() const;
  int32_t GetItemId() const;

  // Messages.
  int32_t PostMessage(int32_t type, void* data, int32_t target, int32_t mode);
  void PostMessageRecord(EngineMessage* message, int32_t mode);
  int32_t SendToParent(int32_t type, void* data);

  // Events and deferred commands; each is carried out at the core's next tick.
  int32_t BeginEvent();
  int32_t NextEvent();
  int32_t EndEvent();
  int32_t RunEvent(int32_t eventId);
  int32_t StopItemApplies(int32_t itemId, int32_t level, int32_t drop);
  int32_t SuspendApply(int32_t applyId, int32_t waitId);
  int32_t NewEventId();
  int32_t NewEvent();

  // Timed actions without item procedures. Each returns the new Apply id, 0 when refused.
  int32_t ApplyWait(int32_t ms, int32_t message, void* data, int32_t target, int32_t eventId);
  int32_t ApplyDelay(int32_t ms, int32_t message, void* data, int32_t target, int32_t eventId);
  int32_t ApplyDelete(GraphicItem* item, int32_t eventId, int32_t target, int32_t message,
                      void* data);
  int32_t AddApply(int32_t itemId, const ApplyRecord& record, ApplyStepProc proc,
                   int32_t eventId, uint32_t flags, int32_t holdId, int32_t level);
  int32_t AddApplyFields(int32_t itemId, const ApplyRecord& record, ApplyStepProc proc,
                         int32_t eventId, uint32_t flags, int32_t holdId, int32_t level);

  // Items.
  GraphicItem* CreateEmptyItem(int32_t layer, const char* name);

 protected:
  // The step interval for an interval argument of 0 or less.
  uint32_t IntervalOrStep(int32_t interval) const;
  // Queues through AddApply with an explicit Event, else through AddApplyFields.
  int32_t QueueApply(int32_t itemId, const ApplyRecord& record, ApplyStepProc proc,
                     int32_t eventId, uint32_t flags, int32_t holdId, int32_t level);
};

// The base of every control; the control operations follow EngineObject's.
class ControlBase : public EngineObject {
 public:
  ControlBase() = default;
};
