// The item kinds with content: pictures (frames of an image), canvases (their own pixels),
// animations (a frame player over frame sequences), mirrors, particle systems, point sets and
// record lists. Each kind's constructor gives the base its kind and free callback; the content
// operation makes the content block and the kind record.
#pragma once

#include <cstdint>

#include "engine/core/graphic_item.h"
#include "engine/render/blitters.h"
#include "engine/text/text_style.h"
#include "engine/util/engutil.h"

struct ImageRecord;
struct ImageFrame;
class FontManager;

// The item factory's first step: a new item of the kind (null for an unknown kind). The engine
// core makes every item through it.
GraphicItem* NewItemOfKind(uint32_t kind);

// Frees a kind record made with new (when the size is not 0).
void FreeKindRecord(void* record, int32_t size);

// ---- picture (kind 1)
// ----------------------------------------------------------------------------

struct PictureRecord {
  int32_t imageId;
  int32_t sourceX;
  int32_t sourceY;
  int32_t width;
  int32_t height;
  uint32_t backColour;  // kNoColour: none
  uint16_t frame;
  ImageRecord* imageRecord;
};

class PictureItem : public GraphicItem {
 public:
  PictureItem();
  void SetImageFrame(const ImageFrame& frame, uint32_t backColour);
  void SetImage(int32_t imageId, int32_t sx, int32_t sy, int32_t width, int32_t height,
                uint32_t backColour);
  void SetBackColour(uint32_t colour);
  uint32_t GetBackColour() const;
  int32_t GetFrame() const;
  int32_t GetFrameCount() const;
  int32_t SetFrame(int32_t index);
  int32_t NextFrame();
  int32_t GetFrameTime(int32_t index) const;
  int32_t GetCycleTime() const;
  int32_t GetTimeBefore(int32_t first, int32_t end) const;
  int32_t SelectFrameAt(uint32_t elapsed);
  PictureRecord* Record() const;

 private:
  const ImageRecord* Image() const;
};

// ---- canvas (kind 4096)
// --------------------------------------------------------------------------

struct CanvasRecord {
  int32_t width;
  int32_t height;
  uint32_t* pixels;       // width x height engine pixels
  int32_t byteSize;       // width x height x 4 while the canvas owns its pixels
  uint32_t baseColour;    // COLORREF the canvas is cleared to
  uint32_t colourKey;     // kNoColour: pixels of this colour are transparent
  uint32_t backColour;    // kNoColour or the matte a semi-transparent canvas is drawn against
  FontManager* renderer;  // null: a temporary renderer draws each text
  TextStyle style;        // what the canvas's texts are drawn with
};

// A COLORREF as a canvas pixel: opaque, or alpha 0 when it is the key.
inline uint32_t ColourToPixel(uint32_t colour, uint32_t key = kNoColour) {
  const uint32_t rgb = ColorRefToPixel(colour) & 0xFFFFFF;
  return rgb | ((colour == key) ? 0u : 0xFF000000u);
}
void FreeCanvas(void* record, int32_t size);

class CanvasItem : public GraphicItem {
 public:
  CanvasItem();
  void Create(int32_t width, int32_t height, int32_t unused, uint32_t baseColour);
  void SetRenderer(FontManager* renderer, int32_t copyStyle);
  void Clear();
  void SetBaseColour(uint32_t colour);
  void SetBackColour(uint32_t colour);
  uint32_t ReplaceColour(uint32_t oldColour, uint32_t newColour);
  uint32_t SetPixel(int32_t x, int32_t y, uint32_t colour);
  void DrawBorder(uint32_t colour);
  void Resize(int32_t width, int32_t height);
  uint32_t* GetPixels() const;
  // Text: the canvas style's colour; its size, weight and face.
  void SetTextColour(uint32_t colour);
  void SetFont(int32_t size, int32_t weight, const char* face);
  // Draws tagged text into the pixels with the canvas style (through the canvas's renderer,
  // whose own style is put back afterwards), then keys out the colour key. (See FontManager
  // for the second name.)
  void DrawText(int32_t x, int32_t y, const char* text) { RenderText(x, y, text); }
#if defined(_WIN32) && !defined(DrawText)
  void DrawTextA(int32_t x, int32_t y, const char* text) { RenderText(x, y, text); }
#endif
  void RenderText(int32_t x, int32_t y, const char* text);
  // Resizes the pixels to the measured size of the text (nothing is drawn).
  void FitToText(const char* text);
  void DrawImage(int32_t x, int32_t y, const ImageFrame& frame, int32_t width, int32_t height,
                 double angle, double alpha, uint32_t backColour);
  void DrawImageAt(int32_t x, int32_t y, const ImageFrame& frame, int32_t width, int32_t height,
                   double angle, double alpha, uint32_t backColour);
  void KeyOutColour();
  CanvasRecord* Record() const;
};

