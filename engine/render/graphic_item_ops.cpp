// The geometry, appearance and refresh operations of GraphicItem. Each setter changes the item
// and, through the link flags, its children (whose own setters carry the change further down);
// none of them touches the layer until Refresh.
#include <cmath>
#include <cstdint>

#include "engine/core/graphic_item.h"
#include "engine/render/render_geometry.h"
#include "engine/render/screen_link.h"

namespace {

// Walks the child table as every propagation does: the count is read again after each entry,
// entries without the flag are skipped, checked links must still hold their child.
template <class Fn>
void ForLinked(GraphicItem* parent, uint32_t flag, Fn fn) {
  for (uint32_t i = 0; i < parent->childCount; ++i) {
    ChildLink& link = parent->children[i];
    if (!(link.flags & flag) || !link.child) continue;
    if (link.flags & kChildLinkCheck) {
      if (!parent->screen || parent->layerIndex == -1) continue;
      if (parent->screen->ItemIdOfHandle(parent->layerIndex, link.childHandle) != link.childId)
        continue;
    }
    fn(link);
  }
}

// Positions, sizes and z take numbers from scripts and scenes alike: sums and differences wrap in
// 32 bits instead of overflowing.
int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// Rounded halves away from zero, held far inside 64 bits (a NaN gives 0).
int64_t RoundWide(double v) {
  if (!(v == v)) return 0;
  if (v > 1e12) v = 1e12;
  if (v < -1e12) v = -1e12;
  return v > 0 ? static_cast<int64_t>(v + 0.5) : static_cast<int64_t>(v - 0.5);
}
int32_t ClampToInt(int64_t v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}
// Half a size rounded up, as the box arithmetic needs it, without overflowing at the largest size.
int32_t HalfUp(int32_t size) { return static_cast<int32_t>((int64_t{size} + 1) / 2); }

}  // namespace

void GraphicItem::MoveBy(int32_t dx, int32_t dy) {
  placement.x = WrapAdd(placement.x, dx);
  placement.y = WrapAdd(placement.y, dy);
  if (dx != 0 || dy != 0) dirty = 1;
  ForLinked(this, kChildLinkPosition, [&](ChildLink& l) { l.child->MoveBy(dx, dy); });
}

void GraphicItem::MoveTo(int32_t nx, int32_t ny) {
  MoveBy(WrapSub(nx, placement.x), WrapSub(ny, placement.y));
}

void GraphicItem::RotateBy(double degrees) {
  placement.angle += degrees;
  if (degrees != 0.0) dirty = 1;
  const int32_t px = placement.x, py = placement.y;
  ForLinked(this, kChildLinkRotation,
            [&](ChildLink& l) { l.child->RotateAboutPoint(px, py, degrees); });
}

void GraphicItem::SetAngle(double degrees) {
  const double diff = degrees - placement.angle;
  placement.angle = degrees;
  if (diff != 0.0) dirty = 1;
  const int32_t px = placement.x, py = placement.y;
  ForLinked(this, kChildLinkRotation,
            [&](ChildLink& l) { l.child->RotateAboutPoint(px, py, diff); });
}

void GraphicItem::RotateAboutPoint(int32_t px, int32_t py, double degrees) {
  int32_t nx = placement.x, ny = placement.y;
  if (degrees != 0.0) {
    const double a = DegreesToRadians(degrees);
    const double dx = static_cast<double>(placement.x) - px;
    const double dy = static_cast<double>(py) - placement.y;
    nx = ClampToInt(px + RoundWide(dx * std::cos(a) - dy * std::sin(a)));
    ny = ClampToInt(py - RoundWide(dy * std::cos(a) + dx * std::sin(a)));
  }
  MoveTo(nx, ny);
  RotateBy(degrees);
}

void GraphicItem::ChangeZ(int32_t dz) {
  placement.z = WrapAdd(placement.z, dz);
  if (dz != 0) dirty = 1;
  ForLinked(this, kChildLinkZ, [&](ChildLink& l) { l.child->ChangeZ(dz); });
}

void GraphicItem::SetZ(int32_t newZ) {
  const int32_t dz = WrapSub(newZ, placement.z);
  placement.z = newZ;
  if (dz != 0) dirty = 1;
  ForLinked(this, kChildLinkZ, [&](ChildLink& l) { l.child->ChangeZ(dz); });
}

void GraphicItem::BringToFront(int32_t includeHidden) {
  const int32_t top = (screen && layerIndex != -1) ? screen->GetMaxZ(layerIndex, includeHidden) : 0;
  SetZ(WrapAdd(top, 10));
}

