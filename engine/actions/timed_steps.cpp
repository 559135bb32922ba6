/*
 * Advances timed actions on items by one step per call. What a step must remember lies in the
 * action's ApplyRecord, which it reads and rewrites: the current speed, the frames left, the time
 * of the first call, the next interval. Position, alpha, angle and size are read from the item, so
 * a step goes on from wherever the item now is. A missing item, or one of a kind the step cannot
 * work on, ends the action.
 */
#include "engine/actions/timed_steps.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/engine_core.h"
#include "engine/core/graphic_item.h"
#include "engine/render/item_kinds.h"

namespace {

// Nearest integer, halves away from zero.
int64_t Nearest(double v) {
  // The half is added away from zero before truncation: 2.5 gives 3 and -2.5 gives -3, so opposite
  // moves mirror each other.
  return v > 0 ? static_cast<int64_t>(v + 0.5) : static_cast<int64_t>(v - 0.5);
}

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

PictureItem* AsPicture(GraphicItem* item) {
  return (item && item->kind == kItemPicture) ? static_cast<PictureItem*>(item) : nullptr;
}

}  // namespace

// Fills firstWord and the word after it; memcpy is used because the words need not be aligned for
// a double.
void StoreApplyDouble(ApplyRecord* record, int32_t firstWord, double value) {
  std::memcpy(&record->p[firstWord], &value, sizeof(double));
}

double LoadApplyDouble(const ApplyRecord* record, int32_t firstWord) {
  double value;
  std::memcpy(&value, &record->p[firstWord], sizeof(double));
  return value;
}

int32_t MoveStep(GraphicItem* item, ApplyRecord* r, EngineCore*, uint32_t) {
  if (!item) return 1;
  // Distances in 64 bits: a target at the far end of the coordinate range must not overflow.
  const int64_t x = item->placement.x, y = item->placement.y;
  const int64_t tx = r->targetX, ty = r->targetY;
  if (x == tx && y == ty) return 1;
  const int64_t s = r->p[1] / 100;
  int64_t nx = x, ny = y;
  if (x == tx) {
    if (std::llabs(y - ty) <= s) {
      ny = ty;
    } else {
      ny = y + (ty > y ? s : -s);
    }
  } else if (y == ty) {
    if (std::llabs(x - tx) <= s) {
      nx = tx;
    } else {
      nx = x + (tx > x ? s : -s);
    }
  } else {
    const double fx = static_cast<double>(tx - x), fy = static_cast<double>(ty - y);
    // Both distances are non-zero here, so d is at least 1 and the divisions below are defined.
    // From (0, 0) to (30, 40) at 10 pixels a step, d is 50 and the item goes to (6, 8); the fifth
    // step lands on the target.
    const int64_t d = static_cast<int64_t>(std::sqrt(fx * fx + fy * fy));
    if (s >= d) {
      nx = tx;
      ny = ty;
    } else {
      nx = x + Nearest(static_cast<double>(s) * fx / static_cast<double>(d));
      ny = y + Nearest(static_cast<double>(s) * fy / static_cast<double>(d));
    }
  }
  // A negative speed walks away from the target; it stops at the end of the range.
  nx = nx < INT32_MIN ? INT32_MIN : (nx > INT32_MAX ? INT32_MAX : nx);
  ny = ny < INT32_MIN ? INT32_MIN : (ny > INT32_MAX ? INT32_MAX : ny);
  item->MoveTo(static_cast<int32_t>(nx), static_cast<int32_t>(ny));
  item->Refresh();

  // The speed of the next step (64-bit on the way, so that a large growth cannot overflow).
  int64_t speed = r->p[1];
  if (r->p[3] != 0) speed += r->p[3];
  // The fixed increase comes before the growth: 300 with p3 = 50 and p4 = 100 becomes 350, then
  // 385.
  if (r->p[4] != 0) speed = (static_cast<int64_t>(r->p[4]) + 1000) * speed / 1000;
  if (speed > INT32_MAX) speed = INT32_MAX;
  if (speed < -INT32_MAX) speed = -INT32_MAX;
  int32_t p1 = static_cast<int32_t>(speed);
  // The cap limits the size and keeps the sign: -900 with a cap of 500 becomes -500.
  if (r->p[2] != 0 && Abs64(p1) > Abs64(r->p[2])) p1 = p1 < 0 ? -r->p[2] : r->p[2];
  r->p[1] = p1;
  return 0;
}

int32_t ShowStep(GraphicItem* item, ApplyRecord* r, EngineCore*, uint32_t) {
  if (!item) return 1;
  if (r->p[1] != 0) {
    item->Show();
  } else {
    item->Hide();
  }
  item->Refresh();
  return 1;
}

