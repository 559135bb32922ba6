#include "engine/render/item_kinds.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/engine_clock.h"
#include "engine/render/render_images.h"
#include "engine/resource/image_record.h"
#include "engine/resource/resource_manager.h"
#include "engine/text/font_manager.h"

namespace {

// The content block of an item, made on first use. A block that already exists has its kind
// record freed and is used again, so that the pointer the item's layer entry holds stays valid.
ItemContent* RenewContent(GraphicItem* item) {
  if (item->content) {
    if (item->freeCallback) item->freeCallback(item->content->record, item->content->recordSize);
    *item->content = ItemContent{};
  } else {
    item->content = new ItemContent{};
  }
  item->ownsContent = 1;
  return item->content;
}

bool HasDurations(const ImageRecord* img) {
  return img && (img->flags & kImageDurations) && img->frameDurations;
}

}  // namespace

void FreeKindRecord(void* record, int32_t size) {
  if (size == 0) return;
  ::operator delete(record);
}

// ---- picture
// -------------------------------------------------------------------------------------

PictureItem::PictureItem() : GraphicItem(kItemPicture, FreeKindRecord) {}

PictureRecord* PictureItem::Record() const {
  return content ? static_cast<PictureRecord*>(content->record) : nullptr;
}

// The image is looked up again on every use: a released resource leaves no stale pointer.
const ImageRecord* PictureItem::Image() const {
  PictureRecord* rec = Record();
  if (!rec) return nullptr;
  rec->imageRecord = LookupRenderImage(static_cast<uint32_t>(rec->imageId));
  return rec->imageRecord;
}

void PictureItem::SetImage(int32_t imageId, int32_t sx, int32_t sy, int32_t width, int32_t height,
                           uint32_t backColour) {
  PictureRecord* rec = Record();
  if (!rec) {
    ItemContent* c = RenewContent(this);
    rec = static_cast<PictureRecord*>(::operator new(sizeof(PictureRecord)));
    c->record = rec;
  }
  *rec = PictureRecord{imageId, sx,         sy, width,
                       height,  backColour, 0,  LookupRenderImage(static_cast<uint32_t>(imageId))};
  *content = ItemContent{static_cast<int32_t>(kItemPicture), imageId, 32, width, height, rec,
                         static_cast<int32_t>(backColour)};
  ownsContent = 1;
}

void PictureItem::SetImageFrame(const ImageFrame& frame, uint32_t backColour) {
  SetImage(static_cast<int32_t>(frame.imageId), frame.x, frame.y, frame.width, frame.height,
           backColour);
}

void PictureItem::SetBackColour(uint32_t colour) {
  if (PictureRecord* rec = Record()) rec->backColour = colour;
}

uint32_t PictureItem::GetBackColour() const {
  const PictureRecord* rec = Record();
  return rec ? rec->backColour : kNoColour;
}

int32_t PictureItem::GetFrame() const {
  const PictureRecord* rec = Record();
  return rec ? rec->frame : 0;
}

int32_t PictureItem::GetFrameCount() const {
  const ImageRecord* img = Image();
  return img ? img->frameCount : 0;
}

int32_t PictureItem::GetFrameTime(int32_t index) const {
  const ImageRecord* img = Image();
  if (!img) return 0;
  if (!HasDurations(img)) return 100;
  if (index < 0 || index >= img->frameCount) return 0;
  return static_cast<int32_t>(img->frameDurations[index]);
}

int32_t PictureItem::SetFrame(int32_t index) {
  PictureRecord* rec = Record();
  const ImageRecord* img = Image();
  if (!rec || !img || img->frameCount == 0) return 0;
  rec->frame = static_cast<uint16_t>(static_cast<uint16_t>(index) % img->frameCount);
  rec->sourceX = 0;
  rec->sourceY = rec->frame * img->height;
  Refresh();
  return HasDurations(img) ? static_cast<int32_t>(img->frameDurations[rec->frame]) : 0;
}