// ---- animation (kind 16)
// -------------------------------------------------------------------------

struct FrameRecord {
  int32_t imageId;
  int32_t sourceX;
  int32_t sourceY;
  int32_t duration;  // ms
};

struct FrameSequence {
  int32_t frameWidth;
  int32_t frameHeight;
  FrameRecord* frames;
  int32_t frameCount;
  int32_t total;  // sum of the durations
  int32_t reserved;
  FrameSequence* next;
};

enum : uint32_t {
  kPlayerPlaying = 0x1,
  kPlayerScreenSteps = 0x2,
  kPlayerLoop = 0x8,
  kPlayerFreeFrames = 0x10,
  kPlayerEndCode = 0x20,
  kPlayerHoldEnd = 0x40,
};

struct FramePlayer {
  int32_t active;
  FrameSequence* sequence;
  uint32_t start;
  int32_t frameIndex;
  int32_t elapsedBefore;
  int32_t repeats;
  int32_t image;
  int32_t sourceX;
  int32_t sourceY;
  int32_t frameWidth;
  int32_t frameHeight;
  int32_t reserved1;
  double speed;
  uint32_t flags;
  int32_t reserved2;
};

void SumFrameTimes(FrameSequence* sequence);
// 2 not playing; 0 no frame current; 1 a frame is current (or held at the end); 4096 the end
// with flags 0x40 and 0x20.
int32_t FrameSequenceStep(FramePlayer* player, uint32_t now);
void FreeAnimationPlayer(void* player, int32_t size);

class AnimationItem : public GraphicItem {
 public:
  AnimationItem();
  int32_t SetSequence(FrameSequence* sequence, double speed, uint32_t flags);
  int32_t StartSequence(FrameSequence* sequence, double speed, uint32_t flags);
  void AddFlags(uint32_t bits);
  void Play();
  int32_t Step(uint32_t now);
  FramePlayer* Player() const;
};

// ---- mirror (kind 1024)
// --------------------------------------------------------------------------

struct MirrorRecord {
  uint32_t sourceHandle;
  int32_t sourceLayer;
};

class MirrorItem : public GraphicItem {
 public:
  MirrorItem();
  void SetSource(GraphicItem* source, int32_t copyLook);
};

// ---- particles (kind 0x10000)
// --------------------------------------------------------------------

struct Particle {
  int32_t x, y;  // offset from the origin
  int32_t reserved0;
  int32_t originX, originY;
  int32_t reserved1;
  double angle;
  double alpha;
  int32_t reserved2[4];
  int32_t life;
  int32_t reserved3;
  int32_t vx, vy;
  int32_t delay;
  Particle* next;
};

struct ParticleSystem {
  int32_t reserved0;
  int32_t width, height;  // the particle picture's size
  int32_t reserved1;
  uint32_t* pixels;     // copy of the particle picture
  Particle* particles;  // list, null when empty
  int32_t reserved2;
  void* owned;  // freed with the system
  Particle* (*spawn)();
  int32_t (*step)(Particle*);
  int32_t reserved3[3];
  int32_t capacity;  // 10000
  uint32_t created;  // engine clock when the source was set
  int32_t reserved4;
  uint32_t imageFlags;  // 0x8: the picture has an alpha channel
};

Particle* NewParticle();
int32_t ParticleStep(Particle* particle);
void FreeParticles(void* system, int32_t size);

class ParticleItem : public GraphicItem {
 public:
  ParticleItem();
  void SetSource(int32_t imageId, int32_t x, int32_t y, int32_t width, int32_t height);
  ParticleSystem* System() const;
};

// ---- point set (kind 256)
// ------------------------------------------------------------------------

struct PointSetRecord {
  MemoryPool pool;
  PointRecord* points;
  int32_t count;
  int32_t capacity;
};
void FreePointSet(void* record, int32_t size);

class PointSetItem : public GraphicItem {
 public:
  PointSetItem();
  void Create();
  // Appends a point (colour bytes blue, green, red, alpha); false without content.
  bool AddPoint(int32_t x, int32_t y, uint32_t colour);
  void ClearPoints();
  PointSetRecord* Record() const;
};

// ---- record list (kind 512)
// ----------------------------------------------------------------------

struct ListRecord {
  int32_t word0;
  intptr_t argument;
  int32_t word2;
  void (*release)(intptr_t argument);
};

struct RecordVector {
  ListRecord* records;
  int32_t count;
};
void FreeRecordList(void* vector, int32_t size);

class RecordListItem : public GraphicItem {
 public:
  RecordListItem();
  // Copies count records; deletes the source array (new[]) when deleteSource is 1.
  void SetRecords(ListRecord* records, int32_t count, int32_t deleteSource);
};
