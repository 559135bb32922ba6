/*
 * Turns pointer, button, wheel, key and timer calls into engine messages for the scene and for
 * controls. The handlers share one input record, and a slot without data of its own is posted with
 * a copy of it, to the scene before the control. OnMouseMove chooses the hovered item by hit test,
 * and the button handlers rely on that choice instead of testing again. A held left or middle
 * press limits delivery to the pressed item until it ends. Handlers may delete controls, so
 * records are looked up again by id between sends.
 */
#include "engine/input/input_manager.h"

#include <cmath>
#include <cstring>
#include <set>

#include "engine/core/control_record.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_message.h"
#include "engine/core/graphic_item.h"
#include "engine/input/input_cursor.h"
#include "engine/render/screen_link.h"

namespace {

// A release far outside every item: the mouse-leave position.
constexpr int32_t kOutside = -10000;
// Means no earlier press as long as m_clickInterval is not larger than this. It is also where
// OnHoverTick stops counting.
constexpr uint32_t kNoPressYet = 5000;

int64_t RoundAway(double v) {
  return v > 0 ? static_cast<int64_t>(v + 0.5) : static_cast<int64_t>(v - 0.5);
}

// Slot blocks on their way through the queue (the same block may be queued more than once).
std::multiset<void*>& LentBlocks() {
  static std::multiset<void*> blocks;
  return blocks;
}

}  // namespace

void LendSlotBlock(void* block) {
  if (block) LentBlocks().insert(block);
}

// A true answer ends one loan and tells the caller that the block belongs to a slot. A block lent
// twice answers true twice, then false.
bool TakeBackSlotBlock(void* block) {
  if (!block) return false;
  auto& blocks = LentBlocks();
  auto it = blocks.find(block);
  if (it == blocks.end()) return false;
  // Erasing by iterator removes a single entry; erasing by value would end all loans of the block
  // at once.
  blocks.erase(it);
  return true;
}

// In 64 bits: items and the pointer may lie anywhere in the coordinate range.
bool PointerInsidePlacement(const ItemPlacement& p, int32_t px32, int32_t py32) {
  const int64_t cx = p.x, cy = p.y;
  int64_t px = px32, py = py32;
  if (p.angle != 0.0) {
    // The pointer is turned back about the centre instead of turning the box. For an item 100 wide
    // and 20 high at 90 degrees, a pointer 40 above the centre becomes one 40 to the right of it,
    // which is inside. dy is negated because y grows downward.
    const double r = p.angle * 3.14159 / 180.0;
    const double dx = static_cast<double>(px - cx), dy = static_cast<double>(cy - py);
    const int64_t tx = cx + RoundAway(std::cos(r) * dx + std::sin(r) * dy);
    const int64_t ty = cy - RoundAway(std::cos(r) * dy - std::sin(r) * dx);
    px = tx;
    py = ty;
  }
  // Halves round up and the bounds are exclusive: width 11 gives 6 and covers offsets -5 to 5, and
  // width 0 covers nothing.
  const int64_t hw = (int64_t{p.width} + 1) / 2, hh = (int64_t{p.height} + 1) / 2;
  return cx - hw < px && px < cx + hw && cy - hh < py && py < cy + hh;
}

InputManager* FindInputManager(EngineCore* core) {
  if (!core) return nullptr;
  return dynamic_cast<InputManager*>(core->GetInputManagerObject());
}

// The object API's way to the input manager.
InputManager* EngineObject::GetInputManager() const { return FindInputManager(m_core); }

InputEvent* EngineObject::GetInputEvent() const {
  InputManager* manager = GetInputManager();
  return manager ? manager->GetEvent() : nullptr;
}

InputManager::InputManager() { SetSystemCursor(reinterpret_cast<const char*>(kArrowCursorId)); }

GraphicItem* InputManager::GetHoverItem() const {
  // The stored pointer is only tested, never returned. The lookup by id keeps a pointer to a
  // deleted item from reaching the caller.
  if (!m_core || m_event.hoveredItem == 0 || !m_hoverItem) return nullptr;
  return m_core->FindItem(m_event.hoveredItem);
}

