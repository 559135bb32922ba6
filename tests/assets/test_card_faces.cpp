// The card faces of the shipped skin as a player reads them: every one of the 20 faces (small
// 一..十, capital 壹..拾, plain and under the 跑 veil) shows its index at the top, where a column
// of the hand, a meld or the discards leaves 30 rows of it in sight, where the settlement box shows
// its top 34 rows, and on a card that lies in front with its whole face shown. Read without OCR:
// the index's ink (the dark pixels on the paper) keeps to its rows with blank paper below it, so
// no line under it adds a stroke; the numerals made of strokes across (一 二 三 十) show as many
// strokes as they have; and no two faces show the same index at any of those sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/resource/image_decoder.h"
#include "engine/resource/image_record.h"
#include "engine/resource/pps_reader.h"
#include "engine/util/paths.h"

namespace {

constexpr int32_t kCell = 32;
constexpr int32_t kFaceHeight = 126;
// The index's rows and columns: inside the border and the capitals' inner line.
constexpr int32_t kInkLeft = 4, kInkRight = 28, kInkTop = 4;
constexpr int32_t kIndexBottom = 28;  // the index ends above this row
// What each way of showing a card leaves in sight of its top: a card covered by the next one of
// its column, the settlement box's slot, a card in front (down to where the large character starts).
struct Sight {
    const char* what;
    int32_t rows;
};
constexpr Sight kSights[] = {{"covered in a column", 30}, {"in the settlement box", 34}, {"in front", 50}};

const char* const kNames[20] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十",
                                "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖", "拾"};

struct Strip {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bgra;
    bool Read(const std::string& path)
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        std::vector<uint8_t> bytes;
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
        ImageRecord rec{};
        if (bytes.empty() || !ReadPps(bytes.data(), uint32_t(bytes.size()), &rec)) return false;
        const bool direct = ImageBytesPerPixel(rec.flags) == 4;
        if (direct) {
            width = rec.width;
            height = rec.height;
            bgra.assign(rec.pixels, rec.pixels + size_t(width) * height * 4);
        }
        if (rec.flags & kImageGlobalPalette) rec.palette = nullptr;
        FreeImageRecord(&rec);
        return direct;
    }
    int32_t Luminance(int32_t x, int32_t y) const
    {
        const uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
        return p[3] < 128 ? -1 : (299 * p[2] + 587 * p[1] + 114 * p[0]) / 1000;
    }
};

// The ink of face f's top `rows` rows: pixels clearly darker than the face's paper (read under the
// index, where nothing is drawn).
struct Ink {
    int32_t rows = 0;
    std::vector<bool> on;  // (y - kInkTop) * width + (x - kInkLeft)
    static constexpr int32_t kWidth = kInkRight - kInkLeft;
    bool At(int32_t x, int32_t y) const { return on[size_t(y - kInkTop) * kWidth + (x - kInkLeft)]; }
    int32_t Count(int32_t fromRow, int32_t toRow) const
    {
        int32_t n = 0;
        for (int32_t y = fromRow; y < toRow; ++y) {
            for (int32_t x = kInkLeft; x < kInkRight; ++x) n += At(x, y);
        }
        return n;
    }
};

Ink InkOf(const Strip& s, int32_t face, int32_t rows)
{
    Ink ink;
    ink.rows = rows;
    const int32_t x0 = face * kCell;
    const int32_t paper = s.Luminance(x0 + kCell / 2, kIndexBottom + 2);
    for (int32_t y = kInkTop; y < rows; ++y) {
        for (int32_t x = kInkLeft; x < kInkRight; ++x) {
            const int32_t lum = s.Luminance(x0 + x, y);
            ink.on.push_back(lum >= 0 && lum * 10 < paper * 6);
        }
    }
    return ink;
}

// The strokes across the index and below it: runs of rows in which the ink spans most of the
// glyph's width.
int32_t StrokesAcross(const Ink& ink)
{
    int32_t strokes = 0;
    bool inStroke = false;
    for (int32_t y = kInkTop; y < ink.rows; ++y) {
        int32_t n = 0;
        for (int32_t x = kInkLeft; x < kInkRight; ++x) n += ink.At(x, y);
        const bool across = n >= 10;
        strokes += across && !inStroke;
        inStroke = across;
    }
    return strokes;
}

