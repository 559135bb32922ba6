// The input manager turns the mouse and keyboard input that the host hands to the system object
// into numbered input events. Each event goes twice: first through the manager's own control
// record (the scene's bindings for the whole view), then through the record of the control
// concerned (the hovered control, the focus control for the wheel, the keyboard target for
// keys). It keeps the hover state, raises the hint after the pointer has rested, detects double
// clicks and key repeat on the 100 ms hover tick, and owns the mouse cursor.
#pragma once

#include <cstdint>

#include "engine/core/engine_object.h"
#include "engine/input/input_event.h"

class GraphicItem;
struct ControlRecord;

class InputManager : public EngineObject {
 public:
  InputManager();
  // Clears the whole input record.
  void OnCreate() override;
  void SetSystemCursor(const char* name) override;
  // The id is the cursor handle the resource manager gave for a loaded cursor file.
  void SetCursorResource(int32_t resourceId) override;

  // The host's input, already in logical coordinates. The buttons act at the position of the
  // last move; their own arguments are ignored.
  void OnMouseMove(int32_t x, int32_t y, uint32_t flags);
  void OnLButtonDown(int32_t x, int32_t y, uint32_t flags);
  void OnLButtonUp(int32_t x, int32_t y, uint32_t flags);
  void OnRButtonDown(int32_t x, int32_t y, uint32_t flags);
  void OnRButtonUp(int32_t x, int32_t y, uint32_t flags);
  void OnMButtonDown(int32_t x, int32_t y, uint32_t flags);
  void OnMButtonUp(int32_t x, int32_t y, uint32_t flags);
  // The delta is taken as a signed 16-bit value.
  void OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t flags);
  void OnKeyDown(int32_t key, int32_t repeatCount, uint32_t flags);
  void OnKeyUp(int32_t key, int32_t unused, uint32_t flags);
  // Every 100 ms while the pointer is inside the view.
  void OnHoverTick(uint32_t timerId);
  // The pointer left the view.
  void OnMouseLeave();
  // Runs the move handler again at the stored position, unless the left or right button is down.
  void RecheckHover();
  void SetHintDelay(uint32_t ms) { m_hintDelay = ms; }

  // Shows the chosen cursor; returns the previous one (0 when none was chosen).
  intptr_t ApplyCursor();

  // Delivery of one event code through the own record / a control's record; the post's result,
  // 0 when nothing was sent.
  int32_t SendToScene(int32_t code);
  int32_t SendToControl(ControlRecord* record, int32_t code);

  InputEvent* GetEvent() { return &m_event; }
  const InputEvent& Event() const { return m_event; }
  // The hovered item, looked up by id (a handler may have deleted it since it became hovered).
  GraphicItem* GetHoverItem() const;
  uint32_t GetHintDelay() const { return m_hintDelay; }
  uint32_t GetClickInterval() const { return m_clickInterval; }
  intptr_t GetCursor() const { return m_cursor; }

 private:
  int32_t Post(const EngineMessage* slot);
  ControlRecord* FindControl(int32_t controlId);
  ControlRecord* HoveredControl();
  void ReleaseLeft(bool click);
  void ClearHover();

  InputEvent m_event{};
  GraphicItem* m_hoverItem = nullptr;
  uint32_t m_hintDelay = 1500;
  uint32_t m_clickInterval = 500;
  intptr_t m_cursor = 0;
  uint32_t m_restTime = 0;
  uint32_t m_sinceDown = 5000;
  uint32_t m_keyHeld = 0;
  int32_t m_cursorChosen = 0;
  // Set while pressedItem comes from a middle press, so that the middle release clears it.
  int32_t m_middlePressed = 0;
};

// The input manager of a core (the owner of the core's input-manager control), null when none.
InputManager* FindInputManager(EngineCore* core);

// Posts the message bound to a control's event slot (mode 0). A slot without data posts it
// as it is; a slot's own data block is delivered without being freed (see below).
int32_t PostSlotMessage(EngineCore* core, const EngineMessage* slot);

// A block that a slot binds as its own data belongs to the slot (it is handed out for every
// event and freed by whoever bound it). When such a slot has no target, the block travels to
// the scene through the core's queue; the input manager lends it for that trip, and the message
// loop takes it back instead of freeing it. Single-threaded, like all input.
void LendSlotBlock(void* block);
// True (and one loan returned) when the block is on loan from a slot.
bool TakeBackSlotBlock(void* block);

// Whether the pointer lies strictly inside an item's box; for a rotated item the pointer is first
// turned about the item's centre by the negative of its angle.
bool PointerInsidePlacement(const ItemPlacement& placement, int32_t px, int32_t py);