void InputManager::OnCreate() { std::memset(&m_event, 0, sizeof(m_event)); }

void InputManager::SetSystemCursor(const char* name) {
  m_cursor = GetInputCursorPlatform()->LoadSystemCursor(name);
  m_cursorChosen = 1;
  ApplyCursor();
}

void InputManager::SetCursorResource(int32_t resourceId) {
  m_cursor = static_cast<intptr_t>(resourceId);
  m_cursorChosen = 1;
  ApplyCursor();
}

intptr_t InputManager::ApplyCursor() {
  if (!m_cursorChosen) return 0;
  return GetInputCursorPlatform()->ShowCursor(m_cursor);
}

// ---- delivery -----------------------------------------------------------------------------------

ControlRecord* InputManager::FindControl(int32_t controlId) {
  if (!m_core || controlId == 0) return nullptr;
  return m_core->FindControl(controlId);
}

ControlRecord* InputManager::HoveredControl() {
  if (m_event.hoveredItem == 0) return nullptr;
  return FindControl(m_event.hoveredControl);
}

int32_t PostSlotMessage(EngineCore* core, const EngineMessage* slot) {
  if (!slot || !core) return 0;
  if (!slot->data) return core->PostMessageRecord(slot, 0);
  // A slot's own block stays with the slot: it is handed to the receiver for every event, so
  // the engine must not free it after the first delivery.
  if (slot->target != 0) {
    ControlRecord* receiver = core->FindControl(slot->target);
    // A slot whose receiver or owner is gone reports 0, the same as an event nobody took.
    if (!receiver || !receiver->owner) return 0;
    EngineMessage message{slot->type, slot->data, 0};
    receiver->owner->HandleMessage(&message);
    return 1;
  }
  // Queued for the scene, whose loop frees what it handled: the block is only lent.
  const EngineMessage queued = *slot;
  const int32_t result = core->PostMessageRecord(&queued, 0);
  // Lent only after a successful post; otherwise the loan would be recorded for a message that
  // never entered the queue.
  if (result != 0) LendSlotBlock(queued.data);
  return result;
}

int32_t InputManager::Post(const EngineMessage* slot) {
  if (!slot || !m_core) return 0;
  if (slot->data) return PostSlotMessage(m_core, slot);
  // The receiver gets a snapshot, so input that arrives later cannot change what it reads. A
  // successful post hands the copy over; a failed one leaves it to be freed here.
  void* copy = NewMessageData(sizeof(InputEvent));
  if (!copy) return 0;
  std::memcpy(copy, &m_event, sizeof(InputEvent));
  EngineMessage message{slot->type, copy, slot->target};
  const int32_t result = m_core->PostMessageRecord(&message, 0);
  if (result == 0) FreeMessageData(copy);
  return result;
}

int32_t InputManager::SendToScene(int32_t code) {
  if (!m_record) return 0;
  return Post(m_record->GetEventMessage(code));
}

// Returns nonzero only when a message went out. Callers use 0 to fall back, for example from a
// double click to a plain press.
int32_t InputManager::SendToControl(ControlRecord* record, int32_t code) {
  if (!record) return 0;
  // While a press is held on one item, no other control hears anything.
  if (m_event.pressedItem != 0 && m_event.pressedItem != m_event.hoveredItem) return 0;
  return Post(record->GetEventMessage(code));
}

// Leaves hoveredItem alone; OnMouseMove assigns it right after this call.
void InputManager::ClearHover() {
  m_restTime = 0;
  m_event.state &= ~kInputHintShown;
  m_hoverItem = nullptr;
  m_event.hoveredControl = 0;
}

// ---- pointer ------------------------------------------------------------------------------------

