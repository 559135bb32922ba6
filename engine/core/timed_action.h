// Timed actions: the ApplyRecord of one action, the entries of the core's pending queue and
// active list, deferred commands and Event records.
#pragma once

#include <cstdint>

#include "engine/core/engine_message.h"

class GraphicItem;
class EngineCore;

struct ApplyRecord {
  uint32_t lastStep;  // due again at lastStep + interval
  uint32_t duration;  // length or time limit, by procedure
  uint32_t start;     // time the action started
  uint32_t interval;  // time between two steps
  int32_t targetX;
  int32_t targetY;
  int32_t p[13];          // parameter words p0 to p12, meaning by procedure
  EngineMessage message;  // posted when the action ends; type 0 for none
};

// A fresh record timed from the cached clock: target (-100, -100), parameters 0.
ApplyRecord MakeApplyRecord(uint32_t interval, int32_t messageType, void* data, int32_t target);

// A step procedure: 1 when the action is finished, 0 to be stepped again.
using ApplyStepProc = int32_t (*)(GraphicItem* item, ApplyRecord* record, EngineCore* core,
                                  uint32_t now);

// Flags of a timed action.
enum : uint32_t {
  kApplyDeleteItem = 0x1,  // delete the item when the action ends
  kApplyHeadsSequence = 0x10,
};

// Kinds of deferred commands (the flags word of an entry with Apply id 0).
enum : uint32_t {
  kCmdOpenEvent = 1,
  kCmdNextEvent = 2,
  kCmdCloseEvent = 4,
  kCmdStartEvent = 8,
  kCmdRestartSequence = 16,
  kCmdResumeItem = 64,
  kCmdCancel = 256,
  kCmdStopItem = 512,
  kCmdSuspendItem = 4096,
  kCmdSuspendApply = 8192,
};

// An entry of the pending queue (a request or, with Apply id 0, a deferred command) and of the
// active list (Apply id 0 there marks a cancelled action).
struct TimedAction {
  int32_t applyId = 0;
  uint32_t flags = 0;
  ApplyRecord record{};
  GraphicItem* item = nullptr;
  ApplyStepProc proc = nullptr;
  int32_t explicitEvent = 0;
  int32_t effectiveEvent = 0;
  int32_t holdId = 0;
  int32_t suspended = 0;
  int32_t level = 0;
  int32_t next = 0;
  // The id of the item the action works on. The item pointer is cleared when the item is
  // deleted, so a step never reaches a deleted item; the id stays for IsItemAnimating.
  int32_t itemId = 0;
  // Set on a pending request whose item was deleted before the request was taken in: it is
  // taken in cancelled.
  int32_t itemGone = 0;
};

struct EventRecord {
  int32_t parent = 0;       // Event it is nested in
  int32_t count = 0;        // members not yet done
  int32_t predecessor = 0;  // Event it is chained after
  int32_t successor = 0;    // Event that starts when it completes
};
