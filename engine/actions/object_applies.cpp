// The object API's timed actions on items: each builds its ApplyRecord and queues it with its
// step procedure at level 2 (animations at level 6).
#include "engine/actions/timed_steps.h"
#include "engine/core/apply_steps.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"
#include "engine/core/graphic_item.h"
#include "engine/render/item_kinds.h"
#include "engine/resource/image_record.h"
#include "engine/resource/resource_manager.h"

namespace {

constexpr int32_t kObjectApplyLevel = 2;
constexpr int32_t kAnimationLevel = 6;

// Truncated toward zero, kept inside the word.
int32_t Hundredths(double value) {
  const double v = value * 100.0;
  // Only NaN differs from itself, and converting it to an integer would be undefined.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  // The lower bound is -INT32_MAX, not INT32_MIN, so that a stored value can be negated without
  // overflow.
  if (v <= -2147483647.0) return -INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace

int32_t EngineObject::ApplyMove(GraphicItem* item, int32_t eventId, int32_t x, int32_t y,
                                double speed, int32_t interval, int32_t message, void* data,
                                int32_t target) {
  if (!item) return 0;
  ApplyRecord record = MakeApplyRecord(IntervalOrStep(interval), message, data, target);
  record.targetX = x;
  record.targetY = y;
  record.p[1] = Hundredths(speed);
  return QueueApply(item->id, record, MoveStep, eventId, 0, 0, kObjectApplyLevel);
}

int32_t EngineObject::ApplyShow(GraphicItem* item, int32_t show, int32_t eventId, int32_t interval,
                                int32_t message, void* data, int32_t deleteAfter) {
  if (!item) return 0;
  ApplyRecord record = MakeApplyRecord(IntervalOrStep(interval), message, data, 0);
  record.p[1] = show;
  return QueueApply(item->id, record, ShowStep, eventId,
                    deleteAfter ? uint32_t{kApplyDeleteItem} : 0u, 0, kObjectApplyLevel);
}

// The sign of step must face the target: fading from 1.0 to 0 takes a negative step, such as -0.1,
// stored as -10. With the wrong sign FadeStep jumps straight to the target; a step smaller than
// 0.01 truncates to 0 and ends the fade with the alpha unchanged.
int32_t EngineObject::ApplyFade(GraphicItem* item, double step, double targetAlpha, int32_t eventId,
                                int32_t interval, int32_t message, void* data, int32_t deleteAfter,
                                int32_t target) {
  if (!item) return 0;
  ApplyRecord record = MakeApplyRecord(IntervalOrStep(interval), message, data, target);
  record.p[1] = Hundredths(step);
  record.p[2] = Hundredths(targetAlpha);
  return QueueApply(item->id, record, FadeStep, eventId,
                    deleteAfter ? uint32_t{kApplyDeleteItem} : 0u, 0, kObjectApplyLevel);
}

int32_t EngineObject::ApplyResize(GraphicItem* item, int32_t startWidth, int32_t startHeight,
                                  int32_t targetWidth, int32_t targetHeight, int32_t widthStep,
                                  int32_t heightStep, int32_t eventId, int32_t interval,
                                  int32_t message, void* data, int32_t target) {
  if (!item) return 0;
  // The start size is applied before queueing because ResizeStep works from the item's current
  // size, not from a stored start.
  item->SetSize(startWidth, startHeight);
  item->Refresh();
  ApplyRecord record = MakeApplyRecord(IntervalOrStep(interval), message, data, target);
  record.p[1] = targetWidth;
  record.p[2] = targetHeight;
  // A step must face its target: from 100 to 200 a width step of 30 gives 130, 160, 190, 200,
  // while a negative one makes ResizeStep jump to 200 at once.
  record.p[3] = widthStep;
  record.p[4] = heightStep;
  return QueueApply(item->id, record, ResizeStep, eventId, 0, 0, kObjectApplyLevel);
}

int32_t EngineObject::ApplyRotate(GraphicItem* item, double step, double stepIncrease,
                                  double targetAngle, int32_t eventId, int32_t interval,
                                  int32_t message, void* data, int32_t target) {
  if (!item) return 0;
  ApplyRecord record = MakeApplyRecord(IntervalOrStep(interval), message, data, target);
  // Each double fills two words, hence words 1, 3 and 5, the places RotateStep loads from.
  StoreApplyDouble(&record, 1, step);
  StoreApplyDouble(&record, 3, stepIncrease);
  StoreApplyDouble(&record, 5, targetAngle);
  return QueueApply(item->id, record, RotateStep, eventId, 0, 0, kObjectApplyLevel);
}

int32_t EngineObject::ApplyPlayFrames(GraphicItem* item, int32_t mode, int32_t count,
                                      int32_t startFrame, int32_t eventId, int32_t message,
                                      void* data, int32_t target) {
  // The kind is tested before the cast below, which checks nothing itself.
  if (!item || mode < 0 || mode > 3 || item->kind != kItemPicture) return 0;
  auto* picture = static_cast<PictureItem*>(item);
  picture->SetFrame(startFrame);
  const int32_t frameTime = picture->GetFrameTime(picture->GetFrame());
  ApplyRecord record =
      MakeApplyRecord(static_cast<uint32_t>(frameTime > 0 ? frameTime : 0), message, data, target);
  record.p[1] = mode;
  record.p[2] = count;
  // Only mode 0 gets a time limit here, and a count of -1 skips it. A limit of zero or less is
  // stored as 0, which FramesStep takes as none.
  if (mode == 0 && count != -1) {
    const int64_t limit = static_cast<int64_t>(count) * count * picture->GetCycleTime() -
                          picture->GetTimeBefore(0, picture->GetFrame());
    record.duration =
        limit > 0 ? static_cast<uint32_t>(limit > UINT32_MAX ? UINT32_MAX : limit) : 0;
  }
  return QueueApply(item->id, record, FramesStep, eventId, 0, 0, kObjectApplyLevel);
}

GraphicItem* EngineObject::CreateAnimation(int32_t layer, int32_t x, int32_t y, uint32_t imageId,
                                           int32_t eventId, int32_t deleteAfter, int32_t holdId,
                                           const char* name) {
  if (!m_core) return nullptr;
  ResourceManager* resources = ResourceManager::GetInstance();
  const ImageRecord* image = resources->GetImage(imageId);
  if (!image) return nullptr;
  // A copy, so that nothing below relies on the record's address staying valid through the
  // allocations and CreateItem.
  const ImageRecord copy = *image;
  const int32_t frames = copy.frameCount > 0 ? copy.frameCount : 1;

  auto* sequence =
      static_cast<FrameSequence*>(resources->NewMemRes(sizeof(FrameSequence), nullptr));
  auto* table = static_cast<FrameRecord*>(
      resources->NewMemRes(static_cast<uint32_t>(sizeof(FrameRecord) * frames), nullptr));
  if (!sequence || !table) {
    // Either allocation can fail alone, so the block that was obtained is given back.
    if (sequence) resources->FreeMemRes(sequence);
    if (table) resources->FreeMemRes(table);
    return nullptr;
  }
  const bool durations = (copy.flags & kImageDurations) && copy.frameDurations;
  const int32_t step = m_core->GetActionStep();
  for (int32_t i = 0; i < frames; ++i) {
    // Frames lie one under another: with a height of 64 the third starts at y = 128. Testing i
    // against frameCount avoids reading a duration when frameCount is 0 and a single frame is
    // assumed.
    table[i] = FrameRecord{
        static_cast<int32_t>(imageId), 0, i * copy.height,
        durations && i < copy.frameCount ? static_cast<int32_t>(copy.frameDurations[i]) : step};
  }
  *sequence = FrameSequence{copy.width, copy.height, table, frames, 0, 0, nullptr};

  GraphicItem* item =
      m_core->CreateItem(kItemAnimation, name, x, y, copy.width, copy.height, 0.0, 1, 0, 1.0);
  // Until SetSequence both blocks are still this function's to free; the caller gets whatever
  // CreateItem returned.
  if (!item || item->kind != kItemAnimation) {
    resources->FreeMemRes(table);
    resources->FreeMemRes(sequence);
    return item;
  }
  static_cast<AnimationItem*>(item)->SetSequence(sequence, 1.0, kPlayerFreeFrames | 0x4);
  if (m_core->GetScreen()) item->AddToLayer(m_core->GetScreen(), layer);

  ApplyRecord record = MakeApplyRecord(IntervalOrStep(0), 0, nullptr, 0);
  // The result is not passed on: the item is returned whether or not its action was queued.
  QueueApply(item->id, record, FrameAdvanceStep, eventId,
             deleteAfter ? uint32_t{kApplyDeleteItem} : 0u, holdId, kAnimationLevel);
  return item;
}
