#include "engine/render/screen.h"

#include <algorithm>
#include <cstring>

#include "engine/render/blit_simd.h"
#include "engine/render/item_kinds.h"
#include "engine/render/render_images.h"

Screen::Screen(ScreenDevice* device) : m_device(device ? device : NewDefaultScreenDevice()) {
  m_back.colourKey = kNoColour;
}

Screen::~Screen() = default;

// ---- set-up ------------------------------------------------------------------------------------

void Screen::Init(void* dc, int32_t width, int32_t height) {
  const int32_t bits = m_device->DisplayBits(dc);
  m_bitsPerPixel = static_cast<uint8_t>(bits > 0 && bits <= 32 ? bits : 32);
  m_bytesPerPixel = static_cast<uint8_t>(m_bitsPerPixel / 8);
  SetWorldSize(width, height);
  CreateBackBuffer(dc, width, height);
  ScrollTo(width / 2 + 1, height / 2 + 1, 1);
}

void Screen::CreateBackBuffer(void* dc, int32_t width, int32_t height) {
  m_device->CreateBackBuffer(dc, width, height);
  Resize(width, height);
}

int32_t Screen::EnsureBackBuffer(void* dc, int32_t width, int32_t height) {
  if (width == m_view.width && height == m_view.height) return 0;
  CreateBackBuffer(dc, width, height);
  return 1;
}

void Screen::Resize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  m_view.width = width;
  m_view.height = height;
  m_view.halfWidth = width / 2;
  m_view.halfHeight = height / 2;
  ClampView();
  for (int32_t i = 0; i < 5; ++i) SetLayerViewport(i, width, height);
  m_back.Allocate(width, height);
  m_background.Allocate(width, height);
  const size_t count = static_cast<size_t>(width) * height;
  if (m_bytesPerPixel == 2)
    m_staging16.assign(count, 0);
  else
    m_staging16.clear();
  if (m_bytesPerPixel == 3)
    m_staging24.assign(count * 3, 0);
  else
    m_staging24.clear();
  m_backgroundFilled = false;
  if (m_backgroundFlags & 1) DrawKeptBackground();
  // Nothing of a new buffer has reached the target yet: the next frame covers all of it.
  m_wholeFrame = true;
}

void Screen::SetLayerViewport(int32_t layer, int32_t width, int32_t height) {
  if (!ValidLayer(layer)) return;
  if (layer >= 3) {
    Viewport fixed = m_view;
    fixed.centreX = fixed.halfWidth;
    fixed.centreY = fixed.halfHeight;
    m_layers[layer].SetBounds(RectI{0, 0, width, height});
    m_layers[layer].SetViewport(fixed);
  } else {
    m_layers[layer].SetViewport(m_view);
  }
}

void Screen::ReleaseGdi() {
  m_device->Release();
  m_back.Allocate(0, 0);
  m_background.Allocate(0, 0);
  m_staging16.clear();
  m_staging16.shrink_to_fit();
  m_staging24.clear();
  m_staging24.shrink_to_fit();
}

// ---- background
// ----------------------------------------------------------------------------------

void Screen::Recentre() {
  const int32_t oldX = m_view.centreX, oldY = m_view.centreY;
  m_view.centreX = m_view.halfWidth;
  m_view.centreY = m_view.halfHeight;
  SetWorldSize(m_view.width, m_view.height);
  if (m_view.centreX != oldX || m_view.centreY != oldY) MoveLayerViews();
}

int32_t Screen::SetBackgroundColor(uint32_t colour, uint32_t flags) {
  Recentre();
  m_backgroundFlags = flags;
  m_backgroundColour = colour;
  m_backgroundMode = kBackgroundColour;
  if (flags & 1) DrawKeptBackground();
  InvalidateAll();
  return kScreenOk;
}

int32_t Screen::SetBackgroundImage(uint32_t imageId, int32_t sx, int32_t sy, int32_t width,
                                   int32_t height, uint32_t flags) {
  const ImageRecord* img = LookupRenderImage(imageId);
  if (!img) return 0;
  height = std::min(height, int32_t(img->height) - sy);
  width = std::min(width, int32_t(img->width) - sx);
  if (height < 0 || width < 0) return 0;
  Recentre();
  m_bgImageId = imageId;
  m_bgSourceX = sx;
  m_bgSourceY = sy;
  m_bgWidth = width;
  m_bgHeight = height;
  m_backgroundFlags = flags;
  m_bgImageSet = 1;
  m_backgroundMode = kBackgroundImage;
  if (flags & 1) DrawKeptBackground();
  InvalidateAll();
  return kScreenOk;
}

int32_t Screen::SetBackgroundMode(int32_t mode) {
  m_backgroundMode = mode;
  return kScreenOk;
}

int32_t Screen::SetPixelMode(int32_t mode) {
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 8:
    case 4096:
      m_pixelMode = mode;
      break;
    default:
      break;
  }
  return 0;
}

