// What the engine core and its graphic items need of the screen: the item entries of the five
// layers and the focus order of layer 4. The compositor's Screen implements this interface; the
// core owns the instance it gets from NewEngineScreen (or from EngineCore::SetScreen).
// Every operation has a harmless default so that a partial screen (a test double) only
// overrides what it uses.
#pragma once

#include <cstdint>

struct ItemPlacement;
struct ItemContent;

class ScreenLink {
 public:
  virtual ~ScreenLink() = default;

  // Layer entries (layer 0 to 4). AddItem returns the new entry's handle, 0 on failure.
  virtual uint32_t AddItem(int32_t layer, const char* name, int32_t itemId,
                           ItemPlacement* placement, double alpha, int32_t visible,
                           ItemContent* content) {
    return 0;
  }
  virtual void RemoveItem(int32_t layer, uint32_t handle) {}
  virtual int32_t SetItemInput(int32_t layer, uint32_t handle, int32_t flag) { return 0; }
  virtual int32_t ItemIdOfHandle(int32_t layer, uint32_t handle) { return 0; }
  virtual void UpdateItemState(int32_t layer, uint32_t handle, int32_t visible, double alpha) {}
  virtual void UpdateItemGeometry(int32_t layer, uint32_t handle, const ItemPlacement* placement,
                                  int32_t visible, double alpha) {}
  // The highest z of a layer's items (all, or the visible ones), compared unsigned.
  virtual int32_t GetMaxZ(int32_t layer, int32_t includeHidden) { return 0; }
  // A screen point in the coordinates of a layer.
  virtual void ScreenToLayer(int32_t layer, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
    *outX = x;
    *outY = y;
  }
  // The topmost input-taking item at a screen point (layers 4 down to 1), 0 for none.
  virtual int32_t HitTest(int32_t x, int32_t y) const { return 0; }

  // Focus order of layer 4: SetFocus puts the entry on top, RemoveFocus takes it out,
  // GetFocusItem returns the item id of the top entry (0 none).
  virtual void SetFocus(uint32_t handle) {}
  virtual void RemoveFocus(uint32_t handle) {}
  virtual int32_t GetFocusItem() { return 0; }

  // One frame into the target device context (opaque here); negative when nothing was dirty.
  virtual int32_t Render(uint32_t now, void* targetDc) { return -1; }
  // Frees the drawing surfaces and device objects; called right before the screen is deleted.
  virtual void ReleaseGdi() {}
};

// Makes the screen of a new engine core; null while no compositor is linked into the build.
ScreenLink* NewEngineScreen();
