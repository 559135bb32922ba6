#include "engine/render/screen_layer.h"

#include <algorithm>

#include "engine/render/item_kinds.h"
#include "engine/render/render_images.h"
#include "engine/resource/image_record.h"

void ScreenLayer::SetMarks(ItemPlacement* p, bool inView) {
  if (inView)
    p->drawFlags |= 0x10000010u;
  else
    p->drawFlags &= ~0x10000010u;
}

void ScreenLayer::SetViewport(const Viewport& v) {
  m_halfWidth = v.halfWidth;
  m_halfHeight = v.halfHeight;
  m_centreX = v.centreX;
  m_centreY = v.centreY;
  m_width = v.width;
  m_height = v.height;
  m_viewRadius = BoundingRadius(2 * m_halfWidth, 2 * m_halfHeight);
  Recull();
}

void ScreenLayer::MoveView(const Viewport& v) {
  m_centreX = v.centreX;
  m_centreY = v.centreY;
  Recull();
}

bool ScreenLayer::Cull(ItemPlacement* p) const {
  // Worked out in 64 bits: items and views may sit anywhere in the coordinate range, and a
  // centre that lands outside it on the screen cannot be drawn.
  const int64_t dx = int64_t(p->x) - m_centreX, dy = int64_t(p->y) - m_centreY;
  const int64_t sx = int64_t(m_halfWidth) + dx, sy = int64_t(m_halfHeight) + dy;
  if (sx < INT32_MIN || sx > INT32_MAX || sy < INT32_MIN || sy > INT32_MAX) return false;
  p->screenX = int32_t(sx);
  p->screenY = int32_t(sy);
  const int64_t hw = (int64_t(p->width) + 1) / 2, hh = (int64_t(p->height) + 1) / 2;
  if (p->angle == 0.0) {
    if (sx + hw < 0 || sx - hw >= m_width || sy + hh < 0 || sy - hh >= m_height) return false;
  } else {
    const int64_t d = int64_t(m_viewRadius) + p->radius;
    if (dx > d || -dx > d || dy > d || -dy > d) return false;
    if (uint64_t(d * d) <= uint64_t(dx * dx) + uint64_t(dy * dy)) return false;
  }
  if (!(p->drawFlags & 0x2)) return true;
  const RectI box{ClampToInt32(sx - hw), ClampToInt32(sy - hh),
                  ClampToInt32(sx - hw + p->width + 1), ClampToInt32(sy - hh + p->height + 1)};
  const RectI clip{p->clip[0], p->clip[1], p->clip[2], p->clip[3]};
  if (p->angle == 0.0) {
    RectI out;
    return IntersectRects(&out, box, clip);
  }
  return RectOverlapsRotated(box, p->angle, p->screenX, p->screenY, clip);
}

void ScreenLayer::Recull() {
  m_zList.clear();
  m_dirty.clear();
  for (auto& kv : m_items) {
    LayerEntry& e = kv.second;
    if (!e.live) continue;
    if (Cull(e.live)) {
      e.inView = 1;
      SetMarks(e.live, true);
      e.placement = *e.live;
      if (e.visible) InsertZ(e);
      AddDirty(*e.live);
    } else {
      e.inView = 0;
      SetMarks(e.live, false);
    }
  }
}

uint32_t ScreenLayer::AddItem(int32_t itemId, ItemPlacement* placement, double alpha,
                              int32_t visible, ItemContent* content) {
  if (!placement) return 0;
  LayerEntry e;
  e.handle = m_handleCounter++;
  e.itemId = itemId;
  e.live = placement;
  e.visible = visible ? 1 : 0;
  e.alpha = alpha;
  e.content = content;
  e.inView = Cull(placement) ? 1 : 0;
  SetMarks(placement, e.inView != 0);
  e.placement = *placement;
  auto it = m_items.emplace(e.handle, e).first;
  if (e.inView && e.visible) {
    InsertZ(it->second);
    AddDirty(*placement);
  }
  return e.handle;
}