// The whole-screen box: its top-left corner is (0, 0) for odd sizes too.
ItemPlacement Screen::WholeScreenPlacement() const {
  ItemPlacement p{};
  p.width = m_view.width;
  p.height = m_view.height;
  p.screenX = p.x = (m_view.width + 1) / 2;
  p.screenY = p.y = (m_view.height + 1) / 2;
  p.radius = BoundingRadius(p.width, p.height);
  return p;
}

void Screen::FillRect(const SurfaceView& surface, ItemPlacement* p, uint32_t colour,
                      const RectI* clip) {
  RectI box;
  if (p->angle == 0.0) {
    const int32_t left = p->screenX - (p->width + 1) / 2, top = p->screenY - (p->height + 1) / 2;
    box = RectI{left, top, left + p->width, top + p->height};
  } else {
    if (p->radius <= 0) p->radius = BoundingRadius(p->width, p->height);
    box = RectI{p->screenX - p->radius, p->screenY - p->radius, p->screenX + p->radius,
                p->screenY + p->radius};
  }
  if (!IntersectRects(&box, box, RectI{0, 0, surface.width, surface.height})) return;
  if (clip && !IntersectRects(&box, box, *clip)) return;
  FillArea(surface, box, ColorRefToPixel(colour));
}

void Screen::FillArea(const SurfaceView& surface, const RectI& area, uint32_t value) {
  RectI box;
  if (!surface.pixels || !IntersectRects(&box, area, RectI{0, 0, surface.width, surface.height}))
    return;
  const size_t w = static_cast<size_t>(box.right - box.left);
  uint32_t* first = surface.pixels + static_cast<size_t>(box.top) * surface.width + box.left;
  FillPixels(first, value, w);
  if (box.left == 0 && box.right == surface.width) {
    // Whole rows are one block: it grows by copies of what is already filled.
    const size_t total = w * static_cast<size_t>(box.bottom - box.top);
    for (size_t done = w; done < total;) {
      const size_t n = std::min(done, total - done);
      std::memcpy(first + done, first, n * 4);
      done += n;
    }
    return;
  }
  for (int32_t y = box.top + 1; y < box.bottom; ++y) {
    uint32_t* row = first + static_cast<size_t>(y - box.top) * surface.width;
    // Short rows are filled in place; long ones copied from the first (the copy is wider).
    if (w < 256)
      FillPixels(row, value, w);
    else
      std::memcpy(row, first, w * 4);
  }
}

void Screen::DrawKeptBackground() { DrawBackground(m_background.View(), nullptr, true); }

void Screen::DrawBackground(const SurfaceView& surface, const RectI* clip, bool kept) {
  if (!surface.pixels || surface.width <= 0 || surface.height <= 0) return;
  const RectI area = clip ? *clip : RectI{0, 0, surface.width, surface.height};
  ItemPlacement p = WholeScreenPlacement();
  if (kept) m_backgroundFilled = false;
  if (m_backgroundMode == kBackgroundImage) {
    const ImageRecord* img = m_bgImageSet ? LookupRenderImage(m_bgImageId) : nullptr;
    // A missing image, an empty source part, or an image with transparent parts must not
    // leave the last frame showing.
    if (!img || m_bgWidth <= 0 || m_bgHeight <= 0 ||
        (img->flags & (kImageAlpha | kImageTransparent)))
      FillArea(surface, area, 0u);
    if (img)
      Blit(surface, &p, img, m_bgSourceX, m_bgSourceY, m_bgWidth, m_bgHeight, 1.0, kNoColour, clip);
  } else if (m_backgroundMode == kBackgroundColour) {
    FillRect(surface, &p, m_backgroundColour, clip);
    // The kept surface is then one colour: restoring it is a fill.
    if (kept && !clip) {
      m_backgroundFilled = true;
      m_backgroundFill = ColorRefToPixel(m_backgroundColour);
    }
  } else {
    FillArea(surface, area, 0u);
  }
}

// Restores the background in the area of the frame being composed.
void Screen::RestoreBackground(const RectI& area) {
  if ((m_backgroundFlags & 1) && m_background.pixels.size() == m_back.pixels.size()) {
    if (m_backgroundFilled) {
      FillArea(m_dest, area, m_backgroundFill);
      return;
    }
    RectI box;
    if (!IntersectRects(&box, area, RectI{0, 0, m_dest.width, m_dest.height})) return;
    for (int32_t y = box.top; y < box.bottom; ++y) {
      const size_t at = static_cast<size_t>(y) * m_dest.width + box.left;
      std::memcpy(m_dest.pixels + at, m_background.Data() + at,
                  static_cast<size_t>(box.right - box.left) * 4);
    }
    return;
  }
  DrawBackground(m_dest, &area, false);
}

// ---- view
// ----------------------------------------------------------------------------------------