int32_t PictureItem::NextFrame() {
  PictureRecord* rec = Record();
  const ImageRecord* img = Image();
  if (!rec || !img) return 0;
  const uint32_t count = img->frameCount ? img->frameCount : 1;
  rec->frame = static_cast<uint16_t>((rec->frame + 1u) % count);
  rec->sourceX = 0;
  rec->sourceY = rec->frame * img->height;
  if (IsOnScreen() && visible) Refresh();
  return (HasDurations(img) && rec->frame < img->frameCount)
             ? static_cast<int32_t>(img->frameDurations[rec->frame])
             : 0;
}

int32_t PictureItem::GetCycleTime() const {
  const ImageRecord* img = Image();
  if (!img || img->frameCount < 2 || !HasDurations(img)) return 0;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < img->frameCount; ++i) sum += img->frameDurations[i];
  return static_cast<int32_t>(sum);
}

int32_t PictureItem::GetTimeBefore(int32_t first, int32_t end) const {
  const ImageRecord* img = Image();
  if (!img || img->frameCount < 2 || end >= img->frameCount) return 0;
  int32_t sum = 0;
  for (int32_t i = std::max(first, 0); i < end; ++i) sum += GetFrameTime(i);
  return sum;
}

int32_t PictureItem::SelectFrameAt(uint32_t elapsed) {
  const ImageRecord* img = Image();
  const PictureRecord* rec = Record();
  if (elapsed == 0 || !rec || !img || !HasDurations(img) || img->frameCount < 2) return 0;
  // Frame times that add up to nothing have no frame to select (and nothing to divide by).
  const uint32_t cycle = static_cast<uint32_t>(GetCycleTime());
  if (cycle == 0) return 0;
  const uint32_t t = elapsed % cycle;
  uint32_t sum = 0;
  int32_t frame = img->frameCount - 1;
  for (int32_t i = 0; i < img->frameCount; ++i) {
    sum += img->frameDurations[i];
    if (sum > t) {
      frame = i;
      break;
    }
  }
  if (frame == rec->frame) return 0;
  return SetFrame(frame);
}

// ---- canvas
// --------------------------------------------------------------------------------------

void FreeCanvas(void* record, int32_t size) {
  if (size == 0 || !record) return;
  auto* rec = static_cast<CanvasRecord*>(record);
  if (rec->byteSize != 0) delete[] rec->pixels;
  delete rec;
}

CanvasItem::CanvasItem() : GraphicItem(kItemCanvas, FreeCanvas) {}

CanvasRecord* CanvasItem::Record() const {
  return content ? static_cast<CanvasRecord*>(content->record) : nullptr;
}

void CanvasItem::Create(int32_t width, int32_t height, int32_t /*unused*/, uint32_t baseColour) {
  if (width <= 0 || height <= 0) return;
  const uint64_t count = uint64_t(width) * uint64_t(height);
  if (count > (uint64_t(1) << 26)) return;  // far larger than any screen: refused like a zero size
  ItemContent* c = RenewContent(this);
  auto* rec = new CanvasRecord{};
  rec->width = width;
  rec->height = height;
  rec->pixels = new uint32_t[count]();
  rec->byteSize = static_cast<int32_t>(count * 4);
  rec->baseColour = baseColour;
  rec->colourKey = kNoColour;
  rec->backColour = kNoColour;
  rec->renderer = nullptr;
  rec->style = DefaultCanvasStyle(height / 2);
  *c = ItemContent{static_cast<int32_t>(kItemCanvas), 0, 112, width, height, rec, 0};
  SetSize(width, height);
  Clear();
  ownsContent = 1;
}

void CanvasItem::SetRenderer(FontManager* renderer, int32_t copyStyle) {
  CanvasRecord* rec = Record();
  if (!rec) return;
  rec->renderer = renderer;
  if (copyStyle && renderer) renderer->GetStyle(&rec->style);
}

void CanvasItem::SetTextColour(uint32_t colour) {
  if (CanvasRecord* rec = Record()) rec->style.colour = colour;
}

void CanvasItem::SetFont(int32_t size, int32_t weight, const char* face) {
  CanvasRecord* rec = Record();
  if (!rec) return;
  rec->style.size = size;
  rec->style.charWidth = size;
  rec->style.weight = weight;
  SetStyleFace(&rec->style, face);
}

