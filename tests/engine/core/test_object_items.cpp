// The object API's items and view: pictures and canvases made hidden on their layer, and the
// viewport, the logical screen size and scrolling of the compositor.
#include <cstring>
#include <filesystem>
#include <string>

#include "assets/tools/pps_writer.h"
#include "engine/render/item_kinds.h"
#include "engine/render/screen.h"
#include "engine/render/screen_device.h"
#include "engine/render/screen_layer.h"
#include "engine/resource/resource_manager.h"
#include "engine/util/paths.h"
#include "tests/engine/core/core_fixture.h"

using namespace coretest;

namespace {

namespace fs = std::filesystem;
using ObjectItemsTest = CoreTest;

// A 3 x 2 true-colour image of four frames beside the test.
uint32_t RegisterFourFrames(EngineObject* scene) {
  // Builds the image in memory, encodes it to a temporary file and registers that file under index
  // 1, returning the id the caller must check for 0.
  ppswriter::Image image;
  image.width = 3;
  image.height = 2;
  image.layout = ppswriter::Layout::ColourAlpha;
  image.codec = 5;
  for (int i = 0; i < 4; ++i) {
    ppswriter::Frame frame;
    // Each frame holds 3 * 2 * 4 = 24 equal bytes, from 0x40 in the first frame to 0x43 in the
    // last, so the four frames differ.
    frame.pixels.assign(3 * 2 * 4, static_cast<uint8_t>(0x40 + i));
    image.frames.push_back(frame);
  }
  const std::string path = (fs::path(GetModuleFolder()) / "core_items.pps").string();
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value.
  EXPECT_TRUE(ppswriter::WriteFile(path, ppswriter::EncodePps(image)));
  const uint32_t id = scene->RegisterImage(path.c_str(), 1, "core_items", 0xFF00FF, 0);
  // The file is gone before a picture is made from the id, so the sizes checked later can't come
  // from reading it again.
  fs::remove(path);
  return id;
}

TEST_F(ObjectItemsTest, PicturesStartHiddenWithTheFrameSizeForMissingSizes) {
  RecordingObject* scene = Register("scene");
  const uint32_t image = RegisterFourFrames(scene);
  ASSERT_NE(image, 0u);

  // Width 0 and height -1 both count as missing, so the item takes the frame's 3 x 2. The source y
  // of 2 is not subtracted from that height: it stays 2, not 0.
  PictureItem* whole = scene->CreatePicture(3, 10, 20, image, 0, 2, 0, -1, 0, "whole", 0xFF00FF);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->kind, kItemPicture);
  EXPECT_EQ(whole->layerIndex, 3);
  EXPECT_EQ(whole->visible, 0);
  EXPECT_EQ(whole->GetZ(), 1);
  EXPECT_EQ(whole->GetAlpha(), 1.0);
  EXPECT_EQ(whole->GetX(), 10);
  EXPECT_EQ(whole->GetY(), 20);
  EXPECT_EQ(whole->GetWidth(), 3);
  EXPECT_EQ(whole->GetHeight(), 2);
  ASSERT_NE(whole->Record(), nullptr);
  EXPECT_EQ(whole->Record()->imageId, static_cast<int32_t>(image));
  EXPECT_EQ(whole->Record()->sourceY, 2);
  EXPECT_EQ(whole->Record()->width, 3);

  // Sizes above zero are kept, here a 1 x 1 piece starting at source x 1.
  PictureItem* part = scene->CreatePicture(4, 0, 0, image, 1, 0, 1, 1, 0, "part", 0x123456);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetWidth(), 1);
  EXPECT_EQ(part->GetHeight(), 1);
  EXPECT_EQ(part->Record()->sourceX, 1);
  EXPECT_EQ(part->GetBackColour(), 0x123456u);

  // Without an image the sizes stay as given.
  PictureItem* blank = scene->CreatePicture(4, 0, 0, 0, 0, 0, 0, 5, 0, nullptr, 0xFF00FF);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->GetWidth(), 0);
  EXPECT_EQ(blank->GetHeight(), 5);
  // The blank picture counts as well, although its width is 0 and its name is null.
  EXPECT_EQ(m_core.GetItemCount(), 3);
}

