// The core's record of one control: its flags, parent, enabled state, the messages bound to its
// input events, its bound item, its owner object and its data block.
#pragma once

#include <cstdint>

#include "engine/core/engine_message.h"

class GraphicItem;
class EngineRoot;

enum : uint32_t {
  kControlDeletesItem = 0x10,   // deleting the control deletes its bound item
  kControlOwnsData = 0x20,      // the record frees its data block
  kControlDiesWithItem = 0x80,  // deleting the bound item deletes the control and its owner
};

constexpr int32_t kControlEventSlots = 30;

struct ControlRecord {
  ControlRecord() = default;
  ~ControlRecord();
  ControlRecord(const ControlRecord&) = delete;
  ControlRecord& operator=(const ControlRecord&) = delete;

  // Binds a message to an input event code (0 to 29); returns the previous type, 0 for a code
  // out of range. Keeps the bound item's takes-input flag in step.
  int32_t SetEventMessage(int32_t code, int32_t type, int32_t target, void* data);
  // The same with the type code + offset (an input event turned into a system command).
  int32_t SetEventCommand(int32_t code, int32_t offset, int32_t target, void* data);
  // The code's slot when the record is enabled and the slot holds a type, else null.
  EngineMessage* GetEventMessage(int32_t code);
  bool IsClickable();
  // Stores the flag and tells the owner at once (70 enabled, 69 disabled).
  int32_t SetEnabled(int32_t flag);
  // Calls the owner's handler at once with {type, data, 0}; its result, 0 without owner.
  int32_t Deliver(int32_t type, void* data);
  int32_t DeliverRecord(EngineMessage* message);
  bool HasEventMessages() const;
  int32_t ItemTakesInput() const;
  // Ids, item and flags cleared; a bound item loses its input flag and control id; an owned
  // data block is freed.
  void Reset();

  uint32_t flags = 0;
  int32_t parentId = 0;
  int32_t enabled = 1;
  EngineMessage* slots = nullptr;  // kControlEventSlots entries once used
  int32_t controlId = 0;
  int32_t itemId = 0;
  GraphicItem* item = nullptr;
  EngineRoot* owner = nullptr;
  void* data = nullptr;
};
