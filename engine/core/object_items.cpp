// The object API's items on the screen and its view of the screen: pictures and canvases made
// hidden on a layer, the viewport, the logical screen size and scrolling.
#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"
#include "engine/core/graphic_item.h"
#include "engine/render/item_kinds.h"
#include "engine/render/render_images.h"
#include "engine/render/screen.h"
#include "engine/render/screen_layer.h"
#include "engine/resource/image_record.h"
#include "engine/resource/resource_manager.h"

namespace {

// The compositor behind a core's screen; null for a screen of another kind (a tool's or a
// test's stand-in), which has no view.
Screen* CompositorOf(EngineCore* core) {
  return core ? dynamic_cast<Screen*>(core->GetScreen()) : nullptr;
}

}  // namespace

Viewport* EngineObject::GetViewport(Viewport* out) const {
  if (!out) return out;
  if (Screen* screen = CompositorOf(m_core)) {
    screen->GetViewport(out);
  } else {
    *out = Viewport{};
  }
  return out;
}

int32_t EngineObject::GetScreenWidth() const {
  Viewport view;
  return GetViewport(&view)->width;
}

int32_t EngineObject::GetScreenHeight() const {
  Viewport view;
  return GetViewport(&view)->height;
}

void EngineObject::ScrollTo(int32_t x, int32_t y) {
  if (Screen* screen = CompositorOf(m_core)) screen->ScrollTo(x, y, 1);
}

PictureItem* EngineObject::CreatePicture(int32_t layer, int32_t x, int32_t y, uint32_t imageId,
                                         int32_t sourceX, int32_t sourceY, int32_t width,
                                         int32_t height, int32_t, const char* name,
                                         uint32_t backColour) {
  if (!m_core) return nullptr;
  if (imageId != 0) {
    // The image's own frame size stands in for a size of 0 or less.
    if (const ImageRecord* image = LookupRenderImage(imageId)) {
      if (width <= 0) width = image->width;
      if (height <= 0) height = image->height;
    }
  }
  GraphicItem* item = m_core->CreateItem(kItemPicture, name, x, y, width, height, 0.0, 1, 0, 1.0);
  if (!item) return nullptr;
  auto* picture = static_cast<PictureItem*>(item);
  picture->SetImage(static_cast<int32_t>(imageId), sourceX, sourceY, width, height, backColour);
  if (m_core->GetScreen()) picture->AddToLayer(m_core->GetScreen(), layer);
  return picture;
}

CanvasItem* EngineObject::CreateCanvas(int32_t layer, int32_t x, int32_t y, int32_t width,
                                       int32_t height, uint32_t baseColour, const char* name) {
  if (!m_core) return nullptr;
  GraphicItem* item = m_core->CreateItem(kItemCanvas, name, x, y, width, height, 0.0, 1, 0, 1.0);
  if (!item) return nullptr;
  auto* canvas = static_cast<CanvasItem*>(item);
  canvas->Create(width, height, 0, baseColour);
  canvas->SetRenderer(ResourceManager::GetInstance()->GetFontManager(), 0);
  if (m_core->GetScreen()) canvas->AddToLayer(m_core->GetScreen(), layer);
  return canvas;
}

CanvasItem* EngineObject::CreateCanvasUnnamed(int32_t layer, int32_t x, int32_t y, int32_t width,
                                              int32_t height, uint32_t baseColour) {
  return CreateCanvas(layer, x, y, width, height, baseColour, "");
}