void InputManager::OnMouseMove(int32_t x, int32_t y, uint32_t) {
  // RecheckHover passes the old position, so it neither cancels a pending double click nor marks a
  // movement.
  if (x != m_event.x || y != m_event.y) {
    m_sinceDown = kNoPressYet;
    m_event.state |= kInputMoved;
  }
  // The differences must be taken before the old position is overwritten.
  m_event.dx = x - m_event.x;
  m_event.dy = y - m_event.y;
  m_event.x = x;
  m_event.y = y;

  SendToScene(kEventMove);
  if (m_event.state & kInputLeftDown) SendToScene(kEventLeftDrag);
  if (m_event.state & kInputRightDown) SendToScene(kEventRightDrag);
  if (m_event.state & kInputHintShown) SendToScene(kEventMoveAfterHint);

  // A drag goes to the hovered control and keeps the hover where it is.
  const bool hovered = m_event.hoveredControl != 0 && m_event.hoveredItem != 0;
  if ((m_event.state & kInputRightDown) && (m_event.state & kInputMoved) && hovered) {
    // If the control has no slot for the drag, the send returns 0 and the move goes on to the left
    // drag and then to normal hover handling.
    if (SendToControl(FindControl(m_event.hoveredControl), kEventRightDrag)) {
      m_event.state &= ~kInputMoved;
      return;
    }
  }
  if ((m_event.state & kInputLeftDown) && (m_event.state & kInputMoved) && hovered) {
    if (SendToControl(FindControl(m_event.hoveredControl), kEventLeftDrag)) {
      m_event.state &= ~kInputMoved;
      return;
    }
  }

  ScreenLink* screen = m_core ? m_core->GetScreen() : nullptr;
  m_event.hitItem = screen ? screen->HitTest(x, y) : 0;

  if (m_event.hoveredItem != 0) {
    if (m_event.hitItem == m_event.hoveredItem) {
      if (ControlRecord* record = FindControl(m_event.hoveredControl)) {
        SendToControl(record, kEventMove);
        // Clearing the bit matters for the buttons: a press is passed to a control only when no
        // move is outstanding.
        m_event.state &= ~kInputMoved;
      }
      return;
    }
    // The leave messages go out while the record still names the old item, so its control passes
    // the held-press check in SendToControl.
    SendToScene(kEventLeave);
    if (ControlRecord* old = FindControl(m_event.hoveredControl)) {
      SendToControl(old, kEventLeave);
      if (m_event.state & kInputHintShown) {
        // The handler of 3 may have deleted the control: look it up again.
        if (ControlRecord* again = FindControl(m_event.hoveredControl)) {
          SendToControl(again, kEventMoveAfterHint);
        }
      }
    }
    ClearHover();
  }

  // From here a held press silences the new item: with item 5 pressed and item 8 now hovered, 8
  // hears neither enter nor move.
  m_event.hoveredItem = m_event.hitItem;
  if (m_event.hoveredItem == 0) return;

  GraphicItem* item = m_core ? m_core->FindItem(m_event.hoveredItem) : nullptr;
  m_hoverItem = item;
  if (!item) return;
  m_event.hoveredControl = item->controlId;
  m_event.itemPlacement = item->placement;
  if (ControlRecord* record = FindControl(m_event.hoveredControl)) {
    SendToControl(record, kEventEnter);
    if (m_event.state & kInputMoved) {
      if (ControlRecord* again = FindControl(m_event.hoveredControl)) {
        SendToControl(again, kEventMove);
      }
    }
    m_event.state &= ~kInputMoved;
  }
}

void InputManager::RecheckHover() {
  // A hover held by a left or right drag must not change, so the check waits until both buttons
  // are up.
  if (m_event.state & (kInputLeftDown | kInputRightDown)) return;
  if (!m_core || !m_core->GetScreen()) return;
  OnMouseMove(m_event.x, m_event.y, 0);
}