namespace {

// Runs a text operation with the canvas style on the canvas's renderer (its own style put back
// afterwards), or on a temporary renderer when the canvas has none.
template <typename Op>
void WithCanvasStyle(CanvasRecord* rec, Op op) {
  if (rec->renderer) {
    TextStyle saved;
    rec->renderer->GetStyle(&saved);
    rec->renderer->ApplyStyle(rec->style);
    op(*rec->renderer);
    rec->renderer->ApplyStyle(saved);
    return;
  }
  FontManager temporary;
  temporary.ApplyStyle(rec->style);
  op(temporary);
}

}  // namespace

void CanvasItem::RenderText(int32_t x, int32_t y, const char* text) {
  CanvasRecord* rec = Record();
  if (!rec || !rec->pixels || !text) return;
  WithCanvasStyle(rec, [&](FontManager& fonts) {
    fonts.RenderText(rec->pixels, rec->width, rec->height, x, y, text);
  });
  KeyOutColour();
}

void CanvasItem::FitToText(const char* text) {
  CanvasRecord* rec = Record();
  if (!rec || !text) return;
  int32_t width = 0, bottom = 0;
  WithCanvasStyle(rec, [&](FontManager& fonts) { fonts.MeasureText(0, 0, text, &width, &bottom); });
  Resize(width, bottom);
  KeyOutColour();
}

void CanvasItem::Clear() {
  CanvasRecord* rec = Record();
  if (!rec || !rec->pixels) return;
  const uint32_t value =
      rec->baseColour == rec->colourKey ? 0u : ColourToPixel(rec->baseColour, rec->colourKey);
  std::fill(rec->pixels, rec->pixels + size_t(rec->width) * rec->height, value);
}

void CanvasItem::SetBaseColour(uint32_t colour) {
  if (CanvasRecord* rec = Record()) {
    rec->baseColour = colour;
    Clear();
  }
}

void CanvasItem::SetBackColour(uint32_t colour) {
  if (CanvasRecord* rec = Record()) rec->backColour = colour;
}

uint32_t CanvasItem::ReplaceColour(uint32_t oldColour, uint32_t newColour) {
  CanvasRecord* rec = Record();
  if (!rec) return 0;
  const uint32_t from = ColourToPixel(oldColour, rec->colourKey);
  const uint32_t to = ColourToPixel(newColour, rec->colourKey);
  if (rec->pixels)
    std::replace(rec->pixels, rec->pixels + size_t(rec->width) * rec->height, from, to);
  return to;
}

uint32_t CanvasItem::SetPixel(int32_t x, int32_t y, uint32_t colour) {
  CanvasRecord* rec = Record();
  if (!rec) return 0;
  const uint32_t value = ColourToPixel(colour, rec->colourKey);
  if (rec->pixels && x >= 0 && y >= 0 && x < rec->width && y < rec->height)
    rec->pixels[size_t(y) * rec->width + x] = value;
  return value;
}

void CanvasItem::DrawBorder(uint32_t colour) {
  CanvasRecord* rec = Record();
  if (!rec) return;
  const int32_t w = rec->width, h = rec->height;
  for (int32_t x = 0; x < w; ++x) SetPixel(x, 0, colour);
  for (int32_t y = 0; y < h; ++y) SetPixel(0, y, colour);
  for (int32_t y = 0; y < h; ++y) SetPixel(w - 1, y, colour);
  for (int32_t x = 0; x < w; ++x) SetPixel(x, h - 1, colour);
}

void CanvasItem::Resize(int32_t width, int32_t height) {
  CanvasRecord* rec = Record();
  if (!rec || width < 1 || height < 1) return;
  if (width == rec->width && height == rec->height) return;
  if (uint64_t(width) * uint64_t(height) > (uint64_t(1) << 26)) return;
  uint32_t* scaled = ScaleNearest(rec->pixels, rec->width, rec->height, 0, 0, rec->width,
                                  rec->height, width, height);
  if (!scaled) return;
  if (rec->byteSize != 0) delete[] rec->pixels;
  rec->pixels = scaled;
  rec->width = width;
  rec->height = height;
  rec->byteSize = width * height * 4;
  content->width = width;
  content->height = height;
}