void Screen::ClampView() {
  if (m_view.worldWidth < m_view.halfWidth + m_view.centreX)
    m_view.centreX = m_view.worldWidth - m_view.halfWidth;
  if (m_view.centreX - m_view.halfWidth < 0) m_view.centreX = m_view.halfWidth;
  if (m_view.worldHeight < m_view.halfHeight + m_view.centreY)
    m_view.centreY = m_view.worldHeight - m_view.halfHeight;
  if (m_view.centreY - m_view.halfHeight < 0) m_view.centreY = m_view.halfHeight;
}

void Screen::SetWorldSize(int32_t width, int32_t height) {
  m_view.worldWidth = width;
  m_view.worldHeight = height;
  ClampView();
  for (int32_t i = 0; i < 3; ++i) m_layers[i].SetBounds(RectI{0, 0, width, height});
}

void Screen::MoveLayerViews() {
  for (int32_t i = 0; i < 3; ++i) m_layers[i].MoveView(m_view);
  // Everything on the scrolling layers moved: the whole frame is repainted.
  InvalidateAll();
}

void Screen::ScrollTo(int32_t x, int32_t y, int32_t redrawBackground) {
  const int32_t oldX = m_view.centreX, oldY = m_view.centreY;
  m_view.centreX = x;
  m_view.centreY = y;
  ClampView();
  if ((m_backgroundFlags & 1) && redrawBackground) DrawKeptBackground();
  // An unchanged view keeps the layers (and their pending changes) as they are.
  if (m_view.centreX != oldX || m_view.centreY != oldY) MoveLayerViews();
}

void Screen::ScrollBy(int32_t dx, int32_t dy) {
  ScrollTo(m_view.centreX + dx, m_view.centreY + dy, 1);
}

void Screen::ScreenToLayer(int32_t* out, int32_t layer, int32_t x, int32_t y) const {
  if (!ValidLayer(layer)) {
    out[0] = x;
    out[1] = y;
    return;
  }
  m_layers[layer].ScreenToLayer(x, y, &out[0], &out[1]);
}

void Screen::LayerToScreen(int32_t* out, int32_t layer, int32_t x, int32_t y) const {
  if (!ValidLayer(layer)) {
    out[0] = x;
    out[1] = y;
    return;
  }
  m_layers[layer].LayerToScreen(x, y, &out[0], &out[1]);
}

void Screen::ScreenToLayer(int32_t layer, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  int32_t out[2];
  ScreenToLayer(out, layer, x, y);
  *outX = out[0];
  *outY = out[1];
}

// ---- drawing
// -------------------------------------------------------------------------------------

void Screen::Invalidate(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const int32_t w = right - left, h = bottom - top;
  ItemPlacement p{};
  // The centre is placed so that the box starts at `left` for odd widths as well: the dirty
  // rectangle then runs from left to right exactly.
  p.x = p.screenX = left + (w + 1) / 2;
  p.y = p.screenY = top + (h + 1) / 2;
  p.width = w;
  p.height = h;
  p.radius = BoundingRadius(w, h);
  m_layers[0].AddDirty(p);
  m_changed = 1;
}

void Screen::InvalidateAll() { Invalidate(0, 0, m_back.width, m_back.height); }

bool Screen::HasDirty() const {
  if (m_wholeFrame) return true;
  for (const ScreenLayer& layer : m_layers)
    if (layer.HasDirty()) return true;
  return false;
}

void Screen::CollectDirty() {
  m_dirtyList.clear();
  m_fallback = false;
  size_t records = 0;
  for (const ScreenLayer& layer : m_layers) records += layer.DirtyCount();
  // So many changes that merging them would cost more than a frame: the frame is drawn whole.
  const bool many = records > kManyDirtyRecords;
  if (m_fullRedraw || m_wholeFrame || many) {
    for (ScreenLayer& layer : m_layers) layer.ClearDirty();
    m_dirtyList.push_back(RectI{0, 0, m_view.width, m_view.height});
    m_wholeFrame = false;
    m_fallback = many && !m_fullRedraw;
    return;
  }
  for (ScreenLayer& layer : m_layers) layer.MergeDirty(&m_dirtyList);
}

