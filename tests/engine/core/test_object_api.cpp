// The object API: access, commands through the pending queue, items, and the resource calls.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "assets/tools/pps_writer.h"
#include "engine/core/folder_list.h"
#include "engine/render/item_kinds.h"
#include "engine/resource/resource_manager.h"
#include "engine/util/paths.h"
#include "tests/engine/core/core_fixture.h"

using namespace coretest;

namespace {

using ObjectApiTest = CoreTest;
namespace fs = std::filesystem;

// Every helper has to cope with a missing core or record and answer 0 or null, since an object can
// be called before it is registered.
TEST_F(ObjectApiTest, AnObjectWithoutCoreOrRecordAnswersZero) {
  EngineObject loose;
  EXPECT_EQ(loose.GetControlId(), 0);
  EXPECT_EQ(loose.GetItemId(), 0);
  EXPECT_EQ(loose.SendToParent(5, nullptr), 0);
  EXPECT_EQ(loose.PostMessage(5, nullptr, 0, 0), 0);
  EXPECT_EQ(loose.BeginEvent(), 0);
  EXPECT_EQ(loose.ApplyWait(10, 5, nullptr, 0, 0), 0);
  EXPECT_EQ(loose.GetScreen(), nullptr);
  EngineRoot root;
  EngineMessage message{1, nullptr, 0};
  EXPECT_EQ(root.HandleMessage(&message), 1);  // the base handles everything
}

TEST_F(ObjectApiTest, RegisteredObjectsKnowTheirControlAndItem) {
  RecordingObject* object = Register("obj");
  EXPECT_EQ(object->m_core, &m_core);
  EXPECT_EQ(object->GetControlId(), 1);
  EXPECT_EQ(object->GetItemId(), 0);
  EXPECT_EQ(m_core.FindControl(1)->owner, object);
  // The new item is plain and invisible, and creating it does not bind it: the object's item id
  // comes from its control record, so it is known only after BindControl below.
  GraphicItem* anchor = object->CreateEmptyItem(4, "anchor");
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->kind, kItemPlain);
  EXPECT_EQ(anchor->layerIndex, 4);
  EXPECT_EQ(anchor->visible, 0);
  m_core.BindControl(object->m_record, anchor, 0x90);
  EXPECT_EQ(object->GetItemId(), anchor->id);
  EXPECT_EQ(object->GetScreen(), m_screen);
  // A message to a control with delay 0 is handled during the call. The journal has it at once,
  // without a tick in between.
  EXPECT_EQ(object->PostMessage(40, nullptr, object->GetControlId(), 0), 1);
  ASSERT_EQ(m_journal.messages.size(), 1u);
  EXPECT_EQ(m_journal.messages[0].type, 40);
}

TEST_F(ObjectApiTest, EventCommandsWaitForTheTick) {
  RecordingObject* scene = Register("scene");
  // The id is given out and its record made at once, so the caller can already refer to the Event.
  // Making it the current one is only queued.
  const int32_t e = scene->BeginEvent();
  EXPECT_EQ(e, 1);
  EXPECT_TRUE(m_core.HasEventRecord(e));
  EXPECT_EQ(scene->NextEvent(), 999999);
  EXPECT_EQ(scene->EndEvent(), 999999);
  EXPECT_EQ(scene->RunEvent(e), 999999);
  // The four calls above have only queued commands, so no Event is current yet and the pending
  // count is 4.
  EXPECT_EQ(m_core.GetCurrentEvent(), 0);
  EXPECT_EQ(m_core.GetPendingCount(), 4);
  EXPECT_EQ(m_core.HasWork(), 1);
  EXPECT_EQ(m_core.Tick(), 0);  // commands only: nothing is active afterwards
  EXPECT_EQ(m_core.GetPendingCount(), 0);
  // The chained Event the tick made (id 2) went unused; its id is not given out again.
  EXPECT_EQ(scene->NewEventId(), 3);
  // NewEventId only reserves a number, while NewEvent also creates the record behind it. That is
  // why 3 has none and 4 does.
  EXPECT_FALSE(m_core.HasEventRecord(3));
  EXPECT_EQ(scene->NewEvent(), 4);
  EXPECT_TRUE(m_core.HasEventRecord(4));
}