uint32_t* CanvasItem::GetPixels() const {
  const CanvasRecord* rec = Record();
  return rec ? rec->pixels : nullptr;
}

void CanvasItem::DrawImage(int32_t x, int32_t y, const ImageFrame& frame, int32_t width,
                           int32_t height, double angle, double alpha, uint32_t backColour) {
  CanvasRecord* rec = Record();
  if (!rec || !rec->pixels || frame.imageId == 0) return;
  const ImageRecord* img = LookupRenderImage(frame.imageId);
  if (!img) return;
  if (width == 0) width = rec->width;
  if (height == 0) height = rec->height;
  ItemPlacement p{};
  p.angle = angle;
  p.screenX = p.x = x;
  p.screenY = p.y = y;
  p.width = width;
  p.height = height;
  p.radius = BoundingRadius(width, height);
  RectI box;
  if (angle != 0.0) {
    box = RectI{x - p.radius, y - p.radius, x + p.radius, y + p.radius};
  } else {
    const int32_t left = x - (width + 1) / 2, top = y - (height + 1) / 2;
    box = RectI{left, top, left + width, top + height};
  }
  RectI inside;
  if (!IntersectRects(&inside, box, RectI{0, 0, rec->width, rec->height})) return;
  Blit(SurfaceView{rec->pixels, rec->width, rec->height}, &p, img, frame.x, frame.y, frame.width,
       frame.height, alpha, backColour);
  KeyOutColour();
}

void CanvasItem::DrawImageAt(int32_t x, int32_t y, const ImageFrame& frame, int32_t width,
                             int32_t height, double angle, double alpha, uint32_t backColour) {
  CanvasRecord* rec = Record();
  if (!rec) return;
  const int32_t w = width == 0 ? rec->width : width, h = height == 0 ? rec->height : height;
  DrawImage(x + (w + 1) / 2, y + (h + 1) / 2, frame, w, h, angle, alpha, backColour);
}

void CanvasItem::KeyOutColour() {
  CanvasRecord* rec = Record();
  if (!ownsContent || !rec) return;
  const uint32_t key = ColorRefToPixel(rec->colourKey) & 0xFFFFFF;
  if (rec->pixels) {
    uint32_t* p = rec->pixels;
    const size_t n = size_t(rec->width) * rec->height;
    for (size_t i = 0; i < n; ++i)
      if ((p[i] & 0xFFFFFF) == key) p[i] &= 0xFFFFFF;
  }
  Refresh();
}

// ---- animation
// -----------------------------------------------------------------------------------

void SumFrameTimes(FrameSequence* seq) {
  if (!seq) return;
  int64_t sum = 0;
  for (int32_t i = 0; seq->frames && i < seq->frameCount; ++i) sum += seq->frames[i].duration;
  seq->total = static_cast<int32_t>(sum);
}

