// The function library on a headless engine: programs that create and work items and read their
// state back, pictures and canvases with real pixels, bindings (cycles refused), the resource
// functions (paths held inside the program's folder) and the core functions.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "assets/tools/pps_writer.h"
#include "engine/core/engine_core.h"
#include "engine/render/item_kinds.h"
#include "engine/resource/resource_manager.h"
#include "engine/sound/sound_player.h"
#include "engine/util/paths.h"
#include "tests/engine/resource/res_test_util.h"
#include "tests/engine/script/script_fixture.h"
#include "tests/engine/sound/sound_test_util.h"

namespace {

using scripttest::ProgramRow;
using scripttest::RowName;
using scripttest::ScriptTest;
using Row = ProgramRow;

// Each program leaves the item state it read back.
const Row kItemPrograms[] = {
    {"a new canvas", "c = 创建平面(20, 10); 读取实体(c, 坐标, 宽度, 高度, 显示, 类型, 图层); 记录();",
     "-100000,-100000,20,10,FALSE,4096,1"},
    {"move and show", "c = 创建平面(20, 10); 操作实体(c, 坐标, 10, 20, 显示);"
                      " 读取实体(c, 坐标, 显示, 左边, 右边, 上边, 下边); 记录();",
     "10,20,TRUE,0,20,15,25"},
    {"move by", "c = 创建平面(4, 4); 操作实体(c, 坐标, 10, 20, 位移, 5, -5); 读取实体(c, 坐标); 记录();",
     "15,15"},
    {"hide", "c = 创建平面(4, 4); 操作实体(c, 显示, 隐藏); 读取实体(c, 显示); 记录();", "FALSE"},
    {"alpha, z and angle",
     "c = 创建平面(4, 4); 操作实体(c, 半透明, 0.5, 图层, 7, 图层升降, 2, 角度, 30, 旋转, 15);"
     " 读取实体(c, 半透明, 图层, 角度); 记录();",
     "0.500000,9,45.000000"},
    {"turn about a point",
     "c = 创建平面(4, 4); 操作实体(c, 坐标, 10, 0, 绕点旋转, 0, 0, 90); 读取实体(c, 坐标, 角度); 记录();",
     "0,-10,90.000000"},
    {"size", "c = 创建平面(4, 4); 操作实体(c, 宽高, 40, 30, 放缩, 2, -4); 读取实体(c, 宽度, 高度); 记录();",
     "42,26"},
    {"numbers held in range",
     "c = 创建平面(4, 4); 操作实体(c, 坐标, 2147483647, -2147483648, 半透明, 5, 宽高, 99999999, -99999999);"
     " 读取实体(c, 坐标, 半透明, 宽度, 高度); 记录();",
     "16777216,-16777216,1.000000,65536,-65536"},
    {"moves past the range stop at its end",
     "c = 创建平面(4, 4); 操作实体(c, 坐标, 16777000, 0, 位移, 2147483647, 0, 图层, 16777216,"
     " 图层升降, 2147483647); 读取实体(c, 坐标, 图层); 记录();",
     "16777216,0,16777216"},
    {"parent and child",
     "a = 创建平面(10, 10); b = 创建平面(5, 5); 绑定实体(a, b); p = 读取实体(b, 老爸);"
     " k = 读取实体(a, 儿子, 0); x = p == a; y = k == b; z = 读取实体(a, 老爸); 记录(x, y, z);",
     "TRUE,TRUE,0"},
    {"a bound child follows", "a = 创建平面(10, 10); b = 创建平面(5, 5); 绑定实体(a, b);"
                              " 操作实体(a, 位移, 5, 6); 读取实体(b, 坐标); 记录();",
     "-99995,-99994"},
    {"unbinding", "a = 创建平面(10, 10); b = 创建平面(5, 5); 绑定实体(a, b); 解除绑定(a, b);"
                  " 操作实体(a, 位移, 5, 6); 读取实体(b, 坐标, 老爸); 记录();",
     "-100000,-100000,0"},
    {"screen size", "获取当前屏幕大小(); 记录类型();", "320:10,240:10"},
};

// 读取实体 leaves the values it read as the pending ones, and the bare 记录() after it records them.
// Coordinates name an item's centre: a 20 x 10 canvas at (10, 20) has its left and right edges at
// 0 and 20, and its top and bottom at 15 and 25.
class ItemPrograms : public ScriptTest, public ::testing::WithParamInterface<Row> {};

TEST_P(ItemPrograms, LeaveTheItemState) {
  const Row& row = GetParam();
  EXPECT_EQ(Run(row.body), kScriptEnd) << row.name;
  EXPECT_EQ(Records(), row.expected) << row.name;
  // The streamed text is evaluated only when the check fails, that is when reports holds
  // something, so front() is not reached on an empty vector.
  EXPECT_TRUE(scripts->reports.empty()) << row.name << ": " << scripts->reports.front();
}

INSTANTIATE_TEST_SUITE_P(Library, ItemPrograms, ::testing::ValuesIn(kItemPrograms),
                         [](const auto& info) { return RowName(info); });

// Builds the coloured report of a library call that failed. The ending tells missing arguments
// (参数不足!), arguments of the wrong kind (失败,参数不合法!) and a call that was understood but could not be
// done (失败!) apart.
std::string ArgumentMessage(const std::string& script, const char* function, const char* ending) {
  return "<color=255>脚本<rgb=0,0,255;>" + script + "<rgb=255,255,255>调用函数<rgb=0,255,0>" +
         function + "<rgb=255,255,255>" + ending;
}

// Limits on a side are separate from the pixel budget: 4097 x 4 is only 16388 pixels and is still
// refused, while the budget test below creates a canvas 4096 wide. Binding is refused both for an
// item to itself and for a pair bound the other way round.
TEST_F(ScriptTest, EntityCallsReportTheirArgumentErrors) {
  struct Case {
    const char* body;
    const char* function;
    const char* ending;
  } cases[] = {
      {"c = 创建平面(4, 4); 操作实体(c, 坐标, 10);", "操作实体", "参数不足!"},
      {"c = 创建平面(4, 4); 操作实体(c, 跳舞);", "操作实体", "失败,参数不合法!"},
      {"c = 创建平面(4, 4); 操作实体(c, 角度, \"nan\");", "操作实体", "失败,参数不合法!"},
      {"操作实体(12345, 显示);", "操作实体", "失败!"},
      {"c = 创建平面(4, 4); 读取实体(c, 体重);", "读取实体", "失败,参数不合法!"},
      {"c = 创建平面(4, 4); 读取实体(c, 儿子);", "读取实体", "参数不足!"},
      {"c = 创建平面(4, 4); 读取实体(c, 儿子, 0);", "读取实体", "失败!"},
      {"a = 创建平面(4, 4); 绑定实体(a, a);", "绑定实体", "失败!"},
      {"a = 创建平面(4, 4); b = 创建平面(4, 4); 绑定实体(a, b); 绑定实体(b, a);", "绑定实体", "失败!"},
      {"a = 创建平面(4, 4); b = 创建平面(4, 4); 绑定实体(a, b, 跳舞);", "绑定实体", "失败,参数不合法!"},
      {"解除绑定(0, 5);", "解除绑定", "失败!"},
      {"创建平面(4);", "创建平面", "参数不足!"},
      {"创建平面(0, 4);", "创建平面", "失败!"},
      {"创建平面(4097, 4);", "创建平面", "失败!"},
      {"c = 创建平面(4, 4); 操作平面(c, 宽高, 4, 5000);", "操作平面", "失败!"},
      {"创建图片(nosuchimage);", "创建图片", "失败!"},
      {"c = 创建平面(4, 4); 操作图片(c, 切帧);", "操作图片", "失败!"},
      {"c = 创建平面(4, 4); 操作平面(c, 文身);", "操作平面", "失败,参数不合法!"},
      {"c = 创建平面(4, 4); 操作平面(c, 宽高, 5);", "操作平面", "参数不足!"},
      {"设置资源目录(\"..\\\\up\");", "设置资源目录", "失败,参数不合法!"},
      {"动态加载(\"c:\\\\windows\\\\x.pps\");", "动态加载", "失败,参数不合法!"},
      {"动态加载(\"nosuchfile.pps\");", "动态加载", "失败!"},
  };
  // Every case needs a script name of its own, because a loaded name keeps its first script and a
  // second case under "t" would run the first body again. The name also appears in the expected
  // report.
  int serial = 0;
  for (const Case& c : cases) {
    // All cases run on one engine, so the earlier reports are dropped to let each case check for
    // exactly one.
    scripts->reports.clear();
    const std::string name = "t" + std::to_string(serial++);
    EXPECT_EQ(Run(c.body, name), kScriptError) << c.body;
    ASSERT_EQ(scripts->reports.size(), 1u) << c.body;
    EXPECT_EQ(scripts->reports[0], ArgumentMessage(name, c.function, c.ending)) << c.body;
  }
}

// A canvas outlives the script that made it. The first script has ended, yet its 16777216 pixels
// still count, so even a 1 x 1 canvas is refused.
TEST_F(ScriptTest, TheCanvasesOfScriptsShareOneBudgetOfPixels) {
  // 4096 x 4096 pixels is the whole budget; a canvas that is deleted gives its room back.
  ASSERT_EQ(Run("c = 创建平面(4096, 4096); 记录(c);"), kScriptEnd);
  EXPECT_EQ(Run("d = 创建平面(1, 1);", "more"), kScriptError);
  EXPECT_EQ(Run("c = 创建平面(2, 2);", "full"), kScriptError);
  // Loading and starting are separate here because Run passes no arguments. Records() holds just
  // the id of the big canvas at this point, and 传入 c takes it over. Once that canvas is deleted,
  // 100 x 100 = 10000 pixels fit again.
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text(scripttest::Script(
                "free", "传入 c; 操作实体(c, 删除); d = 创建平面(100, 100); 记录(d);"))),
            1);
  EXPECT_EQ(scripts->StartScript("free", Records()), kScriptEnd);
  EXPECT_EQ(scripts->records.size(), 2u);
  EXPECT_EQ(scripts->reports.size(), 2u);
}