TEST_F(ObjectApiTest, IntervalsOfZeroOrLessTakeTheStep) {
  RecordingObject* scene = Register("scene");
  // The step is the interval used when a caller gives none that is usable: -5 becomes 30 below,
  // while 100 is kept.
  m_core.SetActionStep(30);
  scene->ApplyDelay(-5, 1, nullptr, 0, 0);
  scene->ApplyDelay(100, 2, nullptr, 0, 0);
  scene->ApplyWait(500, 3, nullptr, 0, 0);
  TickAt(1000);
  const auto& active = m_core.ActiveActions();
  ASSERT_EQ(active.size(), 3u);
  // The actions stand in the order in which they were requested, so the iterator walks through the
  // three calls above one by one.
  auto it = active.begin();
  EXPECT_EQ(it->record.interval, 30u);
  EXPECT_EQ(it->level, 2);
  EXPECT_EQ((++it)->record.interval, 100u);
  ++it;
  EXPECT_EQ(it->record.interval, 30u);
  // For a wait the 500 is the duration. Its interval is the step, so the action is looked at every
  // 30 while it runs.
  EXPECT_EQ(it->record.duration, 500u);
}

TEST(FolderList, PlainFilesOnly) {
  const fs::path folder = fs::path(GetModuleFolder()) / "core_folder_list";
  fs::remove_all(folder);
  // A folder whose name looks like a file shows that entries are chosen by what they are, not by
  // their extension.
  fs::create_directories(folder / "sub.pps");
  for (const char* name : {"a.pps", "b.txt"}) std::ofstream(folder / name) << "x";
  std::vector<std::string> names;
  ASSERT_TRUE(ListFolderFiles(folder.string().c_str(), &names));
  // The file system lists entries in no fixed order, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.pps", "b.txt"}));
  // The list still holds the two names from the first call. A failed listing must empty it, or a
  // caller could take the old names for the result.
  EXPECT_FALSE(ListFolderFiles((folder / "missing").string().c_str(), &names));
  EXPECT_TRUE(names.empty());
  fs::remove_all(folder);
}

TEST_F(ObjectApiTest, ImageFolderRegistersPpsFilesByStem) {
  RecordingObject* scene = Register("scene");
  const std::string module = GetModuleFolder();
  const fs::path folder = fs::path(module) / "core_images";
  fs::remove_all(folder);
  fs::create_directories(folder / "nested.pps");
  // Two names must be registered: the extension is matched in any case, so CARD.PPS counts. The
  // png has another extension, and xpps has no dot before its last letters.
  for (const char* name : {"table.pps", "CARD.PPS", "photo.png", "xpps"}) {
    std::ofstream(folder / name) << "x";
  }
  ResourceManager* resources = ResourceManager::GetInstance();
  // A recognisable value is set first, to show that registering a folder leaves the base folder as
  // it was.
  resources->SetBaseFolder("kept-base");
  scene->RegisterImageFolder("core_images", 0);  // registered only: loaded on first use
  EXPECT_NE(resources->FindImageId("table"), 0u);
  EXPECT_NE(resources->FindImageId("CARD"), 0u);
  EXPECT_EQ(resources->FindImageId("photo"), 0u);
  EXPECT_EQ(resources->FindImageId("xpps"), 0u);
  EXPECT_EQ(resources->FindImageId("nested"), 0u);
  EXPECT_STREQ(resources->GetBaseFolder(), "kept-base");

  scene->SetResourceDir("skins\\Common");
  // The folder is taken relative to the program's own folder, and a closing backslash is added so
  // that file names can be appended directly.
  EXPECT_EQ(std::string(resources->GetBaseFolder()), module + "skins\\Common\\");
  fs::remove_all(folder);
}

TEST_F(ObjectApiTest, FramesOfUnknownImagesAreAllZero) {
  RecordingObject* scene = Register("scene");
  ImageFrame frame;
  // The frame is filled with 0x5A beforehand. Zeros afterwards prove that the call cleared it, and
  // did not just leave it alone because the image is unknown.
  std::memset(&frame, 0x5A, sizeof frame);
  EXPECT_EQ(scene->GetImageFrame(&frame, 4242, 5), &frame);
  EXPECT_EQ(frame.imageId, 0u);
  EXPECT_EQ(frame.width, 0);
  EXPECT_EQ(frame.pixels, nullptr);
  std::memset(&frame, 0x5A, sizeof frame);
  scene->GetImageFrameByName(&frame, "nothing", 0);
  EXPECT_EQ(frame.height, 0);
  MemArray* array = scene->NewMemArray(1);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->count, 0);
  // The argument is the step by which the array grows, not a first size: the count is still 0. The
  // caller gives the array back through the resource manager.
  EXPECT_EQ(array->growStep, 1);
  ResourceManager::GetInstance()->FreeMemRes(array);
}