int32_t FrameSequenceStep(FramePlayer* P, uint32_t now) {
  if (!P) return 0;
  FrameSequence* node = P->sequence;
  if (P->start == 0) P->start = now;
  if (!(P->flags & kPlayerPlaying)) {
    P->start = now - static_cast<uint32_t>(P->elapsedBefore);
    return 2;
  }
  if (!(P->speed > 0.0) || !node) return 0;
  auto ended = [&]() -> int32_t {
    P->active = 0;
    P->flags &= ~kPlayerPlaying;
    if (P->flags & kPlayerHoldEnd) {
      P->frameIndex = 0;
      P->elapsedBefore = 0;
      P->start = 0;
      return (P->flags & kPlayerEndCode) ? 4096 : 1;
    }
    return 0;
  };
  // A sequence whose frames last no time at all has nothing to show; it ends at once instead of
  // wrapping for ever.
  if (node->total <= 0) return ended();
  const auto clampMs = [](double v) -> uint32_t {
    return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
  };
  uint32_t e = clampMs(static_cast<double>(now - P->start) * P->speed);
  const uint32_t pass = clampMs(static_cast<double>(node->total) / P->speed);
  // Each pass through the loop takes at least one sequence's total off e; a long chain of very
  // short sequences still ends after a bounded number of steps.
  for (int guard = 0; e >= static_cast<uint32_t>(node->total); ++guard) {
    const uint32_t total = static_cast<uint32_t>(node->total);
    if (guard > 100000) return ended();
    if (P->repeats > 0 && e / total > 1) {
      // Several repeats of this sequence at once.
      const uint32_t passes = std::min<uint32_t>(e / total - 1, static_cast<uint32_t>(P->repeats));
      P->repeats -= static_cast<int32_t>(passes);
      P->start += passes * pass;
      e -= passes * total;
    }
    if (P->repeats == 0 && !node->next && (P->flags & kPlayerLoop)) {
      // Looping the last sequence: all whole passes at once.
      const uint32_t passes = e / total;
      P->start += passes * pass;
      e -= passes * total;
      P->frameIndex = 0;
      P->elapsedBefore = 0;
      break;
    }
    P->start += pass;
    e -= total;
    P->frameIndex = 0;
    P->elapsedBefore = 0;
    if (P->repeats != 0) {
      --P->repeats;
    } else if (node->next) {
      node = node->next;
      P->sequence = node;
      if (node->total <= 0) return ended();
    } else {
      return ended();
    }
  }
  for (int32_t i = P->frameIndex; node->frames && i < node->frameCount; ++i) {
    const FrameRecord& f = node->frames[i];
    if (static_cast<int64_t>(P->elapsedBefore) + f.duration > static_cast<int64_t>(e)) {
      P->frameIndex = i;
      P->image = f.imageId;
      P->sourceX = f.sourceX;
      P->sourceY = f.sourceY;
      P->frameWidth = node->frameWidth;
      P->frameHeight = node->frameHeight;
      P->active = 1;
      return 1;
    }
    P->elapsedBefore += f.duration;
    P->frameIndex = i + 1;
  }
  P->active = 0;
  return 0;
}

void FreeAnimationPlayer(void* player, int32_t size) {
  auto* P = static_cast<FramePlayer*>(player);
  if (!P) return;
  if ((P->flags & kPlayerFreeFrames) && P->sequence) {
    ResourceManager* rm = ResourceManager::GetInstance();
    if (P->sequence->frames) rm->FreeMemRes(P->sequence->frames);
    rm->FreeMemRes(P->sequence);
    P->sequence = nullptr;
  }
  if (size != 0) delete P;
}

AnimationItem::AnimationItem() : GraphicItem(kItemAnimation, FreeAnimationPlayer) {}

FramePlayer* AnimationItem::Player() const {
  return content ? static_cast<FramePlayer*>(content->record) : nullptr;
}

int32_t AnimationItem::SetSequence(FrameSequence* seq, double speed, uint32_t flags) {
  // The old player does not free a sequence that the new one is given.
  if (FramePlayer* old = Player()) {
    if (old->sequence == seq) old->flags &= ~kPlayerFreeFrames;
  }
  ItemContent* c = RenewContent(this);
  const bool hasFrames = seq && seq->frames && seq->frameCount > 0;
  *c = ItemContent{static_cast<int32_t>(kItemAnimation),
                   hasFrames ? seq->frames[0].imageId : 0,
                   64,
                   seq ? seq->frameWidth : 0,
                   seq ? seq->frameHeight : 0,
                   new FramePlayer{},
                   0};
  StartSequence(seq, speed, flags);
  ownsContent = 1;
  return 999999;
}

int32_t AnimationItem::StartSequence(FrameSequence* seq, double speed, uint32_t flags) {
  FramePlayer* P = Player();
  if (!seq || !P) return 0;
  SumFrameTimes(seq);
  if (seq->frames && seq->frameCount > 0) content->resourceId = seq->frames[0].imageId;
  content->width = seq->frameWidth;
  content->height = seq->frameHeight;
  const int32_t repeats = P->repeats;
  *P = FramePlayer{};
  P->repeats = repeats;
  P->active = 1;
  P->sequence = seq;
  P->speed = speed;
  P->flags = flags;
  return 999999;
}

void AnimationItem::AddFlags(uint32_t bits) {
  if (FramePlayer* P = Player()) P->flags |= bits;
}

void AnimationItem::Play() { AddFlags(kPlayerPlaying); }