int32_t Difference(const Ink& a, const Ink& b)
{
    int32_t n = 0;
    for (size_t i = 0; i < a.on.size() && i < b.on.size(); ++i) n += a.on[i] != b.on[i];
    return n;
}

// Every way a face's index fails to read as itself, one line each.
std::vector<std::string> IndexProblems(const Strip& s, const std::string& strip)
{
    std::vector<std::string> problems;
    if (s.width != 20 * kCell || s.height != kFaceHeight) return {strip + ": not a strip of 20 faces"};
    for (const Sight& sight : kSights) {
        std::vector<Ink> inks;
        for (int32_t f = 0; f < 20; ++f) inks.push_back(InkOf(s, f, sight.rows));
        for (int32_t f = 0; f < 20; ++f) {
            const std::string face = strip + " " + kNames[f] + " " + sight.what + ": ";
            const Ink& ink = inks[size_t(f)];
            if (ink.Count(kInkTop, kIndexBottom) < 25) problems.push_back(face + "hardly any index");
            const int32_t below = ink.Count(kIndexBottom, sight.rows);
            if (below) problems.push_back(face + std::to_string(below) + " ink pixels under the index");
            for (int32_t g = 0; g < f; ++g) {
                if (Difference(ink, inks[size_t(g)]) < 30) problems.push_back(face + "looks like " + kNames[g]);
            }
        }
        // 一 二 三 and 十 are told apart by their strokes across; a line under them adds one.
        const struct {
            int32_t face, strokes;
        } across[] = {{0, 1}, {1, 2}, {2, 3}, {9, 1}};
        for (const auto& a : across) {
            const int32_t n = StrokesAcross(inks[size_t(a.face)]);
            if (n != a.strokes) {
                problems.push_back(strip + " " + kNames[a.face] + " " + sight.what + ": " + std::to_string(n) +
                                   " strokes across");
            }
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

std::string Common()
{
    return std::string(GetModuleFolder()) + "skins/Common/";
}

TEST(CardFaces, EveryIndexReadsAsItselfWhereverTheTableShowsIt)
{
    for (const char* strip : {"大写字牌面.pps", "蒙皮.pps"}) {
        Strip s;
        ASSERT_TRUE(s.Read(Common() + strip)) << strip;
        const std::vector<std::string> problems = IndexProblems(s, strip);
        EXPECT_TRUE(problems.empty()) << Join(problems);
    }
}

TEST(CardFaces, ALineUnderTheIndexAndTwoEqualIndexesAreFound)
{
    Strip s;
    ASSERT_TRUE(s.Read(Common() + "大写字牌面.pps"));
    // A bar of ink under the index of 一 (it reads 二) and 十 (土), the way an earlier face drew it.
    for (int32_t face : {0, 9}) {
        for (int32_t y = 31; y <= 32; ++y) {
            for (int32_t x = 8; x <= 23; ++x) {
                uint8_t* p = &s.bgra[(size_t(y) * s.width + face * kCell + x) * 4];
                p[0] = p[1] = p[2] = 0x20;
            }
        }
    }
    // 五 copied over 四.
    for (int32_t y = 0; y < kFaceHeight; ++y) {
        for (int32_t x = 0; x < kCell * 4; ++x) {
            s.bgra[(size_t(y) * s.width + 3 * kCell) * 4 + x] = s.bgra[(size_t(y) * s.width + 4 * kCell) * 4 + x];
        }
    }
    const std::string all = Join(IndexProblems(s, "faces"));
    EXPECT_NE(all.find("faces 一 in the settlement box: 32 ink pixels under the index"), std::string::npos) << all;
    EXPECT_NE(all.find("faces 十 in front: 32 ink pixels under the index"), std::string::npos) << all;
    EXPECT_NE(all.find("faces 一 in the settlement box: 2 strokes across"), std::string::npos) << all;
    EXPECT_NE(all.find("faces 十 in front: 2 strokes across"), std::string::npos) << all;
    EXPECT_NE(all.find("faces 五 covered in a column: looks like 四"), std::string::npos) << all;
    // Under the next card of a column the bar is out of sight: 一 still shows one stroke there.
    EXPECT_EQ(all.find("faces 一 covered in a column"), std::string::npos) << all;
}

}  // namespace