// A true-colour image file of 2 x 1 pixels per frame beside the test (pixels blue, green, red,
// alpha): the first is the COLORREF 0x00112233 (red 0x33), the second another colour.
std::string WriteImage(const std::string& name, int frames) {
  ppswriter::Image image;
  image.width = 2;
  image.height = 1;
  image.layout = ppswriter::Layout::ColourAlpha;
  image.codec = 5;
  for (int i = 0; i < frames; ++i) {
    ppswriter::Frame frame;
    // Every frame gets the same two pixels, so tests can tell frames apart only by their index.
    // The second pixel has alpha 0, which makes it visible when applying a key turns it opaque.
    frame.pixels = {0x11, 0x22, 0x33, 0xFF, 0x01, 0x02, 0x03, 0x00};
    image.frames.push_back(frame);
  }
  const std::string path = (fs::path(GetModuleFolder()) / name).string();
  EXPECT_TRUE(ppswriter::WriteFile(path, ppswriter::EncodePps(image)));
  return path;
}

TEST_F(ObjectApiTest, RegisterImageAppliesOnlyARealColourKey) {
  RecordingObject* scene = Register("scene");
  ResourceManager* resources = ResourceManager::GetInstance();
  const std::string path = WriteImage("core_keyed.pps", 1);
  // Loaded without any key, this is the reference for the next image, which must match it in
  // flags, key and every pixel byte.
  const uint32_t plain = resources->RegisterFile(path.c_str(), "core_plain", ".imge", 1, 0);
  // 0xFF00FF stands for no key. Applied as a real one, it would set the transparent flag and
  // rewrite the alpha bytes.
  const uint32_t unkeyed = scene->RegisterImage(path.c_str(), 1, "core_unkeyed", 0xFF00FF, 0);
  const uint32_t keyed = scene->RegisterImage(path.c_str(), 1, "core_keyedimg", 0x00112233, 0);
  ASSERT_NE(plain, 0u);
  ASSERT_NE(unkeyed, 0u);
  ASSERT_NE(keyed, 0u);
  const ImageRecord* loaded = resources->GetImage(plain);
  const ImageRecord* same = resources->GetImage(unkeyed);
  EXPECT_EQ(same->flags, loaded->flags);
  EXPECT_EQ(same->colourKey, loaded->colourKey);
  ASSERT_EQ(same->pixelBytes, loaded->pixelBytes);
  EXPECT_EQ(std::memcmp(same->pixels, loaded->pixels, loaded->pixelBytes), 0);
  const ImageRecord* key = resources->GetImage(keyed);
  EXPECT_TRUE(key->flags & kImageTransparent);
  EXPECT_EQ(key->colourKey, 0x00112233u);
  // Each pixel takes four bytes with alpha last, so bytes 3 and 7 are the alpha of the first and
  // second pixel.
  EXPECT_EQ(key->pixels[3], 0);  // the key colour
  EXPECT_NE(key->pixels[7], 0);  // another colour is opaque
  // EnsureImage registers a name once.
  EXPECT_EQ(scene->EnsureImage(path.c_str(), "core_plain", 0, 0), plain);
  fs::remove(path);
}

TEST_F(ObjectApiTest, AnimationWithAHoldIdWaitsOnItsFirstFrame) {
  RecordingObject* scene = Register("scene");
  m_core.SetActionStep(30);
  const std::string path = WriteImage("core_anim.pps", 3);
  const uint32_t image = scene->RegisterImage(path.c_str(), 1, "core_anim", 0xFF00FF, 0);
  ASSERT_NE(image, 0u);
  EXPECT_EQ(scene->CreateAnimation(4, 10, 10, 4242, 0, 0, 0, "none"), nullptr);

  // The hold id 9 makes this animation start suspended. The second has no hold id and plays once,
  // so the two can be compared over the same ticks.
  GraphicItem* held = scene->CreateAnimation(4, 10, 10, image, 0, 0, 9, "held");
  GraphicItem* once = scene->CreateAnimation(4, 20, 20, image, 0, 1, 0, "once");
  ASSERT_NE(held, nullptr);
  ASSERT_NE(once, nullptr);
  EXPECT_EQ(held->kind, kItemAnimation);
  EXPECT_EQ(held->visible, 0);
  EXPECT_EQ(held->GetWidth(), 2);
  EXPECT_EQ(held->GetHeight(), 1);
  // Playing to its end deletes the second item, so its pointer must not be used later. The ids are
  // saved for the lookups.
  const int32_t heldId = held->id, onceId = once->id;
  static_cast<AnimationItem*>(held)->Play();
  static_cast<AnimationItem*>(once)->Play();
  TickAt(1000);
  ASSERT_EQ(m_core.ActiveActions().size(), 2u);
  const TimedAction& action = m_core.ActiveActions().front();
  EXPECT_EQ(action.level, 6);
  EXPECT_EQ(action.record.interval, 30u);
  EXPECT_EQ(action.suspended, 1);
  const int32_t heldApply = action.applyId;
  auto frameOf = [](GraphicItem* item) {
    return static_cast<AnimationItem*>(item)->Player()->frameIndex;
  };

  // Twenty ticks, from 1030 to 1600, are far more than three frames need. The held animation is
  // still on frame 0 after all of them.
  for (uint32_t t = 1030; t <= 1600; t += 30) TickAt(t);
  EXPECT_EQ(frameOf(held), 0);
  // The other one played its three frames of the step once and took its item along.
  EXPECT_EQ(m_core.FindItem(onceId), nullptr);
  // Cancelling level 3 and below leaves the animation alone.
  m_core.StopItemApplies(heldId, 3, 0);
  // The result 1 shows that the action still exists: its level 6 lies above the 3 that was
  // cancelled.
  EXPECT_EQ(m_core.ResumeApply(heldApply), 1);
  int32_t highest = 0;
  for (uint32_t t = 1630; t <= 1690; t += 30) {
    TickAt(t);
    // The highest frame seen is kept, because an animation that starts over may be back on frame 0
    // at the last tick.
    highest = std::max(highest, frameOf(held));
  }
  EXPECT_GT(highest, 0);
  EXPECT_NE(m_core.FindItem(heldId), nullptr);
  fs::remove(path);
}