int32_t Screen::Render(uint32_t now, void* targetDc) {
  m_frameTime = now;
  if (!HasDirty()) return -1;
  CollectDirty();
  int32_t tw = 0, th = 0;
  if (m_device->TargetSize(targetDc, &tw, &th) && EnsureBackBuffer(targetDc, tw, th)) {
    // A rebuilt buffer is drawn and presented whole.
    for (ScreenLayer& layer : m_layers) layer.ClearDirty();
    m_dirtyList.assign(1, RectI{0, 0, m_view.width, m_view.height});
    m_wholeFrame = false;
  }
  BuildRegion();
  uint32_t* direct = DirectFrames() && !m_region.empty()
                         ? m_device->BeginTargetFrame(targetDc, m_back.width, m_back.height)
                         : nullptr;
  m_directPieces = direct != nullptr;
  PlanRegion();
  // A dirty area that covers nearly all the screen, or whose pieces would cost more than the
  // whole, is a full frame, as in full-screen mode: it goes straight into the target. Where the
  // target's own pixels can be reached, the frame (whole or in pieces) is composed in them and
  // nothing is copied; else it is composed here and written into the target whole, or into the
  // memory picture whose changed rectangles are then copied to the target.
  const bool whole = m_fullRedraw || m_fallback;
  m_lastWhole = whole;
  if (direct) {
    m_dest = SurfaceView{direct, m_back.width, m_back.height};
    ComposeRegion();
    m_presented.clear();
    if (!whole) {
      const RectI all{0, 0, m_view.width, m_view.height};
      for (const RectI& r : m_dirtyList) {
        RectI clipped;
        if (IntersectRects(&clipped, r, all)) m_presented.push_back(clipped);
      }
    }
    m_device->EndTargetFrame(targetDc, m_presented);
  } else {
    m_dest = m_back.View();
    if (m_backgroundMode == kBackgroundTarget) CaptureTarget(targetDc);
    ComposeRegion();
    if (!whole) {
      WriteRegion(targetDc);
      const RectI all{0, 0, m_view.width, m_view.height};
      for (const RectI& r : m_dirtyList) {
        RectI clipped;
        if (IntersectRects(&clipped, r, all)) m_device->Present(targetDc, clipped);
      }
    } else {
      WriteDeviceBits(targetDc, true);
    }
  }
  m_dest = SurfaceView{nullptr, 0, 0};
  m_changed = 1;
  return 0;
}

// The area composed this frame: the dirty rectangles within the screen, or the whole screen in
// full-screen mode and whenever they add up to nearly all of it. Rectangles that overlap are
// joined where their bounding rectangle is no larger than the two together (a card that moved a
// little: its old and new box), and what still overlaps is cut apart, so that no pixel is
// composed twice (a frame that starts from the target's own picture must not draw a piece over
// an earlier one).
void Screen::BuildRegion() {
  m_region.clear();
  m_regionWhole = false;
  const RectI whole{0, 0, m_back.width, m_back.height};
  if (RectIsEmpty(whole)) return;
  if (!m_fullRedraw) {
    for (const RectI& r : m_dirtyList) {
      RectI c;
      if (IntersectRects(&c, r, whole)) m_region.push_back(c);
    }
    JoinRegion(&m_region);
    int64_t area = 0;
    for (const RectI& r : m_region) area += RectArea(r);
    if (area * 100 < RectArea(whole) * kWholeFramePercent) return;
    m_fallback = true;
  }
  m_region.assign(1, whole);
  m_regionWhole = true;
}

void Screen::JoinRegion(std::vector<RectI>* region) {
  std::vector<RectI>& rects = *region;
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size();) {
        RectI u, cut;
        if (IntersectRects(&cut, rects[i], rects[j]) && UnionRects(&u, rects[i], rects[j]) &&
            RectArea(u) <= RectArea(rects[i]) + RectArea(rects[j])) {
          rects[i] = u;
          rects.erase(rects.begin() + static_cast<ptrdiff_t>(j));
          joined = true;
          j = i + 1;
        } else {
          ++j;
        }
      }
  }
  // What still overlaps an earlier rectangle loses that part (up to four pieces remain).
  std::vector<RectI> apart, pieces, next;
  for (const RectI& r : rects) {
    pieces.assign(1, r);
    for (const RectI& o : apart) {
      next.clear();
      for (const RectI& p : pieces) {
        RectI cut;
        if (!IntersectRects(&cut, p, o)) {
          next.push_back(p);
          continue;
        }
        if (p.top < cut.top) next.push_back(RectI{p.left, p.top, p.right, cut.top});
        if (cut.bottom < p.bottom) next.push_back(RectI{p.left, cut.bottom, p.right, p.bottom});
        if (p.left < cut.left) next.push_back(RectI{p.left, cut.top, cut.left, cut.bottom});
        if (cut.right < p.right) next.push_back(RectI{cut.right, cut.top, p.right, cut.bottom});
      }
      pieces.swap(next);
      if (pieces.empty()) break;
    }
    apart.insert(apart.end(), pieces.begin(), pieces.end());
  }
  rects.swap(apart);
}