TEST_F(ScriptTest, DeletingAnItemEndsItsOperations) {
  // 坐标 has only one number here, which would normally be reported as 参数不足. The clean end shows
  // that the words after 删除 are not looked at. The variable c still holds the old id, so it can be
  // recorded and looked up.
  ASSERT_EQ(Run("c = 创建平面(4, 4); 操作实体(c, 删除, 坐标, 1); 记录(c);"), kScriptEnd);
  const int32_t id = std::stoi(Records());
  EXPECT_EQ(m_scene.FindItem(id), nullptr);
  EXPECT_EQ(m_scene.GetCore()->GetItemCount(), 0);
}

// Naming words replaces the default link flags and does not add to them. Both bits of 0xc are
// already part of 0x1802e, so adding would have left the default value unchanged. Children are
// kept in the order they were bound.
TEST_F(ScriptTest, BindingWordsChooseTheLinkFlags) {
  ASSERT_EQ(Run("a = 创建平面(4, 4); b = 创建平面(4, 4); c = 创建平面(4, 4); 绑定实体(a, b);"
                " 绑定实体(a, c, 显示, 半透明); 记录(a);"),
            kScriptEnd);
  GraphicItem* a = m_scene.FindItem(std::stoi(Records()));
  ASSERT_NE(a, nullptr);
  // The count is asserted because the next two lines index the children.
  ASSERT_EQ(a->childCount, 2u);
  EXPECT_EQ(a->children[0].flags, 0x1802eu);
  EXPECT_EQ(a->children[1].flags, 0xcu);
}

