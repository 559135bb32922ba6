// The compositor: a 32-bit back surface the size of the logical screen, its background (solid
// colour, a stretched image part, or the target's own picture), five layers of items and the
// rectangles that changed in the current frame. Each frame restores the background and redraws
// the entries of layers 1 to 4, in z order, only within the changed rectangles (the whole
// screen in full-redraw mode, when they cover nearly all of it, or when pieces would cost more).
// Where the target's own pixels can be reached (a 32-bit display) the frame is composed straight
// in them; otherwise it is composed in the back surface, which is written into the memory picture
// whose changed rectangles are copied into the target (or, drawn whole, written into the target).
// Every pixel of the composed area comes out as a full redraw would make it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/blitters.h"
#include "engine/render/screen_device.h"
#include "engine/render/screen_layer.h"
#include "engine/render/screen_link.h"
#include "engine/render/surface.h"
#include "engine/resource/image_record.h"

struct CanvasRecord;
struct PointSetRecord;
struct ParticleSystem;

enum BackgroundMode : int32_t {
  kBackgroundTarget = 1,  // each frame starts from the target's own picture
  kBackgroundImage = 2,   // a part of an image stretched over the whole screen
  kBackgroundColour = 4,  // solid colour
};

constexpr int32_t kScreenOk = 999999;

class Screen : public ScreenLink {
 public:
  // The screen owns the device; null takes the build's default.
  explicit Screen(ScreenDevice* device = nullptr);
  ~Screen() override;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // ---- set-up ----
  void Init(void* dc, int32_t width, int32_t height);
  void CreateBackBuffer(void* dc, int32_t width, int32_t height);
  int32_t EnsureBackBuffer(void* dc, int32_t width, int32_t height);
  void Resize(int32_t width, int32_t height);
  void SetLayerViewport(int32_t layer, int32_t width, int32_t height);
  void ReleaseGdi() override;

  // ---- background ----
  int32_t SetBackgroundColor(uint32_t colour, uint32_t flags);
  int32_t SetBackgroundImage(uint32_t imageId, int32_t sx, int32_t sy, int32_t width,
                             int32_t height, uint32_t flags);
  int32_t SetBackgroundMode(int32_t mode);
  int32_t SetPixelMode(int32_t mode);
  int32_t GetBackgroundMode() const { return m_backgroundMode; }
  int32_t GetPixelMode() const { return m_pixelMode; }

  // ---- view ----
  void SetWorldSize(int32_t width, int32_t height);
  void ScrollTo(int32_t x, int32_t y, int32_t redrawBackground);
  void ScrollBy(int32_t dx, int32_t dy);
  void ClampView();
  void GetViewport(Viewport* out) const { *out = m_view; }
  void ScreenToLayer(int32_t* out, int32_t layer, int32_t x, int32_t y) const;
  void LayerToScreen(int32_t* out, int32_t layer, int32_t x, int32_t y) const;