void ScreenLayer::UpdateGeometry(uint32_t handle, int32_t visible, double alpha,
                                 const ItemPlacement* placement) {
  auto it = m_items.find(handle);
  if (it == m_items.end() || !placement) return;
  LayerEntry& e = it->second;
  ItemPlacement np = *placement;
  const bool in = Cull(&np);
  const int32_t nv = visible ? 1 : 0;
  const bool wasShown = e.inView && e.visible;
  if (wasShown) AddDirty(e.placement);
  if (in && nv) AddDirty(np);
  if (wasShown) RemoveZ(handle);
  e.visible = nv;
  e.inView = in ? 1 : 0;
  SetMarks(&np, in);
  if (e.live) {
    e.live->screenX = np.screenX;
    e.live->screenY = np.screenY;
    e.live->drawFlags = np.drawFlags;
  }
  e.placement = np;
  e.alpha = alpha;
  if (in && nv) InsertZ(e);
  if (handle == m_focusHandle) {
    m_focusThreshold = static_cast<uint32_t>(np.z) - 1;
    if (!visible) RemoveFocus(handle);
  }
}

void ScreenLayer::UpdateState(uint32_t handle, int32_t visible, double alpha) {
  auto it = m_items.find(handle);
  if (it == m_items.end()) return;
  LayerEntry& e = it->second;
  const int32_t nv = visible ? 1 : 0;
  if (e.inView && (e.visible || nv)) AddDirty(e.placement);
  if (e.visible && e.inView) RemoveZ(handle);
  e.visible = nv;
  e.alpha = alpha;
  if (e.inView && nv) InsertZ(e);
  if (handle == m_focusHandle) {
    const int32_t z = e.live ? e.live->z : e.placement.z;
    m_focusThreshold = static_cast<uint32_t>(z) - 1;
    if (!visible) RemoveFocus(handle);
  }
}

void ScreenLayer::RemoveItem(uint32_t handle) {
  auto it = m_items.find(handle);
  if (it == m_items.end()) return;
  LayerEntry& e = it->second;
  if (e.visible && e.inView) {
    // The box last drawn is what has to be repainted (the item may have moved since).
    AddDirty(e.placement);
    RemoveZ(handle);
  }
  m_items.erase(it);
  m_input.erase(handle);
  if (std::find(m_focusStack.begin(), m_focusStack.end(), handle) != m_focusStack.end())
    RemoveFocus(handle);
}

int32_t ScreenLayer::SetInput(uint32_t handle, int32_t flag) {
  if (flag == 0) {
    m_input.erase(handle);
    if (handle == m_focusHandle) {
      m_focusHandle = 0;
      m_focusThreshold = 0;
    }
    return 1;
  }
  auto it = m_items.find(handle);
  if (it == m_items.end()) return 0;
  m_input.emplace(handle, it->second.itemId);
  return 1;
}

void ScreenLayer::SetFocus(uint32_t handle) {
  if (handle == 0) {
    m_focusHandle = 0;
    m_focusThreshold = 0;
    m_focusStack.clear();
    return;
  }
  if (handle == m_focusHandle) return;
  auto it = m_items.find(handle);
  if (it == m_items.end()) return;
  auto pos = std::find(m_focusStack.begin(), m_focusStack.end(), handle);
  if (pos != m_focusStack.end()) m_focusStack.erase(pos);
  m_focusStack.push_back(handle);
  m_focusHandle = handle;
  const int32_t z = it->second.live ? it->second.live->z : it->second.placement.z;
  m_focusThreshold = static_cast<uint32_t>(z) - 1;
}

void ScreenLayer::RemoveFocus(uint32_t handle) {
  auto pos = std::find(m_focusStack.begin(), m_focusStack.end(), handle);
  if (pos == m_focusStack.end()) return;
  const bool wasTop = (pos + 1 == m_focusStack.end());
  m_focusStack.erase(pos);
  if (!wasTop) return;
  if (m_focusStack.empty()) {
    m_focusHandle = 0;
    m_focusThreshold = 0;
    return;
  }
  auto it = m_items.find(m_focusStack.back());
  if (it == m_items.end()) {
    m_focusHandle = 0;
    m_focusThreshold = 0;
    return;
  }
  m_focusHandle = it->first;
  const int32_t z = it->second.live ? it->second.live->z : it->second.placement.z;
  m_focusThreshold = static_cast<uint32_t>(z) - 1;
}