// Where an entry can change pixels, conservatively: its box, the square its turned or inverted
// form samples over, or (for point sets, particles and mirrors of them) the whole screen.
bool Screen::PaintBounds(const LayerEntry& e, RectI* out) const {
  const ItemContent* c = e.content;
  if (!c || !e.live || !c->record) return false;
  const RectI whole{0, 0, m_back.width, m_back.height};
  uint32_t kind = static_cast<uint32_t>(c->kind);
  if (kind == kItemMirror) {
    const auto* rec = static_cast<const MirrorRecord*>(c->record);
    const LayerEntry* src = ValidLayer(rec->sourceLayer)
                                ? m_layers[rec->sourceLayer].FindEntry(rec->sourceHandle)
                                : nullptr;
    if (!src || !src->content) return false;
    kind = static_cast<uint32_t>(src->content->kind);
    if (kind == kItemMirror) kind = kItemPointSet;  // a chain: anywhere
  }
  if (kind == kItemPointSet || kind == kItemParticles) {
    *out = whole;
    return true;
  }
  if (kind != kItemPicture && kind != kItemAnimation && kind != kItemCanvas) return false;
  const ItemPlacement& P = *e.live;
  const int64_t sx = P.screenX, sy = P.screenY;
  int64_t left, top, right, bottom;
  if (P.angle == 0.0 && !(P.drawFlags & kDrawInvert)) {
    left = sx - (int64_t(P.width) + 1) / 2;
    top = sy - (int64_t(P.height) + 1) / 2;
    right = left + P.width;
    bottom = top + P.height;
  } else {
    const int64_t rt = BoundingRadius(P.width, P.height);
    const int64_t pr = P.radius > 0 ? P.radius : rt;
    left = sx - std::max(pr, rt);
    top = sy - std::max(pr, rt);
    right = std::max(sx - pr + 2 * rt, sx + rt);
    bottom = std::max(sy - pr + 2 * rt, sy + rt);
  }
  const RectI box{ClampToInt32(left), ClampToInt32(top), ClampToInt32(right), ClampToInt32(bottom)};
  return IntersectRects(out, box, whole);
}

// The frame's plan: the entries that can paint in the region, whether its pieces pay or the
// frame is drawn whole, and the pieces of the region cut into bands.
void Screen::PlanRegion() {
  m_drawItems.clear();
  m_tiles.clear();
  if (m_region.empty()) return;
  for (int32_t i = 1; i <= 4; ++i) {
    for (const LayerEntry& e : m_layers[i].ZList()) {
      RectI b;
      if (PaintBounds(e, &b)) m_drawItems.push_back(DrawItem{&e, i, b});
    }
  }
  if (!m_regionWhole && !PiecesPay()) {
    m_region.assign(1, RectI{0, 0, m_back.width, m_back.height});
    m_regionWhole = true;
    m_fallback = true;
  }
  for (const RectI& r : m_region) {
    // A small piece stays in the cache whole: cut into bands it would only be drawn more often.
    if (RectArea(r) <= kSmallPiece) {
      m_tiles.push_back(r);
      continue;
    }
    for (int32_t y = r.top; y < r.bottom;) {
      const int32_t end = std::min(r.bottom, (y / kBandRows + 1) * kBandRows);
      m_tiles.push_back(RectI{r.left, y, r.right, end});
      y = end;
    }
  }
  std::sort(m_tiles.begin(), m_tiles.end(), [](const RectI& a, const RectI& b) {
    const int32_t ba = a.top / kBandRows, bb = b.top / kBandRows;
    return ba != bb ? ba < bb : a.left < b.left;
  });
}

// Restores and composes the region band by band (a band's rows stay in the cache while every
// entry over it is drawn; a small piece is a band of its own), each piece of the region in the
// band completely before the next, with
// every draw clipped to the piece, so that every pixel of the region comes out as a full redraw
// would make it.
void Screen::ComposeRegion() {
  if (m_tiles.empty()) return;
  m_stepped.clear();
  m_blitFrame.Begin();
  const bool restore = m_backgroundMode != kBackgroundTarget;
  std::vector<const DrawItem*>& band = m_bandItems;
  for (size_t t = 0; t < m_tiles.size();) {
    // The tiles starting in one band, and the rows they span between them.
    const int32_t index = m_tiles[t].top / kBandRows;
    size_t end = t;
    int32_t bandTop = m_tiles[t].top, bandBottom = m_tiles[t].bottom;
    for (; end < m_tiles.size() && m_tiles[end].top / kBandRows == index; ++end) {
      bandTop = std::min(bandTop, m_tiles[end].top);
      bandBottom = std::max(bandBottom, m_tiles[end].bottom);
    }
    band.clear();
    for (const DrawItem& d : m_drawItems)
      if (d.bounds.top < bandBottom && d.bounds.bottom > bandTop) band.push_back(&d);
    for (; t < end; ++t) {
      const RectI& tile = m_tiles[t];
      if (restore) RestoreBackground(tile);
      for (const DrawItem* d : band) {
        RectI hit;
        if (IntersectRects(&hit, d->bounds, tile)) DrawEntry(*d->entry, d->layer, 0, tile);
      }
    }
  }
  m_blitFrame.End();
}