class ImageTest : public ScriptTest {
 protected:
  // The base SetUp comes first so that the engine and its scripts exist. Pixels are written as
  // blue, green, red, alpha: with blue at 0 a pixel is {0, 0, 255, 255}, which is red, and with
  // 255 it is {255, 0, 0, 255}, which is blue.
  void SetUp() override {
    ScriptTest::SetUp();
    // Two frames of 4 x 4: red, then blue.
    ppswriter::Image image;
    image.width = 4;
    image.height = 4;
    for (uint8_t blue : {uint8_t(0), uint8_t(255)}) {
      ppswriter::Frame frame;
      for (int i = 0; i < 16; ++i) {
        frame.pixels.insert(frame.pixels.end(), {blue, 0, uint8_t(255 - blue), 255});
      }
      image.frames.push_back(frame);
    }
    ASSERT_TRUE(ppswriter::WriteFile(m_dir.Path("dot.pps"), ppswriter::EncodePps(image)));
    const std::string root = m_dir.Root();
    // 设置资源目录 accepts only paths inside the program's folder, so scripts get the last part of the
    // root and not the whole path. If there were no '/', rfind's npos plus 1 would wrap to 0 and
    // the whole string would be kept.
    m_folder = root.substr(root.rfind('/') + 1);
  }
  // The resource manager is a single shared instance, so a base folder set by a script outlasts
  // the fixture. Without the reset, later tests in the same process would look for their files in
  // this test's folder.
  void TearDown() override {
    ResourceManager::GetInstance()->SetBaseFolder(GetModuleFolder());
    ScriptTest::TearDown();
  }
  TempDir m_dir;
  std::string m_folder;  // the temporary folder's name inside the program's folder
};