TEST(ColourKey, TrueColourPixelsOfTheKeyBecomeTransparent) {
  // Pixels blue, green, red, alpha: the key 0x00112233 is red 0x33, green 0x22, blue 0x11.
  uint8_t pixels[] = {0x11, 0x22, 0x33, 0xFF, 0x01, 0x02, 0x03, 0x00, 0x11, 0x22, 0x33, 0x80};
  ImageRecord image{};
  image.width = 3;
  image.height = 1;
  image.frameCount = 1;
  image.pixels = pixels;
  image.pixelBytes = sizeof pixels;
  // In the compared form the first pixel is 0x11 * 65536 + 0x22 * 256 + 0x33 = 0x112233. This key
  // has red and blue swapped, so it matches no pixel, yet the key and the flags are still stored.
  ApplyImageColourKey(&image, 0x00332211u);
  // The key is compared in its blue * 65536 + green * 256 + red form.
  EXPECT_EQ(image.colourKey, 0x00332211u);
  EXPECT_EQ(image.flags, kImageTransparent | kImageAlpha);
  uint8_t none[] = {0x11, 0x22, 0x33, 0xFF, 0x01, 0x02, 0x03, 0x00};
  image.pixels = none;
  image.pixelBytes = sizeof none;
  ApplyImageColourKey(&image, 0x00112233u);
  EXPECT_EQ(none[3], 0);    // 11 22 33 is 0x112233 in that form
  EXPECT_EQ(none[7], 255);  // alpha 0 of another colour becomes opaque
  // The first array kept its opaque pixel, since the swapped key did not match it and the second
  // call worked on the other array.
  EXPECT_EQ(pixels[3], 0xFF);
}

TEST(ColourKey, IndexedImagesKeyTheNearestEntry) {
  uint8_t palette[3 * 3] = {0, 0, 0, 255, 0, 255, 10, 200, 10};  // red, green, blue entries
  // Four pixels as index and alpha pairs: two use the magenta entry 1, with alpha 200 and 0, and
  // one each uses entries 2 and 0.
  uint8_t pairs[] = {1, 200, 2, 0, 1, 0, 0, 0};                  // index, alpha
  ImageRecord image{};
  image.flags = kImageOwnPalette | kImageAlpha;
  image.palette = palette;
  image.paletteCount = 3;
  image.pixels = pairs;
  image.pixelBytes = sizeof pairs;
  ApplyImageColourKey(&image, 0x00FE00FEu);  // nearest to entry 1 (magenta)
  // For an indexed image the stored key is the number of the palette entry, not a colour. The key
  // has red and blue 254, just 1 away from entry 1 in each.
  EXPECT_EQ(image.colourKey, 1u);
  EXPECT_TRUE(image.flags & kImageTransparent);
  // The old alpha is overwritten either way: pixels of entry 1 go to 0, from 200 as well as from
  // 0, and the others go from 0 to 255.
  EXPECT_EQ(pairs[1], 0);
  EXPECT_EQ(pairs[3], 255);
  EXPECT_EQ(pairs[5], 0);
  EXPECT_EQ(pairs[7], 255);
}

}  // namespace
