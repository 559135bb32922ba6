#include "engine/core/graphic_item.h"

// The item kinds' own classes are made here as they are added; until then every known kind is
// a plain record of that kind, which has no content and draws nothing.
GraphicItem* NewItemOfKind(uint32_t kind) {
  if (!IsKnownItemKind(kind)) return nullptr;
  return new GraphicItem(kind, nullptr);
}
