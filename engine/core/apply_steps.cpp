/*
 * Prepares the record of a timed action and decides when its next step is due. A new record starts
 * at the cached clock value, so its first interval counts from the last clock reading.
 */
#include "engine/core/apply_steps.h"

#include "engine/core/engine_clock.h"

ApplyRecord MakeApplyRecord(uint32_t interval, int32_t messageType, void* data, int32_t target) {
  ApplyRecord record{};
  record.lastStep = GetCachedClockMs();
  record.start = record.lastStep;
  record.duration = 0;
  record.interval = interval;
  record.targetX = -100;
  record.targetY = -100;
  record.message = EngineMessage{messageType, data, target};
  return record;
}

int32_t TimerStep(ApplyRecord* record, uint32_t now) {
  // Compared as the elapsed time, so that the clock's wrap-around neither freezes an action
  // nor makes it due early.
  if (static_cast<uint32_t>(now - record->lastStep) < record->interval) return 0;
  if (GetClockMode() == 1) {
    // Lateness is dropped: with interval 100 and lastStep 1000, a call at 1250 yields one step and
    // the next is due at 1350.
    record->lastStep = now;
  } else {
    record->lastStep += record->interval;
  }
  return 1;
}

int32_t ReturnOne(GraphicItem*, ApplyRecord*, EngineCore*, uint32_t) { return 1; }

int32_t WaitStep(GraphicItem*, ApplyRecord* record, EngineCore*, uint32_t now) {
  if (record->p[0] == 0) {
    record->p[1] = static_cast<int32_t>(now);
    record->p[0] = 1;
  }
  return now - static_cast<uint32_t>(record->p[1]) >= record->duration ? 1 : 0;
}
