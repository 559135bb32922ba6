// One of the five planes of the screen: the items placed on it, culling against the view, the
// z-ordered drawable entries, the changed areas since the last frame, hit tests and (on layer 4)
// the focus stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "engine/core/graphic_item.h"
#include "engine/render/render_geometry.h"

struct LayerEntry {
  uint32_t handle = 0;
  int32_t itemId = 0;
  ItemPlacement placement{};      // geometry as last culled (the old box on a change)
  ItemPlacement* live = nullptr;  // the item's own block
  int32_t visible = 0;
  int32_t inView = 0;
  double alpha = 1.0;
  ItemContent* content = nullptr;
};

// The view of the screen (copied out whole by Screen::GetViewport).
struct Viewport {
  int32_t halfWidth;
  int32_t halfHeight;
  int32_t width;
  int32_t height;
  int32_t centreX;
  int32_t centreY;
  int32_t worldWidth;
  int32_t worldHeight;
};

class ScreenLayer {
 public:
  void SetViewport(const Viewport& view);
  void MoveView(const Viewport& view);
  void SetBounds(const RectI& bounds) { m_bounds = bounds; }
  const RectI& GetBounds() const { return m_bounds; }

  uint32_t AddItem(int32_t itemId, ItemPlacement* placement, double alpha, int32_t visible,
                   ItemContent* content);
  void UpdateGeometry(uint32_t handle, int32_t visible, double alpha,
                      const ItemPlacement* placement);
  void UpdateState(uint32_t handle, int32_t visible, double alpha);
  void RemoveItem(uint32_t handle);
  int32_t SetInput(uint32_t handle, int32_t flag);

  void SetFocus(uint32_t handle);
  void RemoveFocus(uint32_t handle);
  int32_t GetFocusItem() const;
  uint32_t GetFocusHandle() const { return m_focusHandle; }
  uint32_t GetFocusThreshold() const { return m_focusThreshold; }
  const std::vector<uint32_t>& FocusStack() const { return m_focusStack; }

  int32_t GetMaxZ(int32_t includeHidden) const;
  int32_t HitTest(int32_t x, int32_t y) const;
  const LayerEntry* FindEntry(uint32_t handle) const;
  int32_t ItemIdOfHandle(uint32_t handle) const;

  void ScreenToLayer(int32_t x, int32_t y, int32_t* ox, int32_t* oy) const;
  void LayerToScreen(int32_t x, int32_t y, int32_t* ox, int32_t* oy) const;

  // For the screen's frame.
  bool HasDirty() const { return !m_dirty.empty(); }
  void AddDirty(const ItemPlacement& placement) { m_dirty.push_back(placement); }
  void ClearDirty() { m_dirty.clear(); }
  void MergeDirty(std::vector<RectI>* list);
  void SelectDirty(const std::vector<RectI>& list);
  void SelectAll();
  void ClearDrawList() { m_drawList.clear(); }
  const std::vector<LayerEntry>& DrawList() const { return m_drawList; }

  // The dirty rectangle of a record (the radius is stored when it was not positive).
  RectI DirtyRectOf(ItemPlacement* placement) const;
  // Culls a placement against the view, writing its screen position; true when in view.
  bool Cull(ItemPlacement* placement) const;

  // Inspection (tools and tests).
  const std::list<LayerEntry>& ZList() const { return m_zList; }
  size_t DirtyCount() const { return m_dirty.size(); }
  size_t ItemCount() const { return m_items.size(); }

 private:
  void Recull();
  void InsertZ(const LayerEntry& entry);
  void RemoveZ(uint32_t handle);
  bool HitPixel(int32_t x, int32_t y, const LayerEntry& entry) const;
  static void SetMarks(ItemPlacement* p, bool inView);

  std::vector<LayerEntry> m_drawList;
  int32_t m_halfWidth = 0, m_halfHeight = 0, m_centreX = 0, m_centreY = 0;
  int32_t m_width = 0, m_height = 0, m_viewRadius = 0;
  RectI m_bounds{0, 0, 0, 0};
  uint32_t m_handleCounter = 1;
  uint32_t m_focusHandle = 0;
  uint32_t m_focusThreshold = 0;
  std::map<uint32_t, LayerEntry> m_items;
  std::list<LayerEntry> m_zList;
  std::vector<ItemPlacement> m_dirty;
  std::map<uint32_t, int32_t> m_input;
  std::vector<uint32_t> m_focusStack;
};
