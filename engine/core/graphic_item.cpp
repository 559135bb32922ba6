#include "engine/core/graphic_item.h"

#include <cmath>
#include <cstring>

#include "engine/render/screen_link.h"

GraphicItem::GraphicItem(uint32_t itemKind, ItemFreeCallback callback)
    : kind(itemKind), freeCallback(callback) {}

GraphicItem::~GraphicItem() = default;

int32_t GraphicItem::RadiusOf(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  const double hw = static_cast<double>((int64_t{width} + 1) / 2);
  const double hh = static_cast<double>((int64_t{height} + 1) / 2);
  return static_cast<int32_t>(std::sqrt(hw * hw + hh * hh) + 0.5);
}

void GraphicItem::Init(const char* /*name*/, int32_t x, int32_t y, int32_t width, int32_t height,
                       double angle, int32_t z, int32_t isVisible, double itemAlpha) {
  placement = ItemPlacement{};
  placement.x = x;
  placement.y = y;
  placement.width = width;
  placement.height = height;
  placement.angle = angle;
  placement.z = z;
  placement.radius = RadiusOf(width, height);
  visible = isVisible;
  alpha = itemAlpha;
  content = nullptr;
}

uint32_t GraphicItem::AddToLayer(ScreenLink* target, int32_t index) {
  if (kind != kItemPlain && ownsContent == 0) return 0;
  if (!target) return 0;
  screen = target;
  const uint32_t handle = target->AddItem(index, "", id, &placement, alpha, visible, content);
  layerHandle = handle;
  if (handle != 0) layerIndex = index;
  return handle;
}

void GraphicItem::RemoveFromLayer() {
  if (layerIndex != -1 && screen) screen->RemoveItem(layerIndex, layerHandle);
  layerIndex = -1;
}

bool GraphicItem::LinkPasses(const ChildLink& link) const {
  if (!(link.flags & kChildLinkCheck)) return true;
  if (!screen || layerIndex == -1) return false;
  return screen->ItemIdOfHandle(layerIndex, link.childHandle) == link.childId;
}

uint32_t GraphicItem::AttachChild(GraphicItem* child, uint32_t flags) {
  // An item is never its own child, nor the child of one of its descendants: its release and
  // every propagation would go round in circles.
  if (!child) return 0;
  for (const GraphicItem* up = this; up; up = up->parent) {
    if (up == child) return 0;
  }
  if ((flags & kChildLinkCheck) &&
      !(screen && layerIndex != -1 &&
        screen->ItemIdOfHandle(layerIndex, child->layerHandle) == child->id)) {
    return 0;
  }
  if (child->parent) child->parent->DetachChild(child->id);
  child->parent = this;
  if (childCount >= childCapacity) {
    const uint32_t capacity = childCapacity + 10;
    ChildLink* table = new ChildLink[capacity]();
    if (childCount) std::memcpy(table, children, sizeof(ChildLink) * childCount);
    delete[] children;
    children = table;
    childCapacity = capacity;
  }
  children[childCount++] = ChildLink{child->id, child->layerHandle, flags, child};
  return childCount;
}

uint32_t GraphicItem::DetachChild(int32_t childId) {
  if (childCount == 0) return 0;
  for (uint32_t i = 0; i < childCount; ++i) {
    if (children[i].childId != childId) continue;
    if (children[i].child && children[i].child->parent == this) children[i].child->parent = nullptr;
    for (uint32_t j = i + 1; j < childCount; ++j) children[j - 1] = children[j];
    --childCount;
    children[childCount] = ChildLink{};
    return childCount;
  }
  return 0;
}

GraphicItem* GraphicItem::GetChild(uint32_t index) const {
  return index < childCount ? children[index].child : nullptr;
}

uint32_t GraphicItem::SetChildFlags(int32_t childId, uint32_t bits) {
  for (uint32_t i = 0; i < childCount; ++i) {
    if (children[i].childId == childId) return children[i].flags |= bits;
  }
  return 0;
}

uint32_t GraphicItem::ClearChildFlags(int32_t childId, uint32_t bits) {
  for (uint32_t i = 0; i < childCount; ++i) {
    if (children[i].childId == childId) return children[i].flags &= ~bits;
  }
  return 0;
}

int32_t GraphicItem::SetInputFlag(int32_t flag) {
  takesInput = flag;
  int32_t result = 0;
  if (screen && layerIndex != -1) result = screen->SetItemInput(layerIndex, layerHandle, flag);
  for (uint32_t i = 0; i < childCount; ++i) {
    const ChildLink link = children[i];
    if (!(link.flags & kChildLinkInput) || !link.child || !LinkPasses(link)) continue;
    link.child->SetInputFlag(flag);
  }
  return result;
}

void GraphicItem::FreeContent() {
  if (!content) return;
  if (freeCallback) freeCallback(content->record, content->recordSize);
  delete content;
  content = nullptr;
}

void GraphicItem::Release() {
  for (uint32_t i = 0; i < childCount; ++i) {
    if (children[i].child && children[i].child->parent == this) children[i].child->parent = nullptr;
  }
  delete[] children;
  children = nullptr;
  childCount = 0;
  childCapacity = 0;
  if (parent) parent->DetachChild(id);
  parent = nullptr;
  if (ownsContent) FreeContent();
  ownsContent = 0;
  RemoveFromLayer();
}

bool IsKnownItemKind(uint32_t kind) {
  switch (kind) {
    case kItemPlain:
    case kItemPicture:
    case kItemAnimation:
    case kItemPointSet:
    case kItemRecordList:
    case kItemMirror:
    case kItemCanvas:
    case kItemParticles:
      return true;
    default:
      return false;
  }
}