// Whether composing the pieces costs less than a full frame. Each pixel costs its background and
// every entry drawn over it, and the host's paint of it; pieces not composed in the target are
// also written to the memory picture and copied to the target (two more passes over their
// pixels), a whole frame not composed there is written into it once; every piece and every draw
// into it costs its own setting up. Where entries pile up under the changed rectangles (a fan of
// cards) the pieces can cost more than their share of the screen.
bool Screen::PiecesPay() const {
  // In pixels' worth of work: what a piece of a band and a draw into it cost besides their pixels
  // (measured with the frame benchmarks).
  constexpr int64_t kPerPiece = 1500, kPerDraw = 300;
  const auto bands = [](int32_t top, int32_t bottom) {
    return int64_t((bottom - 1) / kBandRows - top / kBandRows + 1);
  };
  const int64_t screen = int64_t(m_back.width) * m_back.height;
  const int64_t wholePasses = m_directPieces ? 2 : 3, piecePasses = m_directPieces ? 2 : 4;
  int64_t whole = wholePasses * screen, pieces = 0;
  for (const DrawItem& d : m_drawItems) whole += RectArea(d.bounds);
  for (const RectI& r : m_region) {
    const bool small = RectArea(r) <= kSmallPiece;
    pieces += piecePasses * RectArea(r) + kPerPiece * (small ? 1 : bands(r.top, r.bottom));
    for (const DrawItem& d : m_drawItems) {
      RectI hit;
      if (IntersectRects(&hit, d.bounds, r))
        pieces += RectArea(hit) + kPerDraw * (small ? 1 : bands(hit.top, hit.bottom));
    }
    if (pieces >= whole) return false;
  }
  return true;
}

void Screen::DrawEntry(const LayerEntry& e, int32_t layer, int32_t depth, const RectI& clip) {
  const ItemContent* c = e.content;
  if (!c || !e.live || !c->record) return;
  ItemPlacement* P = e.live;
  const SurfaceView dest = m_dest;
  switch (static_cast<uint32_t>(c->kind)) {
    case kItemPicture: {
      const auto* rec = static_cast<const PictureRecord*>(c->record);
      if (rec->imageId == 0) return;
      const ImageRecord* img = LookupRenderImage(static_cast<uint32_t>(rec->imageId));
      if (img)
        Blit(dest, P, img, rec->sourceX, rec->sourceY, rec->width, rec->height, e.alpha,
             rec->backColour, &clip, &m_blitFrame);
      return;
    }
    case kItemAnimation: {
      auto* player = static_cast<FramePlayer*>(c->record);
      // Stepped once per frame, before its first piece is drawn.
      if ((player->flags & kPlayerScreenSteps) &&
          std::find(m_stepped.begin(), m_stepped.end(), player) == m_stepped.end()) {
        m_stepped.push_back(player);
        FrameSequenceStep(player, m_frameTime);
      }
      if (player->image == 0) return;
      const ImageRecord* img = LookupRenderImage(static_cast<uint32_t>(player->image));
      if (img)
        Blit(dest, P, img, player->sourceX, player->sourceY, player->frameWidth,
             player->frameHeight, e.alpha, kNoColour, &clip, &m_blitFrame);
      return;
    }
    case kItemPointSet:
      DrawPoints(P, static_cast<const PointSetRecord*>(c->record), e.alpha, layer, clip);
      return;
    case kItemMirror: {
      const auto* rec = static_cast<const MirrorRecord*>(c->record);
      // A chain of mirrors ends after a few steps: a mirror never draws itself for ever.
      if (depth >= 4 || !ValidLayer(rec->sourceLayer)) return;
      const LayerEntry* src = m_layers[rec->sourceLayer].FindEntry(rec->sourceHandle);
      if (!src || !src->content) return;
      LayerEntry shown = e;
      shown.content = src->content;
      DrawEntry(shown, layer, depth + 1, clip);
      return;
    }
    case kItemCanvas:
      DrawCanvas(P, static_cast<const CanvasRecord*>(c->record), e.alpha, clip);
      return;
    case kItemParticles:
      DrawParticles(static_cast<const ParticleSystem*>(c->record), layer, clip);
      return;
    default:
      return;
  }
}

void Screen::DrawCanvas(ItemPlacement* placement, const CanvasRecord* canvas, double alpha,
                        const RectI& clip) {
  if (!canvas->pixels || canvas->width <= 0 || canvas->height <= 0 || canvas->width > 0xFFFF ||
      canvas->height > 0xFFFF)
    return;
  m_scratch = ImageRecord{};
  m_scratch.width = static_cast<uint16_t>(canvas->width);
  m_scratch.height = static_cast<uint16_t>(canvas->height);
  m_scratch.pixels = reinterpret_cast<uint8_t*>(canvas->pixels);
  m_scratch.pixelBytes = static_cast<uint32_t>(canvas->width) * canvas->height * 4;
  m_scratch.frameCount = 1;
  m_scratch.flags = kImageAlpha;
  m_scratch.colourKey = kNoColour;
  Blit(m_dest, placement, &m_scratch, 0, 0, canvas->width, canvas->height, alpha,
       canvas->backColour, &clip, &m_blitFrame);
}