  // ---- drawing ----
  int32_t Render(uint32_t now, void* targetDc) override;
  void SetFullRedraw(int32_t flag) { m_fullRedraw = flag ? 1 : 0; }
  int32_t GetFullRedraw() const { return m_fullRedraw; }
  void Invalidate(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void InvalidateAll();
  bool HasDirty() const;
  // The changed flag: set by each drawn frame and each invalidation; the host takes it.
  int32_t GetChanged() const { return m_changed; }
  void ClearChanged() { m_changed = 0; }

  // ---- items (forwarded to the layers) ----
  uint32_t AddItem(int32_t layer, const char* name, int32_t itemId, ItemPlacement* placement,
                   double alpha, int32_t visible, ItemContent* content) override;
  void RemoveItem(int32_t layer, uint32_t handle) override;
  int32_t SetItemInput(int32_t layer, uint32_t handle, int32_t flag) override;
  int32_t ItemIdOfHandle(int32_t layer, uint32_t handle) override;
  void UpdateItemState(int32_t layer, uint32_t handle, int32_t visible, double alpha) override;
  void UpdateItemGeometry(int32_t layer, uint32_t handle, const ItemPlacement* placement,
                          int32_t visible, double alpha) override;
  int32_t GetMaxZ(int32_t layer, int32_t includeHidden) override;
  void ScreenToLayer(int32_t layer, int32_t x, int32_t y, int32_t* outX, int32_t* outY) override;
  void SetFocus(uint32_t handle) override;
  void RemoveFocus(uint32_t handle) override;
  int32_t GetFocusItem() override;

  int32_t HitTest(int32_t x, int32_t y) const override;

  // ---- inspection ----
  ScreenLayer& Layer(int32_t index) { return m_layers[index]; }
  const std::vector<RectI>& DirtyList() const { return m_dirtyList; }
  // The last frame drawn was drawn whole (full-screen mode, or a change worth a full frame).
  bool LastFrameWhole() const { return m_lastWhole; }
  // What the last frame composed: rectangles within the screen that do not overlap, together
  // covering its dirty rectangles (the whole screen for a frame drawn whole).
  const std::vector<RectI>& ComposedRegion() const { return m_region; }
  Surface& BackSurface() { return m_back; }
  const Surface& BackgroundSurface() const { return m_background; }
  int32_t Width() const { return m_view.width; }
  int32_t Height() const { return m_view.height; }
  uint32_t FrameTime() const { return m_frameTime; }
  ScreenDevice* Device() const { return m_device.get(); }
  int32_t DisplayBits() const { return m_bitsPerPixel; }

  // Display depth conversions (public for the device code and tests).
  static void PackPixels16(const uint32_t* src, uint16_t* dst, size_t count);
  static void PackPixels24(const uint32_t* src, uint8_t* dst, size_t count);
  static void WidenPixels16(const uint16_t* src, uint32_t* dst, size_t count);

 private:
  // Rows of a band of the composition: the entries over a band are found once for all its pieces.
  static constexpr int32_t kBandRows = 32;
  // A piece of the region up to this many pixels is composed whole, not band by band.
  static constexpr int64_t kSmallPiece = 16384;
  // A region covering at least this share of the screen is composed as the whole screen.
  static constexpr int32_t kWholeFramePercent = 90;
  // More changed areas than this in one frame are not merged: the frame is drawn whole.
  static constexpr size_t kManyDirtyRecords = 160;
  struct DrawItem {
    const LayerEntry* entry;
    int32_t layer;
    RectI bounds;  // where it can change pixels, within the screen
  };

  void CollectDirty();
  void BuildRegion();
  static void JoinRegion(std::vector<RectI>* region);
  void PlanRegion();
  void ComposeRegion();
  bool PiecesPay() const;
  // Frames can be composed straight in the target's pixels (a 32-bit display).
  bool DirectFrames() const { return m_bytesPerPixel == 4; }
  bool PaintBounds(const LayerEntry& entry, RectI* out) const;
  void RestoreBackground(const RectI& area);
  void DrawKeptBackground();
  void DrawBackground(const SurfaceView& surface, const RectI* clip, bool kept);
  void FillRect(const SurfaceView& surface, ItemPlacement* placement, uint32_t colour,
                const RectI* clip);
  static void FillArea(const SurfaceView& surface, const RectI& area, uint32_t value);
  void DrawEntry(const LayerEntry& entry, int32_t layer, int32_t depth, const RectI& clip);
  void DrawCanvas(ItemPlacement* placement, const CanvasRecord* canvas, double alpha,
                  const RectI& clip);
  void DrawPoints(ItemPlacement* placement, const PointSetRecord* points, double alpha,
                  int32_t layer, const RectI& clip);
  void DrawParticles(const ParticleSystem* system, int32_t layer, const RectI& clip);
  void WriteDeviceBits(void* targetDc, bool toTarget);
  void WriteRegion(void* targetDc);
  void CaptureTarget(void* targetDc);
  void Recentre();
  void MoveLayerViews();
  ItemPlacement WholeScreenPlacement() const;
  static bool ValidLayer(int32_t layer) { return layer >= 0 && layer < 5; }

  uint8_t m_bitsPerPixel = 32;
  uint8_t m_bytesPerPixel = 4;
  int32_t m_changed = 0;
  int32_t m_fullRedraw = 0;
  int32_t m_pixelMode = 0;
  std::unique_ptr<ScreenDevice> m_device;
  Surface m_back;
  int32_t m_backgroundMode = kBackgroundColour;
  Surface m_background;
  std::vector<uint16_t> m_staging16;
  std::vector<uint8_t> m_staging24;
  uint32_t m_bgImageId = 0;
  int32_t m_bgSourceX = 0, m_bgSourceY = 0, m_bgWidth = 0, m_bgHeight = 0;
  int32_t m_bgImageSet = 0;
  uint32_t m_backgroundFlags = 0;
  uint32_t m_backgroundColour = 0;
  Viewport m_view{};
  ScreenLayer m_layers[5];
  std::vector<RectI> m_dirtyList;
  uint32_t m_frameTime = 0;
  ImageRecord m_scratch{};
  // The next frame covers the whole screen: set whenever the back buffer is (re)built.
  bool m_wholeFrame = false;
  // The kept background surface is one colour (restored by filling).
  bool m_backgroundFilled = false;
  uint32_t m_backgroundFill = 0;
  BlitFrame m_blitFrame;
  // The frame's composition: the region, its pieces per band, the entries that can paint in it,
  // the animations already stepped, and the writes into the memory picture.
  std::vector<RectI> m_region;
  bool m_regionWhole = false;
  // This frame fell back to a full frame (composed whole, written straight into the target).
  bool m_fallback = false;
  std::vector<RectI> m_tiles;
  std::vector<DrawItem> m_drawItems;
  std::vector<const DrawItem*> m_bandItems;
  std::vector<const void*> m_stepped;
  std::vector<RectI> m_writes;
  // Where the frame is composed: the back surface, or the target's own pixels.
  SurfaceView m_dest{nullptr, 0, 0};
  bool m_lastWhole = true;
  std::vector<RectI> m_presented;
  // This frame's pieces are composed in the target's pixels (no copies after them).
  bool m_directPieces = false;
};