int32_t AnimationItem::Step(uint32_t now) { return FrameSequenceStep(Player(), now); }

// ---- mirror
// --------------------------------------------------------------------------------------

MirrorItem::MirrorItem() : GraphicItem(kItemMirror, FreeKindRecord) {}

void MirrorItem::SetSource(GraphicItem* source, int32_t copyLook) {
  if (!source || source->kind == kItemMirror || source == this) return;
  if (!content) {
    ItemContent* c = RenewContent(this);
    c->kind = static_cast<int32_t>(kItemMirror);
    c->recordSize = 8;
    c->record = new MirrorRecord{};
  }
  auto* rec = static_cast<MirrorRecord*>(content->record);
  rec->sourceHandle = source->layerHandle;
  rec->sourceLayer = source->layerIndex;
  if (copyLook) {
    SetSize(source->placement.width, source->placement.height);
    SetAngle(source->placement.angle);
    SetAlpha(source->alpha);
    Refresh();
  }
}

// ---- particles
// -----------------------------------------------------------------------------------

Particle* NewParticle() {
  auto* p = new Particle{};
  p->alpha = 1.0;
  p->life = 100;
  p->vx = std::rand() % 10 - 5;
  p->vy = std::rand() % 10 - 5;
  p->delay = std::rand() % 20;
  return p;
}

int32_t ParticleStep(Particle* p) {
  p->x += p->vx;
  p->y += p->vy;
  p->alpha = p->life / 100.0;
  --p->life;
  return p->life != 0 ? 1 : 0;
}

void FreeParticles(void* system, int32_t /*size*/) {
  auto* sys = static_cast<ParticleSystem*>(system);
  if (!sys) return;
  delete[] sys->pixels;
  std::free(sys->owned);
  for (Particle* p = sys->particles; p;) {
    Particle* next = p->next;
    delete p;
    p = next;
  }
  delete sys;
}

namespace {
// The particle picture is always 32-bit. An indexed image is turned into engine pixels through
// its palette: the transparent index and a zero alpha byte give alpha 0, every other pixel the
// palette colour with the alpha plane's value (or 255), so that both the keyed and the alpha
// blitter draw it as the image would be drawn.
void CopyParticlePicture(const ImageRecord* img, int32_t x, int32_t y, int32_t width,
                         int32_t height, uint32_t* out) {
  const uint32_t bpp = ImageBytesPerPixel(img->flags);
  const uint64_t need = uint64_t(img->width) * img->height * bpp;
  if (!img->pixels || img->pixelBytes < need) return;
  if (bpp == 4) {
    for (int32_t j = 0; j < height; ++j)
      std::memcpy(out + size_t(j) * width, img->pixels + (size_t(y + j) * img->width + x) * 4,
                  size_t(width) * 4);
    return;
  }
  if (!img->palette) return;
  uint32_t count = img->paletteCount;
  if (count == 0 && (img->flags & kImageOwnPalette)) count = 256;
  if (count > 256) count = 256;
  for (int32_t j = 0; j < height; ++j) {
    const uint8_t* src = img->pixels + (size_t(y + j) * img->width + x) * bpp;
    uint32_t* dst = out + size_t(j) * width;
    for (int32_t i = 0; i < width; ++i, src += bpp) {
      const uint32_t index = src[0];
      const uint32_t a = bpp == 2 ? src[1] : 255u;
      if (index == img->colourKey || a == 0) {
        dst[i] = 0;
        continue;
      }
      // Entries beyond the palette are black, as the indexed blitters draw them.
      const uint8_t* rgb = index < count ? img->palette + index * 3 : nullptr;
      dst[i] = (a << 24) | (rgb ? (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2] : 0u);
    }
  }
}
}  // namespace

ParticleItem::ParticleItem() : GraphicItem(kItemParticles, FreeParticles) {}

ParticleSystem* ParticleItem::System() const {
  return content ? static_cast<ParticleSystem*>(content->record) : nullptr;
}