void Screen::DrawPoints(ItemPlacement* placement, const PointSetRecord* points, double alpha,
                        int32_t layer, const RectI& clip) {
  int32_t offset[2];
  ScreenToLayer(offset, layer, 0, 0);
  RectI rect{offset[0], offset[1], offset[0] + m_dest.width, offset[1] + m_dest.height};
  if (placement->drawFlags & kDrawClip) {
    const RectI own{placement->clip[0], placement->clip[1], placement->clip[2], placement->clip[3]};
    if (!IntersectRects(&rect, rect, own)) return;
  }
  // The composed piece, in the layer's coordinates.
  const RectI piece{ClampToInt32(int64_t(clip.left) + offset[0]),
                    ClampToInt32(int64_t(clip.top) + offset[1]),
                    ClampToInt32(int64_t(clip.right) + offset[0]),
                    ClampToInt32(int64_t(clip.bottom) + offset[1])};
  if (!IntersectRects(&rect, rect, piece)) return;
  DrawPointList(m_dest, offset[0], offset[1], rect, points->points, points->count, alpha);
}

void Screen::DrawParticles(const ParticleSystem* sys, int32_t layer, const RectI& clip) {
  if (!sys->pixels || sys->width <= 0 || sys->height <= 0) return;
  const int32_t w = sys->width, h = sys->height;
  const BlitSource src{
      reinterpret_cast<const uint8_t*>(sys->pixels), 0, 0, w, h, w, h, kNoColour, nullptr};
  for (const Particle* p = sys->particles; p; p = p->next) {
    if (!(p->alpha > 0.0)) continue;
    int32_t at[2];
    LayerToScreen(at, layer, p->x + p->originX - (w + 1) / 2, p->y + p->originY - (h + 1) / 2);
    const BlitDest d{m_dest.pixels, at[0], at[1], m_dest.width, m_dest.height, clip};
    if (sys->imageFlags & kImageAlpha)
      BlitRgbAlpha(d, src, p->alpha, kNoColour);
    else
      BlitRgbKeyed(d, src, p->alpha, kNoColour);
  }
}

// ---- display depth
// -------------------------------------------------------------------------------

void Screen::PackPixels16(const uint32_t* src, uint16_t* dst, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = src[i];
    dst[i] = static_cast<uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
  }
}

void Screen::PackPixels24(const uint32_t* src, uint8_t* dst, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = src[i];
    dst[i * 3] = static_cast<uint8_t>(p);
    dst[i * 3 + 1] = static_cast<uint8_t>(p >> 8);
    dst[i * 3 + 2] = static_cast<uint8_t>(p >> 16);
  }
}

void Screen::WidenPixels16(const uint16_t* src, uint32_t* dst, size_t count) {
  // From the end, so that the words may share the buffer of the pixels.
  for (size_t i = count; i-- > 0;) {
    const uint32_t c = src[i];
    dst[i] = ((c & 0xF800) << 8) | ((c & 0x07E0) << 5) | ((c & 0x001F) << 3);
  }
}

void Screen::WriteDeviceBits(void* targetDc, bool toTarget) {
  const size_t count = m_back.pixels.size();
  const void* bits = m_back.Data();
  uint32_t bytes = static_cast<uint32_t>(count * 4);
  if (m_bytesPerPixel == 2 && m_staging16.size() == count) {
    PackPixels16(m_back.Data(), m_staging16.data(), count);
    bits = m_staging16.data();
    bytes = static_cast<uint32_t>(count * 2);
  } else if (m_bytesPerPixel == 3 && m_staging24.size() == count * 3) {
    PackPixels24(m_back.Data(), m_staging24.data(), count);
    bits = m_staging24.data();
    bytes = static_cast<uint32_t>(count * 3);
  }
  if (toTarget)
    m_device->WriteTargetBits(targetDc, bits, bytes);
  else
    m_device->WriteBits(bits, bytes);
}