void InputManager::OnLButtonDown(int32_t, int32_t, uint32_t) {
  m_event.state &= ~kInputHintShown;
  m_event.state |= kInputLeftDown;
  bool doubleClick = false;
  // With an interval of 500, a press after three ticks (300) is a double click, while one after
  // five ticks (500) is not.
  if (m_sinceDown < m_clickInterval) {
    m_sinceDown = kNoPressYet;
    doubleClick = true;
    if (!SendToScene(kEventDoubleClick)) SendToScene(kEventLeftDown);
  } else {
    SendToScene(kEventLeftDown);
  }

  ControlRecord* record = HoveredControl();
  if (!record) return;
  // A control that takes the double click hears no left-down, and m_sinceDown stays at
  // kNoPressYet, so a quick third press starts afresh.
  if (doubleClick && SendToControl(record, kEventDoubleClick)) return;
  // The double-click clock starts only for presses that reach a control.
  m_sinceDown = 0;
  // The sends above can run handlers that change the state, so the button, the move bit and the
  // control are checked again.
  if ((m_event.state & kInputLeftDown) && !(m_event.state & kInputMoved)) {
    if ((record = HoveredControl()) != nullptr) {
      SendToControl(record, kEventLeftDown);
      m_event.pressedItem = m_event.hoveredItem;
      // The left button now owns the press, so a middle release will not end it.
      m_middlePressed = 0;
    }
  }
}

void InputManager::ReleaseLeft(bool click) {
  m_event.state &= ~(kInputLeftDown | kInputHintShown);
  SendToScene(kEventLeftUp);
  if (click) SendToScene(kEventClick);
  if (!click) {
    // The pointer left the view with the button held: the press is dropped, no click.
    m_event.pressedItem = 0;
    m_middlePressed = 0;
    return;
  }
  // Equal ids mean the release is on the pressed item. The press is cleared before the sends, so
  // handlers already see it ended.
  if (m_event.hoveredItem == m_event.pressedItem) {
    m_event.pressedItem = 0;
    m_middlePressed = 0;
    if (ControlRecord* record = HoveredControl()) {
      SendToControl(record, kEventLeftUp);
      if ((record = HoveredControl()) != nullptr) SendToControl(record, kEventClick);
    }
    return;
  }
  // Released elsewhere: forgetting the hover makes RecheckHover treat the item under the pointer
  // as new, so its control now gets the enter that the press held back.
  m_event.hoveredItem = 0;
  m_event.hoveredControl = 0;
  m_event.pressedItem = 0;
  m_middlePressed = 0;
  m_hoverItem = nullptr;
  RecheckHover();
}

void InputManager::OnLButtonUp(int32_t, int32_t, uint32_t) { ReleaseLeft(true); }

void InputManager::OnRButtonDown(int32_t, int32_t, uint32_t) {
  m_event.state &= ~kInputHintShown;
  m_event.state |= kInputRightDown;
  SendToScene(kEventRightDown);
  ControlRecord* record = FindControl(m_event.hoveredControl);
  if (record && (m_event.state & kInputRightDown) && !(m_event.state & kInputMoved)) {
    SendToControl(record, kEventRightDown);
  }
}

void InputManager::OnRButtonUp(int32_t, int32_t, uint32_t) {
  m_event.state &= ~(kInputRightDown | kInputHintShown);
  SendToScene(kEventRightUp);
  if (ControlRecord* record = HoveredControl()) SendToControl(record, kEventRightUp);
}

void InputManager::OnMButtonDown(int32_t, int32_t, uint32_t) {
  m_event.state &= ~kInputHintShown;
  m_event.state |= kInputMiddleDown;
  SendToScene(kEventMiddleDown);
  ControlRecord* record = HoveredControl();
  if (record && (m_event.state & kInputMiddleDown) && !(m_event.state & kInputMoved)) {
    SendToControl(record, kEventMiddleDown);
    // A middle press claims the item only if no press is held, and m_middlePressed records whose
    // claim it is.
    if (m_event.pressedItem == 0) {
      m_event.pressedItem = m_event.hoveredItem;
      m_middlePressed = 1;
    }
  }
}

void InputManager::OnMButtonUp(int32_t, int32_t, uint32_t) {
  m_event.state &= ~(kInputMiddleDown | kInputHintShown);
  SendToScene(kEventMiddleUp);
  if (ControlRecord* record = HoveredControl()) SendToControl(record, kEventMiddleUp);
  // The middle press ends with its own release, so that it leaves no control deaf.
  if (m_middlePressed && !(m_event.state & kInputLeftDown)) {
    m_middlePressed = 0;
    if (m_event.pressedItem == m_event.hoveredItem) {
      m_event.pressedItem = 0;
    } else {
      m_event.pressedItem = 0;
      m_event.hoveredItem = 0;
      m_event.hoveredControl = 0;
      m_hoverItem = nullptr;
      RecheckHover();
    }
  }
}

