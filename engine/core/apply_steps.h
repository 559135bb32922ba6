// The timer rule and the step procedures that need no item.
#pragma once

#include <cstdint>

#include "engine/core/timed_action.h"

// 0 while less than interval ms have passed since lastStep (unsigned, wrap-safe); otherwise the
// action is due, lastStep becomes now (clock mode 1) or advances by one interval (any other mode),
// and the result is 1.
int32_t TimerStep(ApplyRecord* record, uint32_t now);

// Finished at its first due step.
int32_t ReturnOne(GraphicItem* item, ApplyRecord* record, EngineCore* core, uint32_t now);

// On its first call p1 = now and p0 = 1; finished when now - p1 >= duration (unsigned).
int32_t WaitStep(GraphicItem* item, ApplyRecord* record, EngineCore* core, uint32_t now);