// Writes the composed region into the memory picture: the whole frame in one write when the
// region is the whole screen, else per band the span of its pieces (consecutive bands of the same
// span in one write). Pixels of a span outside the region are written unchanged.
void Screen::WriteRegion(void* targetDc) {
  if (m_regionWhole || m_tiles.empty()) {
    if (!m_region.empty()) WriteDeviceBits(targetDc, false);
    return;
  }
  m_writes.clear();
  for (size_t t = 0; t < m_tiles.size();) {
    const int32_t index = m_tiles[t].top / kBandRows;
    const size_t first = t;
    RectI span = m_tiles[t];
    int64_t pieces = 0;
    for (; t < m_tiles.size() && m_tiles[t].top / kBandRows == index; ++t) {
      const RectI& r = m_tiles[t];
      UnionRects(&span, span, r);
      pieces += int64_t(r.right - r.left) * (r.bottom - r.top);
    }
    // Scattered pieces go one by one; pieces that fill most of their span go as the span.
    if (pieces * 2 < int64_t(span.right - span.left) * (span.bottom - span.top)) {
      m_writes.insert(m_writes.end(), m_tiles.begin() + static_cast<ptrdiff_t>(first),
                      m_tiles.begin() + static_cast<ptrdiff_t>(t));
      continue;
    }
    if (!m_writes.empty()) {
      RectI& last = m_writes.back();
      if (last.left == span.left && last.right == span.right && last.bottom == span.top) {
        last.bottom = span.bottom;
        continue;
      }
    }
    m_writes.push_back(span);
  }
  const void* bits = m_back.Data();
  const int32_t w = m_back.width;
  int32_t bytes = 4;
  const size_t count = m_back.pixels.size();
  if (m_bytesPerPixel == 2 && m_staging16.size() == count) {
    for (const RectI& r : m_writes)
      for (int32_t y = r.top; y < r.bottom; ++y) {
        const size_t at = static_cast<size_t>(y) * w + r.left;
        PackPixels16(m_back.Data() + at, m_staging16.data() + at,
                     static_cast<size_t>(r.right - r.left));
      }
    bits = m_staging16.data();
    bytes = 2;
  } else if (m_bytesPerPixel == 3 && m_staging24.size() == count * 3) {
    for (const RectI& r : m_writes)
      for (int32_t y = r.top; y < r.bottom; ++y) {
        const size_t at = static_cast<size_t>(y) * w + r.left;
        PackPixels24(m_back.Data() + at, m_staging24.data() + at * 3,
                     static_cast<size_t>(r.right - r.left));
      }
    bits = m_staging24.data();
    bytes = 3;
  }
  for (const RectI& r : m_writes) m_device->WriteBitsRect(bits, w, m_back.height, bytes, r);
}

void Screen::CaptureTarget(void* targetDc) {
  m_back.bytesPerPixel = m_bytesPerPixel;
  const size_t count = m_back.pixels.size();
  if (count == 0) return;
  if (m_bytesPerPixel == 2) {
    std::vector<uint16_t> words(count, 0);
    if (m_device->CaptureTarget(targetDc, words.data(), static_cast<uint32_t>(count * 2)))
      WidenPixels16(words.data(), m_back.Data(), count);
  } else if (m_bytesPerPixel == 4) {
    if (!m_device->CaptureTarget(targetDc, m_back.Data(), static_cast<uint32_t>(count * 4)))
      std::fill(m_back.pixels.begin(), m_back.pixels.end(), 0u);
  } else {
    // A picture of another depth cannot be read back: the frame starts from black.
    std::fill(m_back.pixels.begin(), m_back.pixels.end(), 0u);
  }
  m_back.bytesPerPixel = 4;
}

// ---- items
// ---------------------------------------------------------------------------------------

uint32_t Screen::AddItem(int32_t layer, const char*, int32_t itemId, ItemPlacement* placement,
                         double alpha, int32_t visible, ItemContent* content) {
  if (!ValidLayer(layer)) return 0;
  return m_layers[layer].AddItem(itemId, placement, alpha, visible, content);
}

void Screen::RemoveItem(int32_t layer, uint32_t handle) {
  if (ValidLayer(layer)) m_layers[layer].RemoveItem(handle);
}

int32_t Screen::SetItemInput(int32_t layer, uint32_t handle, int32_t flag) {
  return ValidLayer(layer) ? m_layers[layer].SetInput(handle, flag) : 0;
}

int32_t Screen::ItemIdOfHandle(int32_t layer, uint32_t handle) {
  return ValidLayer(layer) ? m_layers[layer].ItemIdOfHandle(handle) : 0;
}

void Screen::UpdateItemState(int32_t layer, uint32_t handle, int32_t visible, double alpha) {
  if (ValidLayer(layer)) m_layers[layer].UpdateState(handle, visible, alpha);
}

void Screen::UpdateItemGeometry(int32_t layer, uint32_t handle, const ItemPlacement* placement,
                                int32_t visible, double alpha) {
  if (ValidLayer(layer)) m_layers[layer].UpdateGeometry(handle, visible, alpha, placement);
}

int32_t Screen::GetMaxZ(int32_t layer, int32_t includeHidden) {
  if (layer >= 5) return 100000;
  if (layer < 0) return 0;
  return m_layers[layer].GetMaxZ(includeHidden);
}

void Screen::SetFocus(uint32_t handle) { m_layers[4].SetFocus(handle); }
void Screen::RemoveFocus(uint32_t handle) { m_layers[4].RemoveFocus(handle); }
int32_t Screen::GetFocusItem() { return m_layers[4].GetFocusItem(); }

int32_t Screen::HitTest(int32_t x, int32_t y) const {
  for (int32_t i = 4; i >= 1; --i) {
    const int32_t id = m_layers[i].HitTest(x, y);
    if (id != 0) return id;
  }
  return 0;
}

ScreenLink* NewEngineScreen() { return new Screen(); }