TEST_F(ObjectItemsTest, CanvasesAreFilledWithTheBaseColourAndDrawThroughTheSharedRenderer) {
  RecordingObject* scene = Register("scene");
  CanvasItem* canvas = scene->CreateCanvas(2, 5, 6, 8, 4, 0x000000FF, "canvas");
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->kind, kItemCanvas);
  EXPECT_EQ(canvas->layerIndex, 2);
  EXPECT_EQ(canvas->visible, 0);
  EXPECT_EQ(canvas->GetZ(), 1);
  EXPECT_EQ(canvas->GetWidth(), 8);
  EXPECT_EQ(canvas->GetHeight(), 4);
  ASSERT_NE(canvas->Record(), nullptr);
  EXPECT_EQ(canvas->Record()->baseColour, 0x000000FFu);
  EXPECT_EQ(canvas->Record()->renderer, ResourceManager::GetInstance()->GetFontManager());
  // Index 8 * 4 - 1 = 31 is the last pixel, so the fill must have reached the end of the canvas.
  EXPECT_EQ(canvas->GetPixels()[8 * 4 - 1], ColourToPixel(0x000000FF));

  CanvasItem* unnamed = scene->CreateCanvasUnnamed(4, 0, 0, 2, 2, 0xFF00FF);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->layerIndex, 4);
  EXPECT_EQ(unnamed->visible, 0);
}

TEST(ObjectView, ViewportScreenSizeAndScrolling) {
  EngineCore core;
  HeadlessTarget target;
  // The target needs its size before the screen is set up on it. The world is 300 wide but only 60
  // high, the same as the view, so there is room to scroll sideways only.
  target.Allocate(100, 60);
  auto* screen = static_cast<Screen*>(core.GetScreen());
  screen->Init(&target, 100, 60);
  screen->SetWorldSize(300, 60);
  auto* scene = static_cast<EngineObject*>(core.RegisterObject(new EngineObject));

  Viewport view;
  EXPECT_EQ(scene->GetViewport(&view), &view);
  EXPECT_EQ(view.width, 100);
  EXPECT_EQ(view.height, 60);
  EXPECT_EQ(view.worldWidth, 300);
  EXPECT_EQ(scene->GetScreenWidth(), 100);
  EXPECT_EQ(scene->GetScreenHeight(), 60);

  scene->ScrollTo(150, 30);
  // A view 100 wide centred on 150 spans 100 to 200, inside the world's 0 to 300, so nothing is
  // clamped.
  EXPECT_EQ(scene->GetViewport(&view)->centreX, 150);
  // Clamped by the screen so that the view stays inside the background.
  scene->ScrollTo(1000, 30);
  // The expected centre is read from the screen itself, so the object must report the same view as
  // the compositor.
  Viewport direct;
  screen->GetViewport(&direct);
  scene->GetViewport(&view);
  EXPECT_EQ(view.centreX, direct.centreX);
  EXPECT_LT(view.centreX, 1000);
  // Must run here, while the target still exists: it was declared after the core and so is
  // destroyed before it.
  core.Cleanup();
}

TEST_F(ObjectItemsTest, AStandInScreenHasNoView) {
  RecordingObject* scene = Register("scene");
  Viewport view;
  // Filled with junk first, so that the zeros below can only come from GetViewport writing them.
  std::memset(&view, 0x5A, sizeof view);
  scene->GetViewport(&view);
  EXPECT_EQ(view.width, 0);
  EXPECT_EQ(view.centreX, 0);
  EXPECT_EQ(scene->GetScreenWidth(), 0);
  scene->ScrollTo(5, 5);  // nothing to scroll
  // Never registered with a core, so it has nowhere to make items and must answer with null and 0.
  EngineObject loose;
  EXPECT_EQ(loose.CreatePicture(4, 0, 0, 0, 0, 0, 1, 1, 0, "", 0), nullptr);
  EXPECT_EQ(loose.CreateCanvas(4, 0, 0, 1, 1, 0, ""), nullptr);
  EXPECT_EQ(loose.GetScreenHeight(), 0);
}

}  // namespace
