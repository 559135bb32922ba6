#include "engine/render/render_images.h"

#include "engine/resource/resource_manager.h"

namespace {
RenderImageLookup g_lookup = nullptr;
}

ImageRecord* LookupRenderImage(uint32_t imageId) {
  if (imageId == 0) return nullptr;
  if (g_lookup) return g_lookup(imageId);
  return ResourceManager::GetInstance()->GetImage(imageId);
}

void SetRenderImageLookup(RenderImageLookup lookup) { g_lookup = lookup; }
