// Graphic items: the core's part of them. The core keeps every item in its item map and needs
// the item's identity, its layer entry, its bound control, its input flag, its children and its
// teardown; the geometry, drawing and kind operations build on the same record.
#pragma once

#include <cstdint>

class ScreenLink;

// The block an item shares with its layer entry.
struct ItemPlacement {
  double angle;     // degrees, 0 not rotated
  int32_t screenX;  // centre in screen coordinates, written by the layer
  int32_t screenY;
  int32_t x;  // centre in layer coordinates
  int32_t y;
  int32_t z;  // larger is nearer
  int32_t width;
  int32_t height;
  int32_t radius;      // half the diagonal, for culling rotated items
  uint32_t drawFlags;  // 0x2 clip to `clip`, 0x4 per-pixel hit test, 0x10000010 in view
  int32_t clip[4];     // left, top, right, bottom
};

// What an item draws; allocated by the kind's content operation.
struct ItemContent {
  int32_t kind;
  int32_t resourceId;
  int32_t recordSize;
  int32_t width;
  int32_t height;
  void* record;
  int32_t extra;
};

// One entry of a parent's child table.
struct ChildLink {
  int32_t childId;
  uint32_t childHandle;  // the child's layer handle when it was attached
  uint32_t flags;        // link flags, kChildLink* below
  class GraphicItem* child;
};

enum : uint32_t {
  kChildLinkDelete = 0x1,  // deleting the parent deletes the child
  kChildLinkRotation = 0x2,
  kChildLinkVisibility = 0x4,
  kChildLinkAlpha = 0x8,
  kChildLinkInput = 0x10,
  kChildLinkRefresh = 0x20,
  kChildLinkSize = 0x40,
  kChildLinkCheck = 0x100,  // skip the link when the layer holds another id at childHandle
  kChildLinkRememberVisible = 0x1000,
  kChildLinkHiddenMark = 0x2000,
  kChildLinkClip = 0x4000,
  kChildLinkZ = 0x8000,
  kChildLinkPosition = 0x10000,
};

// Item kinds.
enum : uint32_t {
  kItemPlain = 0,
  kItemPicture = 1,
  kItemAnimation = 16,
  kItemPointSet = 256,
  kItemRecordList = 512,
  kItemMirror = 1024,
  kItemCanvas = 4096,
  kItemParticles = 0x10000,
};

using ItemFreeCallback = void (*)(void* record, int32_t recordSize);

class GraphicItem {
 public:
  GraphicItem(uint32_t kind, ItemFreeCallback freeCallback);
  virtual ~GraphicItem();
  // The kinds' content operation slot; empty in the base.
  virtual void KindOperation(int32_t) {}

  GraphicItem(const GraphicItem&) = delete;
  GraphicItem& operator=(const GraphicItem&) = delete;

  // The factory's second step: placement cleared, then centre, size, angle, z, visibility and
  // alpha stored and the radius computed. The name is not kept.
  void Init(const char* name, int32_t x, int32_t y, int32_t width, int32_t height, double angle,
            int32_t z, int32_t visible, double alpha);

  // Registers the item in a layer of the screen; returns the handle, 0 on failure (an item of a
  // kind other than 0 without content is refused).
  uint32_t AddToLayer(ScreenLink* screen, int32_t layerIndex);
  void RemoveFromLayer();
  bool IsOnLayer() const { return layerIndex != -1; }

  // Children: AttachChild returns the new child count (0 for a null child or a failed check),
  // DetachChild the new count (0 when no entry matched).
  uint32_t AttachChild(GraphicItem* child, uint32_t flags);
  uint32_t DetachChild(int32_t childId);
  GraphicItem* GetChild(uint32_t index) const;
  uint32_t SetChildFlags(int32_t childId, uint32_t bits);
  uint32_t ClearChildFlags(int32_t childId, uint32_t bits);

  // Stores the input flag and passes it to the layer entry and to children linked for input.
  int32_t SetInputFlag(int32_t flag);

  // Teardown before the core drops the item: children forget their parent, the item leaves its
  // parent, frees its content and leaves its layer.
  void Release();

  int32_t GetId() const { return id; }
  int32_t GetX() const { return placement.x; }
  int32_t GetY() const { return placement.y; }
  int32_t GetZ() const { return placement.z; }
  int32_t GetWidth() const { return placement.width; }
  int32_t GetHeight() const { return placement.height; }
  double GetAlpha() const { return alpha; }

  static int32_t RadiusOf(int32_t width, int32_t height);

  // Geometry, appearance and refresh (engine/render/graphic_item_ops.cpp). The setters change
  // the item and its linked children only; Refresh hands the change to the layer.
  void MoveBy(int32_t dx, int32_t dy);
  void MoveTo(int32_t nx, int32_t ny);
  void RotateBy(double degrees);
  void SetAngle(double degrees);
  void RotateAboutPoint(int32_t px, int32_t py, double degrees);
  void ChangeZ(int32_t dz);
  void SetZ(int32_t newZ);
  void BringToFront(int32_t includeHidden);
  void ResizeBy(int32_t dw, int32_t dh);
  void SetSize(int32_t w, int32_t h);
  void Scale(double sx, double sy);
  void Show();
  void Hide();
  void SetAlpha(double value);
  void SetDrawFlags(uint32_t flags);
  void SetClipRect(const int32_t rect[4]);
  void Refresh();
  int32_t GetLeft() const;
  int32_t GetRight() const;
  int32_t GetTop() const;
  int32_t GetBottom() const;
  int32_t* GetTopLeft(int32_t point[2]) const;
  ItemPlacement* GetPlacement(ItemPlacement* buffer) const;
  bool IsOnScreen() const;
  int32_t* ScreenToLayer(int32_t point[2], int32_t sx, int32_t sy) const;

  // Fields, in the record's order.
  int32_t id = 0;
  uint32_t layerHandle = 0;
  int32_t layerIndex = -1;
  int32_t controlId = 0;
  ItemContent* content = nullptr;
  GraphicItem* parent = nullptr;
  ChildLink* children = nullptr;
  uint32_t childCount = 0;
  ScreenLink* screen = nullptr;
  int32_t ownsContent = 0;
  uint32_t kind = 0;
  ItemPlacement placement{};
  int32_t visible = 0;
  double alpha = 1.0;
  int32_t dirty = 0;
  int32_t takesInput = 0;
  uint32_t childCapacity = 0;
  ItemFreeCallback freeCallback = nullptr;

 protected:
  // Whether a link passes its 0x100 check (always when the flag is not set).
  bool LinkPasses(const ChildLink& link) const;
  void FreeContent();
};

// True for the kinds the item factory (engine/render/item_kinds.h) knows.
bool IsKnownItemKind(uint32_t kind);