int32_t ScreenLayer::GetFocusItem() const {
  if (m_focusHandle == 0) return 0;
  auto it = m_items.find(m_focusHandle);
  return it == m_items.end() ? 0 : it->second.itemId;
}

int32_t ScreenLayer::GetMaxZ(int32_t includeHidden) const {
  uint32_t best = 0;
  for (const auto& kv : m_items) {
    const LayerEntry& e = kv.second;
    if (!includeHidden && !e.visible) continue;
    const uint32_t z = static_cast<uint32_t>(e.live ? e.live->z : e.placement.z);
    best = std::max(best, z);
  }
  return static_cast<int32_t>(best);
}

const LayerEntry* ScreenLayer::FindEntry(uint32_t handle) const {
  auto it = m_items.find(handle);
  return it == m_items.end() ? nullptr : &it->second;
}

int32_t ScreenLayer::ItemIdOfHandle(uint32_t handle) const {
  const LayerEntry* e = FindEntry(handle);
  return e ? e->itemId : 0;
}

void ScreenLayer::ScreenToLayer(int32_t x, int32_t y, int32_t* ox, int32_t* oy) const {
  *ox = x + m_centreX - m_halfWidth;
  *oy = y + m_centreY - m_halfHeight;
}

void ScreenLayer::LayerToScreen(int32_t x, int32_t y, int32_t* ox, int32_t* oy) const {
  *ox = m_halfWidth + x - m_centreX;
  *oy = m_halfHeight + y - m_centreY;
}

void ScreenLayer::InsertZ(const LayerEntry& e) {
  if (!e.content || !(e.alpha > 0.0)) return;
  for (auto it = m_zList.begin(); it != m_zList.end(); ++it) {
    if (it->placement.z > e.placement.z ||
        (it->placement.z == e.placement.z && it->itemId > e.itemId)) {
      m_zList.insert(it, e);
      return;
    }
  }
  m_zList.push_back(e);
}

void ScreenLayer::RemoveZ(uint32_t handle) {
  for (auto it = m_zList.begin(); it != m_zList.end(); ++it) {
    if (it->handle == handle) {
      m_zList.erase(it);
      return;
    }
  }
}

RectI ScreenLayer::DirtyRectOf(ItemPlacement* p) const {
  RectI r;
  if (p->angle == 0.0) {
    const int32_t left = p->screenX - (p->width + 1) / 2, top = p->screenY - (p->height + 1) / 2;
    r = RectI{left, top, left + p->width, top + p->height};
  } else {
    if (p->radius <= 0) p->radius = BoundingRadius(p->width, p->height);
    r = RectI{p->screenX - p->radius, p->screenY - p->radius, p->screenX + p->radius,
              p->screenY + p->radius};
  }
  if (p->drawFlags & 0x2) {
    const RectI clip{p->clip[0] - m_bounds.left, p->clip[1] - m_bounds.top,
                     p->clip[2] - m_bounds.left, p->clip[3] - m_bounds.top};
    IntersectRects(&r, r, clip);
  }
  return r;
}

void ScreenLayer::MergeDirty(std::vector<RectI>* list) {
  for (ItemPlacement& rec : m_dirty) {
    const RectI n = DirtyRectOf(&rec);
    // An empty area repaints nothing.
    if (RectIsEmpty(n)) continue;
    bool taken = false;
    for (RectI& e : *list) {
      RectI u;
      if (!UnionRects(&u, n, e)) continue;
      if (u == n) {
        e = n;
        taken = true;
        break;
      }
      if (u == e) {
        taken = true;
        break;
      }
      if ((n.left == e.left && n.right == e.right) || (n.top == e.top && n.bottom == e.bottom)) {
        e = u;
        taken = true;
        break;
      }
    }
    if (!taken) list->push_back(n);
  }
  m_dirty.clear();
}