TEST_F(ImageTest, PicturesComeFromLoadedImagesAndStepTheirFrames) {
  const std::string body = "设置资源目录(\"" + m_folder + "\"); 动态加载(\"dot.pps\");"
                           " p = 创建图片(dot, 1); 读取实体(p, 类型, 宽度, 高度); 记录();"
                           " 操作图片(p, 切帧); 记录(p);";
  // The guard on reports matters when the run ends in an unexpected state without reporting
  // anything, since indexing the empty vector would then hide the real failure.
  ASSERT_EQ(Run(body), kScriptEnd) << (scripts->reports.empty() ? "" : scripts->reports[0]);
  ASSERT_EQ(scripts->records.size(), 2u);
  EXPECT_EQ(scripts->records[0], "1,4,4");
  auto* picture = static_cast<PictureItem*>(m_scene.FindItem(std::stoi(scripts->records[1])));
  ASSERT_NE(picture, nullptr);
  // Made on frame 1's rectangle with its frame counter at 0; one step on shows frame 1 again.
  EXPECT_EQ(picture->GetFrame(), 1);
  // The frames lie below one another in the image, so frame 1 of a picture 4 rows high starts at
  // row 1 x 4 = 4.
  EXPECT_EQ(picture->Record()->sourceY, 4);
  EXPECT_EQ(picture->GetBackColour(), 0xFF00FFu);
  // Loading the same file again keeps the image that is there.
  const uint32_t resources = ResourceManager::GetInstance()->GetResourceCount();
  ASSERT_EQ(scripts->LoadScriptText(ScriptValue::Text(scripttest::Script(
                "again", "设置资源目录(\"" + m_folder + "\"); 动态加载(\"dot.pps\", \"dot.pps\");"))),
            1);
  EXPECT_EQ(scripts->StartScript("again", ""), kScriptEnd);
  EXPECT_EQ(ResourceManager::GetInstance()->GetResourceCount(), resources);
}

TEST_F(ImageTest, CanvasesDrawImagesAndTheirOwnColours) {
  const std::string body = "设置资源目录(\"" + m_folder + "\"); 动态加载(\"dot.pps\");"
                           " c = 创建平面(8, 8, 0); 操作平面(c, 贴图, 0, 0, dot, 0); 贴图(c, dot, 1, 4, 4, 2, 2);"
                           " d = 创建平面(4, 4); 操作平面(d, 宽高, 6, 2, 底色, 颜色(0, 255, 0)); 记录(c, d);";
  ASSERT_EQ(Run(body), kScriptEnd) << (scripts->reports.empty() ? "" : scripts->reports[0]);
  const std::string ids = Records();
  auto* c = static_cast<CanvasItem*>(m_scene.FindItem(std::stoi(ids)));
  // The record reads "c,d". stoi stops at the comma for the first id, and the second is read from
  // the text after it.
  auto* d = static_cast<CanvasItem*>(m_scene.FindItem(std::stoi(ids.substr(ids.find(',') + 1))));
  ASSERT_NE(c, nullptr);
  ASSERT_NE(d, nullptr);
  // Engine pixels are 0xAARRGGBB. Without a size the frame fills the canvas; frame 1 (blue) is
  // drawn at 2 x 2 from (4, 4).
  const uint32_t* px = c->GetPixels();
  // The main channel may fall a little short of 255, down to 250, but the other two colours must
  // be exactly 0. Alpha is ignored.
  auto red = [](uint32_t p) { return ((p >> 16) & 0xFF) >= 250 && (p & 0xFFFF) == 0; };
  auto blue = [](uint32_t p) { return (p & 0xFF) >= 250 && (p & 0xFFFF00) == 0; };
  EXPECT_TRUE(red(px[0]));
  // The blue square covers columns and rows 4 and 5. The samples take its first corner (index 36),
  // its last corner (index 45) and the pixel diagonally beyond it (index 54), which must still be
  // red.
  EXPECT_TRUE(blue(px[4 * 8 + 4]));
  EXPECT_TRUE(blue(px[5 * 8 + 5]));
  EXPECT_TRUE(red(px[6 * 8 + 6]));
  EXPECT_EQ(d->Record()->width, 6);
  EXPECT_EQ(d->Record()->height, 2);
  EXPECT_EQ(d->GetPixels()[0] & 0xFFFFFF, 0x00FF00u);  // COLORREF 0x00FF00 is green either way
}

