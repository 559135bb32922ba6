/*
 * Holds the messages bound to a control's input events and hands messages to its owner object.
 * Type 0 marks an unbound slot, and a disabled record reports every slot as unbound.
 */
#include "engine/core/control_record.h"

#include "engine/core/engine_object.h"
#include "engine/core/graphic_item.h"

ControlRecord::~ControlRecord() {
  delete[] slots;
  if (flags & kControlOwnsData) FreeMessageData(data);
}

int32_t ControlRecord::SetEventMessage(int32_t code, int32_t type, int32_t target, void* block) {
  if (code < 0 || code >= kControlEventSlots) return 0;
  // Allocated on first use; the value-initialisation sets every type to 0, so all slots start
  // unbound.
  if (!slots) slots = new EngineMessage[kControlEventSlots]();
  const int32_t previous = slots[code].type;
  slots[code] = EngineMessage{type, block, target};
  if (item) {
    if (code != 0) {
      if (!item->takesInput) item->SetInputFlag(1);
    } else if (!HasEventMessages()) {
      item->SetInputFlag(0);
    }
  }
  return previous;
}

int32_t ControlRecord::SetEventCommand(int32_t code, int32_t offset, int32_t target, void* block) {
  return SetEventMessage(code, code + offset, target, block);
}

EngineMessage* ControlRecord::GetEventMessage(int32_t code) {
  if (code < 0 || code >= kControlEventSlots) return nullptr;
  if (!enabled || !slots || slots[code].type == 0) return nullptr;
  return &slots[code];
}

// Follows GetEventMessage, so a disabled control is not clickable even with slot 8 filled.
bool ControlRecord::IsClickable() { return GetEventMessage(8) != nullptr; }

int32_t ControlRecord::SetEnabled(int32_t flag) {
  // Stored before the delivery, so the owner's handler already sees the new state.
  enabled = flag;
  return Deliver(flag ? 70 : 69, nullptr);
}

int32_t ControlRecord::Deliver(int32_t type, void* block) {
  if (!owner) return 0;
  EngineMessage message{type, block, 0};
  return owner->HandleMessage(&message);
}

int32_t ControlRecord::DeliverRecord(EngineMessage* message) {
  if (!owner || !message) return 0;
  return owner->HandleMessage(message);
}

bool ControlRecord::HasEventMessages() const {
  if (!slots) return false;
  for (int32_t i = 0; i < kControlEventSlots; ++i) {
    if (slots[i].type != 0) return true;
  }
  return false;
}

int32_t ControlRecord::ItemTakesInput() const { return item ? item->takesInput : 0; }

// The slots, the owner and the enabled flag survive a reset. Clearing both the data pointer and
// the flags keeps the destructor from freeing the block again.
void ControlRecord::Reset() {
  if (item) {
    item->SetInputFlag(0);
    item->controlId = 0;
  }
  if (flags & kControlOwnsData) {
    FreeMessageData(data);
    data = nullptr;
  }
  controlId = 0;
  parentId = 0;
  itemId = 0;
  item = nullptr;
  flags = 0;
}