int32_t FadeStep(GraphicItem* item, ApplyRecord* r, EngineCore*, uint32_t) {
  if (!item) return 1;
  const double a = item->alpha, t = r->p[2] / 100.0, s = r->p[1] / 100.0;
  // The sign of p1 gives the direction; an alpha already at or past the target is set to it
  // exactly. A step that would overshoot also stops on the target, but the action then ends only
  // on the following call.
  if ((a <= t && r->p[1] < 0) || (a >= t && r->p[1] > 0)) {
    item->SetAlpha(t);
    item->Refresh();
    return 1;
  }
  if (r->p[1] == 0) return 1;
  double n = a + s;
  if ((n <= t && r->p[1] < 0) || (n >= t && r->p[1] > 0)) n = t;
  item->SetAlpha(n);
  item->Refresh();
  return 0;
}

int32_t FramesStep(GraphicItem* item, ApplyRecord* r, EngineCore* core, uint32_t now) {
  PictureItem* picture = AsPicture(item);
  if (!picture) return 1;
  // Time counts from the first call, when p0 is still 0, not from the queueing.
  if (r->p[0] == 0) r->start = now;
  ++r->p[0];
  const int32_t lastFrame = picture->GetFrameCount() - 1;
  switch (r->p[1]) {
    case 0: {
      const PictureRecord* rec = picture->Record();
      if (!rec || !rec->imageRecord) return 1;
      // The unsigned difference survives a wrap of the clock: from 4294967290 to 5 it gives 11.
      if (r->duration > 0 && now - r->start > r->duration) {
        picture->SetFrame(lastFrame);
        return 1;
      }
      // One is taken off for each call that finds the last frame showing; a negative count never
      // runs out.
      if (picture->GetFrame() == lastFrame && r->p[2] >= 0) {
        --r->p[2];
        if (r->p[2] == 0) return 1;
      }
      break;
    }
    case 1:
      if (r->p[2] <= 0) return 1;
      --r->p[2];
      picture->NextFrame();
      r->interval = static_cast<uint32_t>(picture->GetFrameTime(picture->GetFrame()));
      return r->p[2] == 0 ? 1 : 0;
    case 2:
      r->duration = now - r->start;
      if (r->p[2] >= 0 && r->duration > static_cast<uint32_t>(r->p[2])) return 1;
      break;
    case 3:
      picture->SetFrame(static_cast<uint16_t>(r->p[2]));
      return 1;
    default:
      break;
  }
  // The frame for the elapsed time within the picture's cycle.
  const int32_t step = core ? core->GetActionStep() : 0;
  int32_t next = 0;
  if (now != r->start) next = picture->SelectFrameAt(now - r->start);
  // The value from SelectFrameAt becomes the next interval; when it is not positive, the core's
  // action step takes its place.
  r->interval = static_cast<uint32_t>(next > 0 ? next : (step > 0 ? step : 0));
  return 0;
}

int32_t RotateStep(GraphicItem* item, ApplyRecord* r, EngineCore*, uint32_t) {
  if (!item) return 1;
  const double a = item->placement.angle, t = LoadApplyDouble(r, 5);
  double s = LoadApplyDouble(r, 1);
  const double g = LoadApplyDouble(r, 3);
  int32_t direction = 0;
  if (g > 0) {
    direction = 1;
  } else if (g < 0) {
    direction = -1;
  } else if (s > 0) {
    direction = 1;
  } else if (s < 0) {
    direction = -1;
  }
  // A non-zero growth decides the direction, so an item that first turns the other way is not
  // taken to have passed its target.
  if ((a > t && s > 0 && direction == 1) || (a < t && s < 0 && direction == -1)) return 1;
  // A turn that would reach or cross the target lands on it exactly: from 80 toward 90, a step of
  // 40 stops at 90.
  if ((a <= t && a + s >= t) || (a >= t && a + s <= t)) {
    item->SetAngle(t);
    item->Refresh();
    return 1;
  }
  item->RotateBy(s);
  item->Refresh();
  s += g;
  StoreApplyDouble(r, 1, s);
  return 0;
}

int32_t ResizeStep(GraphicItem* item, ApplyRecord* r, EngineCore*, uint32_t) {
  if (!item) return 1;
  const int32_t w = item->placement.width, h = item->placement.height;
  if (w == r->p[1] && h == r->p[2]) return 1;
  // Clamping by the sign of the step also holds a side that has arrived while the other still
  // changes.
  auto next = [](int32_t value, int32_t step, int32_t target) {
    const int64_t n = static_cast<int64_t>(value) + step;
    if (step > 0) return static_cast<int32_t>(n > target ? target : n);
    return static_cast<int32_t>(n < target ? target : n);
  };
  item->SetSize(next(w, r->p[3], r->p[1]), next(h, r->p[4], r->p[2]));
  item->Refresh();
  return 0;
}

int32_t FrameAdvanceStep(GraphicItem* item, ApplyRecord*, EngineCore*, uint32_t now) {
  if (!item || item->kind != kItemAnimation) return 1;
  const int32_t result = static_cast<AnimationItem*>(item)->Step(now);
  if (result & 0x1) {
    item->Refresh();
    return 0;
  }
  if (result & 0x2) return 0;
  // A hidden animation stays queued; only a result with none of the three tested bits ends the
  // action.
  if (result & 0x1000) {
    item->Hide();
    item->Refresh();
    return 0;
  }
  return 1;
}