void ParticleItem::SetSource(int32_t imageId, int32_t x, int32_t y, int32_t width, int32_t height) {
  const ImageRecord* img = LookupRenderImage(static_cast<uint32_t>(imageId));
  ItemContent* c = RenewContent(this);
  auto* sys = new ParticleSystem{};
  if (img && x >= 0 && y >= 0) {
    width = std::max(0, std::min<int32_t>(width, img->width - x));
    height = std::max(0, std::min<int32_t>(height, img->height - y));
  } else {
    width = height = 0;
  }
  sys->width = width;
  sys->height = height;
  if (width > 0 && height > 0) {
    sys->pixels = new uint32_t[size_t(width) * height]();
    CopyParticlePicture(img, x, y, width, height, sys->pixels);
  }
  sys->spawn = NewParticle;
  sys->step = ParticleStep;
  sys->capacity = 10000;
  sys->created = ReadClockMs();
  sys->imageFlags = img ? img->flags : 0;
  *c = ItemContent{static_cast<int32_t>(kItemParticles), imageId, 4, width, height, sys, 2};
}

// ---- point set
// -----------------------------------------------------------------------------------

void FreePointSet(void* record, int32_t size) {
  if (size == 0 || !record) return;
  auto* rec = static_cast<PointSetRecord*>(record);
  rec->pool.FreeAll();
  delete[] rec->points;
  delete rec;
}

PointSetItem::PointSetItem() : GraphicItem(kItemPointSet, FreePointSet) {}

PointSetRecord* PointSetItem::Record() const {
  return content ? static_cast<PointSetRecord*>(content->record) : nullptr;
}

void PointSetItem::Create() {
  ItemContent* c = RenewContent(this);
  auto* rec = new PointSetRecord{};
  rec->pool.Init(16, 32);
  *c = ItemContent{static_cast<int32_t>(kItemPointSet), 0, 36, 0, 0, rec, 2};
}

bool PointSetItem::AddPoint(int32_t x, int32_t y, uint32_t colour) {
  PointSetRecord* rec = Record();
  if (!rec) return false;
  if (rec->count == rec->capacity) {
    const int32_t capacity = rec->capacity ? rec->capacity * 2 : 32;
    auto* points = new PointRecord[capacity]();
    if (rec->count) std::memcpy(points, rec->points, sizeof(PointRecord) * rec->count);
    delete[] rec->points;
    rec->points = points;
    rec->capacity = capacity;
  }
  rec->points[rec->count++] = PointRecord{x, y, colour, 0};
  return true;
}

void PointSetItem::ClearPoints() {
  if (PointSetRecord* rec = Record()) rec->count = 0;
}

// ---- record list
// ---------------------------------------------------------------------------------

void FreeRecordList(void* vector, int32_t size) {
  auto* vec = static_cast<RecordVector*>(vector);
  if (!vec) return;
  for (int32_t i = 0; i < vec->count; ++i)
    if (vec->records[i].release) vec->records[i].release(vec->records[i].argument);
  delete[] vec->records;
  vec->records = nullptr;
  vec->count = 0;
  if (size != 0) delete vec;
}

RecordListItem::RecordListItem() : GraphicItem(kItemRecordList, FreeRecordList) {}

void RecordListItem::SetRecords(ListRecord* records, int32_t count, int32_t deleteSource) {
  ItemContent* c = RenewContent(this);
  auto* vec = new RecordVector{};
  if (records && count > 0) {
    vec->records = new ListRecord[count];
    std::memcpy(vec->records, records, sizeof(ListRecord) * count);
    vec->count = count;
  }
  if (deleteSource == 1) delete[] records;
  *c = ItemContent{static_cast<int32_t>(kind), 0, 4, 0, 0, vec, 2};
}

// ---- the item factory
// ------------------------------------------------------------------------------

GraphicItem* NewItemOfKind(uint32_t kind) {
  switch (kind) {
    case kItemPlain:
      return new GraphicItem(kItemPlain, nullptr);
    case kItemPicture:
      return new PictureItem();
    case kItemAnimation:
      return new AnimationItem();
    case kItemPointSet:
      return new PointSetItem();
    case kItemRecordList:
      return new RecordListItem();
    case kItemMirror:
      return new MirrorItem();
    case kItemCanvas:
      return new CanvasItem();
    case kItemParticles:
      return new ParticleItem();
    default:
      return nullptr;
  }
}