void ScreenLayer::SelectDirty(const std::vector<RectI>& list) {
  for (const LayerEntry& e : m_zList) {
    const ItemPlacement& p = e.placement;
    const int32_t left = p.screenX - (p.width + 1) / 2, top = p.screenY - (p.height + 1) / 2;
    const RectI box{left, top, left + p.width + 1, top + p.height + 1};
    for (const RectI& r : list) {
      bool hit;
      if (p.angle == 0.0) {
        RectI out;
        hit = IntersectRects(&out, box, r);
      } else {
        hit = RectOverlapsRotated(box, p.angle, p.screenX, p.screenY, r);
      }
      if (hit) {
        m_drawList.push_back(e);
        break;
      }
    }
  }
}

void ScreenLayer::SelectAll() { m_drawList.assign(m_zList.begin(), m_zList.end()); }

int32_t ScreenLayer::HitTest(int32_t x, int32_t y) const {
  const int32_t px = x + m_centreX - m_halfWidth, py = y + m_centreY - m_halfHeight;
  uint32_t threshold = m_focusThreshold;
  int32_t result = 0;
  for (const auto& kv : m_input) {
    auto it = m_items.find(kv.first);
    if (it == m_items.end()) continue;
    const LayerEntry& e = it->second;
    if (!e.visible || !e.inView || !e.live) continue;
    const ItemPlacement& p = *e.live;
    double tx = px, ty = py;
    if (p.angle != 0.0) RotatePoint(px, py, p.x, p.y, p.angle, 0, &tx, &ty);
    const int32_t hw = (p.width + 1) / 2, hh = (p.height + 1) / 2;
    if (!(p.x - hw < tx && tx < p.x + hw && p.y - hh < ty && ty < p.y + hh)) continue;
    if (!(static_cast<uint32_t>(p.z) > threshold)) continue;
    if ((p.drawFlags & 0x4) && !HitPixel(px, py, e)) continue;
    threshold = static_cast<uint32_t>(p.z);
    result = e.itemId;
  }
  return result;
}

bool ScreenLayer::HitPixel(int32_t x, int32_t y, const LayerEntry& e) const {
  if (!e.content || !e.live) return false;
  const ItemPlacement& p = *e.live;
  int32_t rx = x, ry = y;
  if (p.angle != 0.0) RotatePointInt(x, y, p.x, p.y, p.angle, 0, &rx, &ry);
  const int64_t lx = int64_t(rx) + (p.width + 1) / 2 - p.x;
  const int64_t ly = int64_t(ry) + (p.height + 1) / 2 - p.y;
  if (lx < 0 || ly < 0) return false;
  if (e.content->kind == static_cast<int32_t>(kItemPicture)) {
    const auto* rec = static_cast<const PictureRecord*>(e.content->record);
    if (!rec) return false;
    const ImageRecord* img = LookupRenderImage(static_cast<uint32_t>(rec->imageId));
    if (!img) return false;
    if (!img->pixels || lx >= img->width || ly >= img->height) return false;
    const uint64_t frames = img->frameCount > 1 ? img->frameCount : 1;
    const uint64_t frame = rec->frame % frames;
    const uint64_t index = uint64_t(lx) + (uint64_t(ly) + frame * img->height) * img->width;
    const uint32_t bpp = ImageBytesPerPixel(img->flags);
    if ((index + 1) * bpp > img->pixelBytes) return false;
    const uint8_t* px = img->pixels + index * bpp;
    if (bpp == 4) return px[3] != 0;
    if (bpp == 1) return px[0] != img->colourKey;
    return px[0] != img->colourKey && px[1] != 0;
  }
  if (e.content->kind == static_cast<int32_t>(kItemCanvas)) {
    const auto* rec = static_cast<const CanvasRecord*>(e.content->record);
    if (!rec || !rec->pixels || lx >= rec->width || ly >= rec->height) return false;
    return (rec->pixels[size_t(ly) * rec->width + size_t(lx)] >> 24) != 0;
  }
  return false;
}
