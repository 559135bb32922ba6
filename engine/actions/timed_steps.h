// The step procedures of the timed actions on items. The core's tick calls a procedure whenever
// the timer rule (TimerStep, engine/core/apply_steps.h) finds its action due; the procedure
// changes the item a little and returns 1 when the action is finished, 0 to be called again.
// WaitStep and ReturnOne need no item and live with the core; the frame player's own step
// (FrameSequenceStep) lives with the animation item kind.
#pragma once

#include <cstdint>

#include "engine/core/timed_action.h"

// Moves the item's centre toward (targetX, targetY) by p1 / 100 pixels a step; p3 adds to the
// speed, p4 grows it in per mille, p2 caps it (0: no cap). Finished on the step that finds the
// item on the target.
int32_t MoveStep(GraphicItem* item, ApplyRecord* record, EngineCore* core, uint32_t now);
// Shows (p1 != 0) or hides the item; finished at once.
int32_t ShowStep(GraphicItem* item, ApplyRecord* record, EngineCore* core, uint32_t now);
// Changes the alpha by p1 / 100 a step toward p2 / 100.
int32_t FadeStep(GraphicItem* item, ApplyRecord* record, EngineCore* core, uint32_t now);
// Plays a picture's frames; p1 is the mode (0 cycles, 1 frames, 2 time, 3 jump), p2 its count.
int32_t FramesStep(GraphicItem* item, ApplyRecord* record, EngineCore* core, uint32_t now);
// Turns toward the target angle (p5-p6) by the step (p1-p2), which grows by p3-p4 each step.
int32_t RotateStep(GraphicItem* item, ApplyRecord* record, EngineCore* core, uint32_t now);
// Sizes toward (p1, p2) by (p3, p4) a step.
int32_t ResizeStep(GraphicItem* item, ApplyRecord* record, EngineCore* core, uint32_t now);
// Steps an animation item's frame player.
int32_t FrameAdvanceStep(GraphicItem* item, ApplyRecord* record, EngineCore* core, uint32_t now);

// A double kept in two parameter words (first word low bits, as it lies in memory).
void StoreApplyDouble(ApplyRecord* record, int32_t firstWord, double value);
double LoadApplyDouble(const ApplyRecord* record, int32_t firstWord);