void GraphicItem::ResizeBy(int32_t dw, int32_t dh) {
  placement.width = WrapAdd(placement.width, dw);
  placement.height = WrapAdd(placement.height, dh);
  if (dw != 0 || dh != 0) dirty = 1;
  ForLinked(this, kChildLinkSize, [&](ChildLink& l) { l.child->ResizeBy(dw, dh); });
}

void GraphicItem::SetSize(int32_t w, int32_t h) {
  const int32_t dw = WrapSub(w, placement.width), dh = WrapSub(h, placement.height);
  placement.width = w;
  placement.height = h;
  if (dw != 0 || dh != 0) dirty = 1;
  ForLinked(this, kChildLinkSize, [&](ChildLink& l) { l.child->ResizeBy(dw, dh); });
}

namespace {
// Truncated toward zero, held inside the 32-bit range (a wild factor cannot overflow).
int32_t ScaledSize(int32_t size, double factor) {
  const double v = size * factor;
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}
}  // namespace

void GraphicItem::Scale(double sx, double sy) {
  placement.width = ScaledSize(placement.width, sx);
  placement.height = ScaledSize(placement.height, sy);
  if (sx != 1.0 || sy != 1.0) dirty = 1;
  ForLinked(this, kChildLinkSize, [&](ChildLink& l) { l.child->Scale(sx, sy); });
}

void GraphicItem::Hide() {
  visible = 0;
  for (uint32_t i = 0; i < childCount; ++i) {
    ChildLink& link = children[i];
    if (!link.child) continue;
    if (link.flags & kChildLinkVisibility) {
      if (LinkPasses(link)) link.child->Hide();
    } else if (link.flags & kChildLinkRememberVisible) {
      if (LinkPasses(link) && link.child->visible) {
        link.flags |= kChildLinkHiddenMark;
        link.child->Hide();
      }
    }
  }
}

void GraphicItem::Show() {
  visible = 1;
  for (uint32_t i = 0; i < childCount; ++i) {
    ChildLink& link = children[i];
    if (!link.child) continue;
    if (link.flags & kChildLinkVisibility) {
      if (LinkPasses(link)) link.child->Show();
    } else if (link.flags & kChildLinkHiddenMark) {
      link.flags &= ~kChildLinkHiddenMark;
      if (LinkPasses(link)) link.child->Show();
    }
  }
}

void GraphicItem::SetAlpha(double value) {
  alpha = value;
  ForLinked(this, kChildLinkAlpha, [&](ChildLink& l) { l.child->SetAlpha(value); });
}

void GraphicItem::SetDrawFlags(uint32_t flags) {
  placement.drawFlags = flags;
  dirty = 1;
}

void GraphicItem::SetClipRect(const int32_t rect[4]) {
  for (int i = 0; i < 4; ++i) placement.clip[i] = rect[i];
  placement.drawFlags |= 0x2;
  dirty = 1;
  ForLinked(this, kChildLinkClip, [&](ChildLink& l) { l.child->SetClipRect(rect); });
}

void GraphicItem::Refresh() {
  if (layerHandle == 0 || layerIndex == -1 || !screen) return;
  if (dirty) {
    placement.radius = RadiusOf(placement.width, placement.height);
    screen->UpdateItemGeometry(layerIndex, layerHandle, &placement, visible, alpha);
  } else {
    screen->UpdateItemState(layerIndex, layerHandle, visible, alpha);
  }
  dirty = 0;
  ForLinked(this, kChildLinkRefresh, [&](ChildLink& l) { l.child->Refresh(); });
}

int32_t GraphicItem::GetLeft() const { return WrapSub(placement.x, HalfUp(placement.width)); }
int32_t GraphicItem::GetRight() const { return WrapAdd(placement.x, HalfUp(placement.width)); }
int32_t GraphicItem::GetTop() const { return WrapSub(placement.y, HalfUp(placement.height)); }
int32_t GraphicItem::GetBottom() const { return WrapAdd(placement.y, HalfUp(placement.height)); }

int32_t* GraphicItem::GetTopLeft(int32_t point[2]) const {
  point[0] = GetLeft();
  point[1] = GetTop();
  return point;
}

ItemPlacement* GraphicItem::GetPlacement(ItemPlacement* buffer) const {
  *buffer = placement;
  return buffer;
}

bool GraphicItem::IsOnScreen() const { return (placement.drawFlags & 0x10000010u) == 0x10000010u; }

int32_t* GraphicItem::ScreenToLayer(int32_t point[2], int32_t sx, int32_t sy) const {
  if (screen && layerIndex != -1) {
    screen->ScreenToLayer(layerIndex, sx, sy, &point[0], &point[1]);
  } else {
    point[0] = sx;
    point[1] = sy;
  }
  return point;
}