TEST_F(ScriptTest, EffectsPlayFromTheSoundFolderOnly) {
  soundtest::RecordingPlatform sounds;
  // The recorder lives on this test's stack, so the previous platform must be back before the
  // function returns. It is restored ahead of the ASSERT below, whose early return could otherwise
  // leave the engine with a dangling pointer.
  SoundPlatform* previous = SetSoundPlatform(&sounds);
  m_scene.GetCore()->GetSoundPlayer()->SetSoundDir("snd\\");
  EXPECT_EQ(Run("播放音效(\"ding.wav\"); 播放音效(\"voice\\a.wav\");"), kScriptEnd);
  EXPECT_EQ(Run("播放音效(\"..\\x.wav\");", "out"), kScriptError);
  EXPECT_EQ(Run("播放音效();", "none"), kScriptError);
  SetSoundPlatform(previous);
  // Only the two accepted names reach the platform, each joined to the sound folder as it is,
  // which is why "snd\\" carries its own separator. The refused path and the empty call must leave
  // no entry.
  EXPECT_EQ(sounds.calls, (std::vector<std::string>{"file snd\\ding.wav 0x20011",
                                                    "file snd\\voice\\a.wav 0x20011"}));
  ASSERT_EQ(scripts->reports.size(), 2u);
  EXPECT_EQ(scripts->reports[0], ArgumentMessage("out", "播放音效", "失败,参数不合法!"));
  EXPECT_EQ(scripts->reports[1], ArgumentMessage("none", "播放音效", "参数不足!"));
}

TEST_F(ScriptTest, CanvasTextIsDrawnWithItsTags) {
  ASSERT_EQ(Run("c = 创建平面(80, 24, 0); 操作平面(c, 文字, 2, 2, \"<color=255>中文\"); 记录(c);"),
            kScriptEnd)
      << (scripts->reports.empty() ? "" : scripts->reports[0]);
  auto* canvas = static_cast<CanvasItem*>(m_scene.FindItem(std::stoi(Records())));
  ASSERT_NE(canvas, nullptr);
  int red = 0;
  const uint32_t* px = canvas->GetPixels();
  // The fixed-metric glyphs of the native build are boxes, drawn in the tag's red.
  for (int i = 0; i < 80 * 24; ++i) red += ((px[i] >> 16) & 0xFF) >= 0xF0 && (px[i] & 0xFFFF) == 0;
  EXPECT_GT(red, 100);
}

TEST_F(ScriptTest, TheTimestampIsWrittenToTheLog) {
  TempDir dir;
  LogWatch log(dir.Root());
  ASSERT_EQ(Run("时间戳(\"mark\");"), kScriptEnd);
  // The 1000 is the clock value set by the fixture, which stays put because no frame tick runs.
  EXPECT_TRUE(log.Contains("1000:mark"));
}

// The check works on the text alone and needs no engine, hence a plain TEST. Dots inside a longer
// name, as in "a..b.pps", and a single "." component are allowed.
TEST(ScriptPaths, OnlyPathsInsideTheFolderPass) {
  for (const char* inside : {"", "a.pps", "skins\\common\\a.pps", "a/b.pps", "a..b.pps", "x\\.\\y"}) {
    EXPECT_TRUE(IsPathInsideFolder(inside)) << inside;
  }
  // A ".." component is refused even where the path would end up inside again, as in "a/../b".
  // Components of several dots, or of dots and spaces, are refused too, as are a leading separator
  // and a drive letter with or without a separator after it.
  for (const char* outside : {"..", "..\\a.pps", "a\\..\\..\\b", "a/../b", "\\windows", "/etc/x",
                              "c:\\x", "c:x", "a\\. .\\b", "...\\x"}) {
    EXPECT_FALSE(IsPathInsideFolder(outside)) << outside;
  }
  // A double-byte character whose second byte is '\' does not end a component: 乗 is 81 5C.
  EXPECT_TRUE(IsPathInsideFolder("\x81\x5c.pps"));
}

}  // namespace