void InputManager::OnMouseWheel(int32_t, int32_t, int32_t delta, uint32_t) {
  // Only the low 16 bits count, read as signed: 0xFF88 becomes -120, a turn down.
  const int16_t turn = static_cast<int16_t>(delta);
  if (turn == 0) return;
  const int32_t code = turn > 0 ? kEventWheelUp : kEventWheelDown;
  SendToScene(code);
  if (!m_core) return;
  // The wheel goes to the focus control, not the hovered one, yet a press held on another item
  // still blocks it.
  const int32_t focus = m_core->GetFocusControl();
  if (focus != 0) SendToControl(FindControl(focus), code);
}

void InputManager::OnMouseLeave() {
  // Buttons are released before the pointer moves away, while the hovered control can still hear
  // the right-up. Bits left set would make the move below count as a drag.
  if (m_event.state & kInputRightDown) OnRButtonUp(kOutside, kOutside, 0);
  if (m_event.state & kInputLeftDown) ReleaseLeft(false);
  if (m_middlePressed) {
    m_event.pressedItem = 0;
    m_middlePressed = 0;
  }
  m_event.state &= ~kInputMiddleDown;
  OnMouseMove(kOutside, kOutside, 0);
}

// ---- keys and the hover tick --------------------------------------------------------------------

void InputManager::OnKeyDown(int32_t key, int32_t repeatCount, uint32_t flags) {
  m_event.keyFlags = flags;
  m_event.keyDown = key;
  if (m_event.keyUp == key) m_event.keyUp = 0;
  m_event.repeatCount = repeatCount;
  SendToScene(kEventKeyDown);
  if (m_core && m_core->GetKeyTarget() != 0) {
    SendToControl(FindControl(m_core->GetKeyTarget()), kEventKeyDown);
  }
  // Every key-down message restarts the hold time that OnHoverTick measures.
  m_keyHeld = 0;
}

void InputManager::OnKeyUp(int32_t key, int32_t, uint32_t flags) {
  m_event.keyFlags = flags;
  m_event.keyUp = key;
  // Releasing a key other than the last one pressed leaves keyDown set, so the newer key goes on
  // repeating.
  if (m_event.keyDown == key) m_event.keyDown = 0;
  SendToScene(kEventKeyUp);
  if (m_core && m_core->GetKeyTarget() != 0) {
    SendToControl(FindControl(m_core->GetKeyTarget()), kEventKeyUp);
  }
  m_keyHeld = 0;
}

void InputManager::OnHoverTick(uint32_t) {
  // Saturating: a pointer that rests for weeks must not wrap back into a double click.
  if (m_sinceDown < kNoPressYet) m_sinceDown += 100;
  if (m_event.hoveredItem != 0) {
    if (m_restTime < 0x7FFFFFFF) m_restTime += 100;
    // The comparison is strict: a delay of 500 is passed on the sixth tick, at 600. The state bit
    // keeps the hint from being sent again on the next tick.
    if (m_restTime > m_hintDelay && !(m_event.state & kInputHintShown)) {
      m_event.state |= kInputHintShown;
      SendToScene(kEventHint);
      if (ControlRecord* record = HoveredControl()) SendToControl(record, kEventHint);
    }
  }
  if (m_event.keyDown != 0) {
    if (m_keyHeld < 0x7FFFFFFF) m_keyHeld += 100;
    // Once past the interval, each tick sends a repeat. With 300 the first comes at 400, and they
    // go on until a key message resets the count or the key is released.
    if (m_keyHeld > m_clickInterval) {
      m_event.keyFlags |= kInputKeyRepeatFlag;
      SendToScene(kEventKeyRepeat);
      if (m_core && m_core->GetKeyTarget() != 0) {
        SendToControl(FindControl(m_core->GetKeyTarget()), kEventKeyRepeat);
      }
    }
  }
}
