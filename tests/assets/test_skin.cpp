// The shipped skin as the build made it: every file that the scene and the client load by name is
// there, is read by the engine's own readers, and has the size, frame count and layout the
// scene relies on. The same check finds a missing, a cut and a damaged file in a copy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/resource/image_decoder.h"
#include "engine/resource/pps_reader.h"
#include "engine/resource/quad_palette.h"
#include "engine/util/paths.h"

namespace {

std::string Folder()
{
    return GetModuleFolder();
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    std::fclose(f);
    return true;
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    if (at + 4 > b.size()) return 0;
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at)
{
    return at + 2 > b.size() ? 0 : uint16_t(b[at] | b[at + 1] << 8);
}

// An image as a size and frame count (0 frames: not read).
struct Picture {
    int32_t width = 0, height = 0, frames = 0;
};

Picture ReadPicture(const std::string& path)
{
    std::vector<uint8_t> bytes;
    Picture p;
    if (!ReadFile(path, &bytes) || bytes.empty()) return p;
    ImageRecord rec{};
    const bool pps = path.size() > 4 && path.compare(path.size() - 4, 4, ".pps") == 0;
    const bool ok = pps ? ReadPps(bytes.data(), uint32_t(bytes.size()), &rec) != 0
                        : DecodeImage(bytes.data(), uint32_t(bytes.size()), ".png", &rec) != 0;
    if (ok) {
        p.width = rec.width;
        p.height = rec.height;
        p.frames = rec.frameCount ? rec.frameCount : 1;
    }
    // An image on a global palette keeps the palette's name until the resource manager binds it.
    if ((rec.flags & kImageGlobalPalette) && rec.palette) {
        std::free(rec.palette);
        rec.palette = nullptr;
    }
    FreeImageRecord(&rec);
    return p;
}

// What the scene needs of each picture: its size (0: any), its frames (0: at least two).
struct Expect {
    const char* file;
    int32_t width, height, frames;
};

const Expect kPictures[] = {
    {"大字牌桌面.pps", 0, 0, 1},
    {"开始.pps", 0, 0, 4},
    {"大写字牌面.pps", 640, 126, 1},
    {"大写字背面.pps", 32, 126, 1},
    {"蒙皮.pps", 640, 126, 1},
    {"两.pps", 21, 16, 1},
    {"分.pps", 21, 16, 1},
    {"托管按钮.pps", 0, 0, 4},
    {"托管中.pps", 200, 44, 1},
    {"提示框.pps", 0, 0, 1},
    {"大字牌选择框.pps", 450, 500, 1},
    {"等待操作.pps", 0, 0, 1},
    {"准备.pps", 0, 0, 1},
    {"请求看牌.pps", 0, 0, 4},
    {"碰.pps", 0, 0, 1},
    {"吃.pps", 0, 0, 1},
    {"跑.pps", 0, 0, 1},
    {"扫.pps", 0, 0, 1},
    {"提.pps", 0, 0, 1},
    {"龙.pps", 0, 0, 1},
    {"坎.pps", 0, 0, 1},
    {"胡.pps", 0, 0, 1},
    {"放炮效果.pps", 0, 0, 1},
    {"基础分.pps", 57, 16, 1},
    {"基础银.pps", 57, 16, 1},
    {"结算框.pps", 0, 0, 1},
    {"减号2.pps", 0, 0, 1},
    {"加号2.pps", 0, 0, 1},
    {"荒庄.pps", 0, 0, 1},
    {"胡点.pps", 0, 0, 1},
    {"庄.pps", 35, 30, 1},
    {"中庄.pps", 60, 30, 1},
    {"她比烟花更多情.pps", 100, 100, 0},
    {"过吃消碰胡框（左）.pps", 0, 31, 1},
    {"过吃消碰胡框（右）.pps", 0, 31, 1},
    {"过吃消碰胡框（38）.pps", 0, 31, 1},
    {"过吃消碰胡框（71）.pps", 0, 31, 1},
    {"过吃碰胡消.pps", 194, 21, 1},
    {"打牌不打.pps", 142, 21, 1},
    {"报不报.pps", 142, 21, 1},
    {"waitsolo.pps", 0, 0, 0},
    {"排序.pps", 0, 0, 4},
    {"截图.pps", 0, 0, 4},
    {"普通话.pps", 0, 0, 4},
    {"攸县话.pps", 0, 0, 4},
    {"关闭.pps", 0, 0, 4},
    {"继续.pps", 0, 0, 4},
    {"盖牌提示.pps", 0, 0, 1},
    {"光晕.pps", 0, 0, 1},
    {"光晕2.pps", 0, 0, 1},
    {"印章.pps", 267, 227, 1},
    {"花纹.pps", 88, 117, 1},
    {"花纹1.pps", 88, 117, 1},
    {"余张.pps", 102, 26, 1},
    {"时钟底图.pps", 0, 0, 1},
    {"时钟0.pps", 0, 0, 1},
    {"时钟1.pps", 0, 0, 1},
    {"时钟2.pps", 0, 0, 1},
    {"时钟3.pps", 0, 0, 1},
    {"用户栏.pps", 200, 32, 1},
    {"茶杯.pps", 0, 0, 0},
    {"断线.pps", 0, 0, 0},
    {"碰小.pps", 32, 32, 1},
    {"坎小.pps", 32, 32, 1},
    {"扫小.pps", 32, 32, 1},
    {"龙小.pps", 32, 32, 1},
    {"跑小.pps", 32, 32, 1},
    {"提小.pps", 32, 32, 1},
    {"臭牌.pps", 88, 59, 1},
    {"七对.pps", 63, 88, 1},
    {"双龙.pps", 63, 88, 1},
    {"天胡.pps", 63, 88, 1},
    {"地胡.pps", 63, 88, 1},
    {"顺胡.pps", 63, 88, 1},
    {"碰胡.pps", 63, 88, 1},
    {"扫胡.pps", 63, 88, 1},
    {"对胡.pps", 63, 88, 1},
    {"双龙七对.pps", 63, 88, 1},
    {"三龙七对.pps", 63, 88, 1},
    {"三大连胡.pps", 63, 88, 1},
    {"四清连胡.pps", 63, 88, 1},
    {"五福连胡.pps", 63, 88, 1},
    {"跑起连胡.pps", 63, 88, 1},
    {"提龙连胡.pps", 63, 88, 1},
    {"chatleft.png", 187, 144, 1},
    {"chatup.png", 187, 144, 1},
    {"chatright.png", 187, 144, 1},
    {"chatbottom.png", 187, 144, 1},
};

const char* const kDigitStrips[] = {"澜桥数字1.pps",    "澜桥数字2.pps", "澜桥数字3.pps", "澜桥数字4.pps",
                                    "澜桥数字5.pps",    "澜桥数字6.pps", "澜桥数字7.pps", "基础分基础银数字.pps",
                                    "结算框胡数字.pps", "胡点数字.pps"};

const char* const kCursors[] = {"标准.ani", "抓牌.ani", "出牌.ani", "翻信.ani", "看牌.ani", "点击.ani"};

// An animated cursor: RIFF "ACON" with its header and at least one 32 x 32 cursor frame.
bool CursorOk(const std::string& path)
{
    std::vector<uint8_t> b;
    if (!ReadFile(path, &b) || b.size() < 12) return false;
    if (std::memcmp(&b[0], "RIFF", 4) != 0 || std::memcmp(&b[8], "ACON", 4) != 0) return false;
    if (U32(b, 4) + 8 != b.size()) return false;
    size_t at = 12;
    uint32_t frames = 0, icons = 0;
    while (at + 8 <= b.size()) {
        const uint32_t size = U32(b, at + 4);
        if (at + 8 + size > b.size()) return false;
        if (std::memcmp(&b[at], "anih", 4) == 0) frames = U32(b, at + 12);
        if (std::memcmp(&b[at], "LIST", 4) == 0) {
            for (size_t in = at + 12; in + 8 <= at + 8 + size;) {
                const uint32_t icon = U32(b, in + 4);
                // A cursor file of one 32 x 32 image.
                if (std::memcmp(&b[in], "icon", 4) != 0 || U16(b, in + 10) != 2 || b[in + 14] != 32) return false;
                ++icons;
                in += 8 + icon + (icon & 1);
            }
        }
        at += 8 + size + (size & 1);
    }
    return frames >= 1 && frames == icons;
}

// A PCM wave with a tenth of a second of sound at least.
bool WaveOk(const std::string& path)
{
    std::vector<uint8_t> b;
    if (!ReadFile(path, &b) || b.size() < 44) return false;
    if (std::memcmp(&b[0], "RIFF", 4) != 0 || std::memcmp(&b[8], "WAVE", 4) != 0) return false;
    size_t at = 12;
    uint32_t rate = 0, block = 0, data = 0;
    while (at + 8 <= b.size()) {
        const uint32_t size = U32(b, at + 4);
        if (std::memcmp(&b[at], "fmt ", 4) == 0) {
            if (U16(b, at + 8) != 1) return false;
            rate = U32(b, at + 12);
            block = U16(b, at + 20);
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            data = size;
            if (at + 8 + size > b.size()) return false;
        }
        at += 8 + size + (size & 1);
    }
    return rate && block && data >= block * (rate / 40);
}

// Every problem of the skin under root (skins\ and sound\) and of the waves in res: one line each.
std::vector<std::string> CheckSkin(const std::string& root, const std::string& res)
{
    std::vector<std::string> problems;
    const std::string common = root + "skins/Common/";
    for (const Expect& e : kPictures) {
        const Picture p = ReadPicture(common + e.file);
        if (p.frames == 0) {
            problems.push_back(std::string(e.file) + ": missing or not readable");
            continue;
        }
        if ((e.width && p.width != e.width) || (e.height && p.height != e.height)) {
            problems.push_back(std::string(e.file) + ": size " + std::to_string(p.width) + "x" +
                               std::to_string(p.height));
        }
        if (e.frames ? p.frames != e.frames : p.frames < 2) {
            problems.push_back(std::string(e.file) + ": " + std::to_string(p.frames) + " frames");
        }
    }
    for (const char* strip : kDigitStrips) {
        const Picture p = ReadPicture(common + strip);
        if (p.frames == 0 || p.width % 10 != 0) problems.push_back(std::string(strip) + ": no strip of ten digits");
    }
    // The pointer pictures lie on the clock face.
    const Picture face = ReadPicture(common + "时钟底图.pps");
    for (const char* pointer : {"时钟0.pps", "时钟1.pps", "时钟2.pps", "时钟3.pps"}) {
        const Picture p = ReadPicture(common + pointer);
        if (p.frames && (p.width != face.width || p.height != face.height)) {
            problems.push_back(std::string(pointer) + ": not the clock face's size");
        }
    }
    // The frame pieces: the middle ones as wide as their buttons and a little more.
    if (ReadPicture(common + "过吃消碰胡框（38）.pps").width < 38) problems.push_back("claim frame piece too narrow");
    if (ReadPicture(common + "过吃消碰胡框（71）.pps").width < 71) problems.push_back("choice frame piece too narrow");
    QuadPalette palette;
    if (!palette.LoadFile((common + "pal.quad").c_str())) problems.push_back("pal.quad: missing or not readable");
    for (const char* cursor : kCursors) {
        if (!CursorOk(common + cursor)) problems.push_back(std::string(cursor) + ": no animated cursor");
    }
    std::vector<std::string> voices = {"吃",     "吃一个落一个", "碰",   "碰三大", "碰四清", "扫",
                                       "扫三大", "扫四清",       "提龙", "跑",     "胡牌",   "报警"};
    for (int32_t i = 1; i <= 20; ++i) voices.push_back(std::to_string(i));
    for (const char* folder : {"00", "01", "10", "11"}) {
        for (const std::string& voice : voices) {
            const std::string file = std::string(folder) + "/" + voice + ".wav";
            if (!WaveOk(root + "sound/" + file)) problems.push_back(file + ": no wave");
        }
    }
    for (const char* effect : {"打出牌", "发牌", "翻牌", "点炮", "过", "打牌", "包子", "接触到牌", "胡点"}) {
        const std::string file = std::string("Common/") + effect + ".wav";
        if (!WaveOk(root + "sound/" + file)) problems.push_back(file + ": no wave");
    }
    for (int32_t id = 29000; id <= 29016; ++id) {
        const std::string file = res + "sound" + std::to_string(id) + ".wav";
        if (!WaveOk(file)) problems.push_back("sound resource " + std::to_string(id) + ": no wave");
    }
    for (const char* skin : {"skin1", "skin2"}) {
        std::vector<uint8_t> ini;
        const std::string dir = root + "skins/" + skin + "/";
        if (!ReadFile(dir + "skin.ini", &ini) ||
            std::string(ini.begin(), ini.end()).find("[SKIN]") == std::string::npos) {
            problems.push_back(std::string(skin) + ": no skin.ini");
        }
        for (const char* bitmap : {"CommDlgBK.bmp", "SplitterVerBK.bmp", "SplitterHorBK.bmp", "Operate2BK.bmp"}) {
            std::vector<uint8_t> b;
            if (!ReadFile(dir + bitmap, &b) || b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
                problems.push_back(std::string(skin) + "/" + bitmap + ": no bitmap");
            }
        }
        std::vector<uint8_t> icon;
        if (!ReadFile(dir + "skin.ico", &icon) || icon.size() < 22 || U16(icon, 2) != 1) {
            problems.push_back(std::string(skin) + ": no skin.ico");
        }
    }
    return problems;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

TEST(Skin, EveryFileTheSceneAndTheClientLoadIsThereAndReadable)
{
    const std::vector<std::string> problems = CheckSkin(Folder(), Folder() + "../skin/res/");
    EXPECT_TRUE(problems.empty()) << Join(problems);
}

// Pictures with rounded corners: outside the rounding they let the table show through (a
// gradient cut to a rounded shape once kept black corners there).
TEST(Skin, RoundedPicturesHaveClearCorners)
{
    for (const char* file : {"开始.pps", "排序.pps", "关闭.pps", "继续.pps", "结算框.pps", "用户栏.pps", "大写字背面.pps"}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadFile(Folder() + "skins/Common/" + file, &bytes)) << file;
        ImageRecord rec{};
        ASSERT_NE(ReadPps(bytes.data(), uint32_t(bytes.size()), &rec), 0u) << file;
        ASSERT_EQ(ImageBytesPerPixel(rec.flags), 4u) << file;
        const size_t right = (size_t(rec.width) - 1) * 4, bottom = (size_t(rec.height) - 1) * rec.width * 4;
        for (size_t corner : {size_t(0), right, bottom, bottom + right}) EXPECT_EQ(rec.pixels[corner + 3], 0) << file;
        FreeImageRecord(&rec);
    }
}

TEST(Skin, AMissingACutAndADamagedFileAreFound)
{
    const std::string copy = Folder() + "SkinCopy-" + std::to_string(getpid()) + "/";
    ASSERT_EQ(std::system(("rm -rf '" + copy + "' && mkdir -p '" + copy + "' && cp -r '" + Folder() + "skins' '" +
                           Folder() + "sound' '" + copy + "'")
                              .c_str()),
              0);
    const std::string common = copy + "skins/Common/";
    std::remove((common + "印章.pps").c_str());
    ASSERT_EQ(truncate((common + "大写字牌面.pps").c_str(), 200), 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFile(common + "开始.pps", &bytes));
    bytes[12] = 0xFF;  // the height
    bytes[13] = 0x7F;
    FILE* f = std::fopen((common + "开始.pps").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::remove((copy + "sound/10/碰.wav").c_str());
    const std::vector<std::string> problems = CheckSkin(copy, Folder() + "../skin/res/");
    std::system(("rm -rf '" + copy + "'").c_str());
    const std::string all = Join(problems);
    EXPECT_NE(all.find("印章.pps: missing"), std::string::npos) << all;
    EXPECT_NE(all.find("大写字牌面.pps: missing or not readable"), std::string::npos) << all;
    EXPECT_NE(all.find("开始.pps: missing or not readable"), std::string::npos) << all;
    EXPECT_NE(all.find("10/碰.wav: no wave"), std::string::npos) << all;
    EXPECT_EQ(problems.size(), 4u) << all;
}

}  // namespace
