// Golden pixels of the blitters on tiny surfaces, worked out by hand from the blend and sampling
// rules: rotation, scaling, alpha, colour key, matte colour, opaque-only, invert, strips.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/render/blit_simd.h"
#include "engine/render/blitters.h"
#include "engine/util/gamelog.h"
#include "render_test_util.h"

using namespace rendertest;

namespace {

ItemPlacement At(int32_t cx, int32_t cy, int32_t w, int32_t h, double angle = 0.0,
                 uint32_t flags = 0) {
  ItemPlacement p{};
  p.angle = angle;
  p.screenX = p.x = cx;
  p.screenY = p.y = cy;
  p.width = w;
  p.height = h;
  p.drawFlags = flags;
  p.radius = BoundingRadius(w, h);
  return p;
}

// The unrotated w x h box whose top-left corner is (left, top).
ItemPlacement Box(int32_t left, int32_t top, int32_t w, int32_t h, uint32_t flags = 0) {
  return At(left + (w + 1) / 2, top + (h + 1) / 2, w, h, 0.0, flags);
}

Surface Filled(int32_t w, int32_t h, uint32_t value) {
  Surface s;
  s.Allocate(w, h);
  std::fill(s.pixels.begin(), s.pixels.end(), value);
  return s;
}

// Rows of the surface as text of labels: the low byte of each pixel in hex, "." for `blank`.
std::vector<std::string> Rows(const Surface& s, uint32_t blank) {
  std::vector<std::string> rows;
  for (int y = 0; y < s.height; ++y) {
    std::string row;
    for (int x = 0; x < s.width; ++x) {
      const uint32_t v = s.At(x, y);
      char cell[4];
      std::snprintf(cell, sizeof cell, "%x", unsigned(v & 0xF));
      row += (v == blank) ? "." : cell;
    }
    rows.push_back(row);
  }
  return rows;
}

constexpr uint32_t kGrey = 0xFF808080;

}  // namespace

// A 3x3 picture turned by 90 degrees (nearest): cos 90 gives 0 and sin 90 gives 1023 in 10-bit
// fixed point, the odd size puts the centre at (w + 1) / 2, so the turned picture fills a 4x4
// part of the 6x6 square with its last column and first row doubled.
TEST(Blitters, ThreeByThreeTurnedNinetyDegrees) {
  std::vector<uint32_t> px;
  for (uint32_t i = 1; i <= 9; ++i) px.push_back(0xFF000000u | i);
  auto img = RgbImage(3, 3, px);
  Surface s = Filled(6, 6, kGrey);
  ItemPlacement p = At(3, 3, 3, 3, 90.0);
  Blit(s.View(), &p, &img->record, 0, 0, 3, 3, 1.0, kNoColour);
  const std::vector<std::string> want = {"......", "......", "3699..",
                                         "3699..", "2588..", "1477.."};
  EXPECT_EQ(Rows(s, kGrey), want);
}

// Half alpha over a colour-keyed 32-bit picture: keyed pixels (alpha byte 0) are skipped, the
// others are mixed with a8 = 127 and become opaque.
TEST(Blitters, HalfAlphaOverColourKey) {
  auto img = RgbImage(2, 1, {0xFFC86400, 0x00FF00FF}, kImageTransparent);
  Surface s = Filled(2, 1, 0xFF0000FF);
  ItemPlacement p = Box(0, 0, 2, 1);
  Blit(s.View(), &p, &img->record, 0, 0, 2, 1, 0.5, kNoColour);
  // mix(X, Y, k) = (X * k + Y * (255 - k) + 255) >> 8: (200 * 127 + 255) >> 8 = 100,
  // (100 * 127 + 255) >> 8 = 50, (255 * 128 + 255) >> 8 = 128.
  EXPECT_EQ(s.At(0, 0), 0xFF643280u);
  EXPECT_EQ(s.At(1, 0), 0xFF0000FFu);
  // The same against a matte of white: the destination plays no part.
  Surface m = Filled(2, 1, 0xFF0000FF);
  Blit(m.View(), &p, &img->record, 0, 0, 2, 1, 0.5, 0xFFFFFF);
  // red (200*127 + 255*128 + 255) >> 8 = 227, green (100*127 + 255*128 + 255) >> 8 = 178,
  // blue 128.
  EXPECT_EQ(m.At(0, 0), 0xFFE3B280u);
  EXPECT_EQ(m.At(1, 0), 0xFF0000FFu);
}

// A 3-wide picture stretched to an odd width of 5: step (3 * 1024) / 5 = 614 picks source
// columns 0 0 1 1 2.
TEST(Blitters, ScaledOddWidth) {
  auto img = RgbImage(3, 1, {0xFF000001, 0xFF000002, 0xFF000003});
  Surface s = Filled(7, 1, kGrey);
  ItemPlacement p = Box(1, 0, 5, 1);
  Blit(s.View(), &p, &img->record, 0, 0, 3, 1, 1.0, kNoColour);
  EXPECT_EQ(Rows(s, kGrey), std::vector<std::string>{".11223."});
}

TEST(Blitters, ScaleNearestPicksSourceCells) {
  std::vector<uint32_t> src(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) src[y * 64 + x] = uint32_t(y << 8 | x);
  uint32_t* out = ScaleNearest(src.data(), 64, 64, 0, 0, 64, 64, 128, 32);
  ASSERT_NE(out, nullptr);
  for (int j : {0, 1, 17, 31})
    for (int i : {0, 1, 2, 3, 77, 127})
      EXPECT_EQ(out[j * 128 + i], uint32_t((2 * j) << 8 | ((i * 512) >> 10))) << i << "," << j;
  FreeScaledCopy(out);
  EXPECT_EQ(ScaleNearest(src.data(), 64, 64, 0, 0, 64, 64, 0, 5), nullptr);
  // A rectangle that leaves the buffer is refused rather than read.
  EXPECT_EQ(ScaleNearest(src.data(), 64, 64, 60, 0, 8, 8, 16, 16), nullptr);
}

// Matte white with threshold 0x40: 32-bit pixels need alpha above it, indexed ones at least it.
TEST(Blitters, MatteThreshold) {
  auto rgb = RgbImage(2, 1, {0x40000000, 0x41000000}, kImageAlpha);
  Surface s = Filled(2, 1, kGrey);
  ItemPlacement p = Box(0, 0, 2, 1);
  Blit(s.View(), &p, &rgb->record, 0, 0, 2, 1, 1.0, 0x40FFFFFF);
  EXPECT_EQ(s.At(0, 0), kGrey);
  EXPECT_EQ(s.At(1, 0), 0xFFBEBEBEu);  // (255 * 190 + 255) >> 8 = 190

  auto idx = IndexedImage(1, 1, {1, 0x40}, {9, 9, 9, 0, 0, 0}, 0, kImageAlpha);
  Surface t = Filled(1, 1, kGrey);
  ItemPlacement q = Box(0, 0, 1, 1);
  Blit(t.View(), &q, &idx->record, 0, 0, 1, 1, 1.0, 0x40FFFFFF);
  // Indexed pixels are weighted by A' = (0x40 * 255 + 255) >> 8 = 64 even at full alpha:
  // (255 * 191 + 255) >> 8 = 191.
  EXPECT_EQ(t.At(0, 0), 0xFFBFBFBFu);
}

// Turned by half a degree, a 1x1 picture lands on the corner pixel of its 2x2 square. With a
// matte the turned variants have no threshold and weigh by A' also at full alpha:
// A' = (0x80 * 255 + 255) >> 8 = 128, white part (255 * 127 + 255) >> 8 = 127.
TEST(Blitters, TurnedMatteWeighsByScaledAlpha) {
  auto rgb = RgbImage(1, 1, {0x80000000}, kImageAlpha);
  auto idx = IndexedImage(1, 1, {1, 0x80}, {9, 9, 9, 0, 0, 0}, 0, kImageAlpha);
  for (ImageRecord* img : {&rgb->record, &idx->record}) {
    Surface s = Filled(2, 2, kGrey);
    ItemPlacement p = At(1, 1, 1, 1, 0.5);
    Blit(s.View(), &p, img, 0, 0, 1, 1, 1.0, 0xC0FFFFFF);  // threshold above A
    EXPECT_EQ(s.At(0, 0), 0xFF7F7F7Fu);
    EXPECT_EQ(s.At(1, 0), kGrey);
    EXPECT_EQ(s.At(0, 1), kGrey);
  }
}

TEST(Blitters, AlphaChannelBlendRules) {
  auto img = RgbImage(3, 1, {0x80FF0000, 0x80FF0000, 0x00FF0000}, kImageAlpha);
  Surface s;
  s.Allocate(3, 1);
  s.pixels = {0xFF0000FF, 0x00000000, 0xFF0000FF};
  ItemPlacement p = Box(0, 0, 3, 1);
  Blit(s.View(), &p, &img->record, 0, 0, 3, 1, 1.0, kNoColour);
  // Over an opaque pixel: mix with A = 0x80, alpha max(0x80, 0xFF); over an empty one: copied.
  EXPECT_EQ(s.At(0, 0), 0xFF80007Fu);  // (255 * 128 + 255) >> 8, (255 * 127 + 255) >> 8
  EXPECT_EQ(s.At(1, 0), 0x80FF0000u);
  EXPECT_EQ(s.At(2, 0), 0xFF0000FFu);
}

// An opaque pixel drawn at full strength comes out as itself through every variant that blends
// (with or without matte, turned nearest or smooth, onto opaque pixels only, 32-bit or indexed,
// vector loops on or off), and a colour mixed with itself at any weight stays that colour.
TEST(Blitters, OpaqueSourceComesOutExact) {
  constexpr uint32_t kColour = 0xFFFF7F01;
  std::vector<uint32_t> rgbPx(16, kColour);
  auto rgb = RgbImage(4, 4, rgbPx, kImageAlpha);
  std::vector<uint8_t> pairs;
  for (int i = 0; i < 16; ++i) pairs.insert(pairs.end(), {1, 0xFF});
  auto idx = IndexedImage(4, 4, pairs, {0, 0, 0, 0xFF, 0x7F, 0x01}, 0, kImageAlpha);
  struct Look {
    double angle;
    uint32_t flags;
    MatteColor matte;
  };
  const Look looks[] = {{0.0, 0, kNoColour},
                        {0.0, 0, 0x00FFFFFF},
                        {0.0, kDrawOnOpaque, kNoColour},
                        {0.0, kDrawOnOpaque, 0x00FFFFFF},
                        {90.0, 0, kNoColour},
                        {90.0, 0, 0x00FFFFFF},
                        {90.0, kDrawSmooth, kNoColour},
                        {33.0, kDrawSmooth, kNoColour}};
  for (bool simd : {true, false}) {
    SetBlitSimdAllowed(simd);
    for (ImageRecord* img : {&rgb->record, &idx->record})
      for (const Look& look : looks) {
        Surface s = Filled(8, 8, kGrey);
        ItemPlacement p = At(4, 4, 4, 4, look.angle, look.flags);
        Blit(s.View(), &p, img, 0, 0, 4, 4, 1.0, look.matte);
        EXPECT_EQ(s.At(4, 4), kColour) << look.angle << " " << look.flags << " " << look.matte;
        for (uint32_t v : s.pixels) EXPECT_TRUE(v == kColour || v == kGrey) << std::hex << v;
      }
  }
  SetBlitSimdAllowed(true);
  auto half = RgbImage(1, 1, {0x80FFFFFF}, kImageAlpha);
  auto keyed = RgbImage(1, 1, {0xFFFFFFFF}, kImageTransparent);
  for (double alpha : {1.0, 0.5, 0.01})
    for (ImageRecord* img : {&half->record, &keyed->record}) {
      Surface s = Filled(1, 1, 0xFFFFFFFF);
      ItemPlacement p = Box(0, 0, 1, 1);
      Blit(s.View(), &p, img, 0, 0, 1, 1, alpha, kNoColour);
      EXPECT_EQ(s.At(0, 0), 0xFFFFFFFFu) << alpha;
    }
}

// Draw flag 8 draws only onto opaque destination pixels and keeps their alpha.
TEST(Blitters, OnOpaqueSkipsTranslucentDestination) {
  auto img = RgbImage(2, 1, {0xFFFFFFFF, 0xFFFFFFFF}, kImageAlpha);
  Surface s;
  s.Allocate(2, 1);
  s.pixels = {0xFE000000, 0xFF000000};
  ItemPlacement p = Box(0, 0, 2, 1, kDrawOnOpaque);
  Blit(s.View(), &p, &img->record, 0, 0, 2, 1, 1.0, kNoColour);
  EXPECT_EQ(s.At(0, 0), 0xFE000000u);
  EXPECT_EQ(s.At(1, 0), 0xFFFFFFFFu);  // an opaque pixel comes out as itself
}

// Without alpha and transparency flags, at full alpha and angle 0, the rows are copied as they
// are, alpha bytes included.
TEST(Blitters, StraightCopyKeepsSourceAlpha) {
  auto img = RgbImage(2, 1, {0x12345678, 0x00ABCDEF});
  Surface s = Filled(2, 1, kGrey);
  ItemPlacement p = Box(0, 0, 2, 1);
  Blit(s.View(), &p, &img->record, 0, 0, 2, 1, 1.0, kNoColour);
  EXPECT_EQ(s.At(0, 0), 0x12345678u);
  EXPECT_EQ(s.At(1, 0), 0x00ABCDEFu);
}

// A frame of a three-frame strip: source y = 2 x frame height is inside the strip.
TEST(Blitters, ThirdFrameOfStrip) {
  auto img = RgbImage(1, 1, {0xFF000001, 0xFF000002, 0xFF000003}, 0, 3);
  Surface s = Filled(1, 1, kGrey);
  ItemPlacement p = Box(0, 0, 1, 1);
  Blit(s.View(), &p, &img->record, 0, 2, 1, 1, 1.0, kNoColour);
  EXPECT_EQ(s.At(0, 0), 0xFF000003u);
  // A source rectangle below the strip draws nothing.
  Surface t = Filled(1, 1, kGrey);
  Blit(t.View(), &p, &img->record, 0, 4, 1, 1, 1.0, kNoColour);
  EXPECT_EQ(t.At(0, 0), kGrey);
}

// Smooth rotation samples the frame it is given, and never lowers an opaque pixel's alpha.
TEST(Blitters, SmoothRotationOfAFrameKeepsOpaqueDestination) {
  std::vector<uint32_t> px(8, 0xFFFF0000);         // frame 0: red
  for (int i = 4; i < 8; ++i) px[i] = 0x8000FF00;  // frame 1: half green
  auto img = RgbImage(2, 2, px, kImageAlpha, 2);
  Surface s = Filled(6, 6, 0xFF000000);
  ItemPlacement p = At(3, 3, 2, 2, 1.0, kDrawSmooth);
  Blit(s.View(), &p, &img->record, 0, 2, 2, 2, 1.0, kNoColour);
  int drawn = 0;
  for (uint32_t v : s.pixels) {
    EXPECT_EQ(v >> 24, 0xFFu);
    EXPECT_EQ((v >> 16) & 0xFF, 0u) << std::hex << v;  // nothing of the red frame
    if (v != 0xFF000000) ++drawn;
  }
  EXPECT_GT(drawn, 0);
}

// Invert mode at angle 0 inverts exactly the item's own box.
TEST(Blitters, InvertCoversTheItemBox) {
  auto img = RgbImage(3, 3, std::vector<uint32_t>(9, 0xFF000000), kImageTransparent);
  Surface s = Filled(7, 7, 0xFF102030);
  ItemPlacement p = At(3, 3, 3, 3, 0.0, kDrawInvert);
  Blit(s.View(), &p, &img->record, 0, 0, 3, 3, 1.0, kNoColour);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 3;
      EXPECT_EQ(s.At(x, y), inside ? 0xFFEFDFCFu : 0xFF102030u) << x << "," << y;
    }
}

TEST(Blitters, IndexedVariants) {
  // Palette: 0 black (transparent index), 1 red, 2 blue.
  const std::vector<uint8_t> pal = {0, 0, 0, 255, 0, 0, 0, 0, 255};
  auto plain = IndexedImage(3, 1, {0, 1, 2}, pal, 0, 0);
  Surface s = Filled(3, 1, kGrey);
  ItemPlacement p = Box(0, 0, 3, 1);
  Blit(s.View(), &p, &plain->record, 0, 0, 3, 1, 1.0, kNoColour);
  EXPECT_EQ(s.At(0, 0), kGrey);
  EXPECT_EQ(s.At(1, 0), 0xFFFF0000u);
  EXPECT_EQ(s.At(2, 0), 0xFF0000FFu);

  // Index and alpha pairs, unrotated, half alpha over grey: A' = (0xFF * 127 + 255) >> 8 = 127.
  auto withAlpha = IndexedImage(2, 1, {1, 0xFF, 2, 0}, pal, 0, kImageAlpha);
  Surface t = Filled(2, 1, kGrey);
  ItemPlacement q = Box(0, 0, 2, 1);
  Blit(t.View(), &q, &withAlpha->record, 0, 0, 2, 1, 0.5, kNoColour);
  // red (255*127 + 128*128 + 255) >> 8 = 191, others (128*128 + 255) >> 8 = 64
  EXPECT_EQ(t.At(0, 0), 0xFFBF4040u);
  EXPECT_EQ(t.At(1, 0), kGrey);
}

TEST(Blitters, IndexedWithoutPaletteLogsAndDrawsNothing) {
  char folder[] = "/tmp/draw_blit_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  SetGameLogFolder((std::string(folder) + "/").c_str());
  auto img = IndexedImage(1, 1, {1}, {}, 0, 0);
  Surface s = Filled(1, 1, kGrey);
  ItemPlacement p = Box(0, 0, 1, 1);
  Blit(s.View(), &p, &img->record, 0, 0, 1, 1, 1.0, kNoColour);
  Blit(s.View(), &p, &img->record, 0, 0, 1, 1, 1.0, kNoColour);
  SetGameLogFolder(nullptr);
  EXPECT_EQ(s.At(0, 0), kGrey);
  std::string log;
  char cmd[256];
  std::snprintf(cmd, sizeof cmd, "cat %s/*.log; rm -rf %s", folder, folder);
  if (FILE* f = popen(cmd, "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, f)) log += buf;
    pclose(f);
  }
  size_t count = 0;
  for (size_t at = 0; (at = log.find("256color pic without rgbquad!", at)) != std::string::npos;
       ++at)
    ++count;
  EXPECT_EQ(count, 2u);
}

TEST(Blitters, ClipRectangleLimitsTheDraw) {
  auto img = RgbImage(4, 1, std::vector<uint32_t>(4, 0xFF000001));
  Surface s = Filled(4, 1, kGrey);
  ItemPlacement p = Box(0, 0, 4, 1, kDrawClip);
  p.clip[0] = 1;
  p.clip[1] = 0;
  p.clip[2] = 3;
  p.clip[3] = 1;
  Blit(s.View(), &p, &img->record, 0, 0, 4, 1, 1.0, kNoColour);
  EXPECT_EQ(Rows(s, kGrey), std::vector<std::string>{".11."});
}

TEST(Blitters, BadRectanglesDrawNothing) {
  auto img = RgbImage(2, 2, std::vector<uint32_t>(4, 0xFF000001));
  Surface s = Filled(2, 2, kGrey);
  ItemPlacement p = Box(0, 0, 2, 2);
  Blit(s.View(), &p, &img->record, -1, 0, 2, 2, 1.0, kNoColour);
  Blit(s.View(), &p, &img->record, 3, 0, 2, 2, 1.0, kNoColour);
  ItemPlacement zero = Box(0, 0, 0, 2);
  Blit(s.View(), &zero, &img->record, 0, 0, 2, 2, 1.0, kNoColour);
  img->record.pixelBytes = 8;  // shorter than its strip
  Blit(s.View(), &p, &img->record, 0, 0, 2, 2, 1.0, kNoColour);
  // Turned squares far off the surface, on either side of the 32-bit range.
  const std::vector<uint32_t> src(4, 0xFF000001);
  const BlitSource bs{
      reinterpret_cast<const uint8_t*>(src.data()), 0, 0, 2, 2, 2, 2, kNoColour, nullptr};
  for (int32_t far : {INT32_MIN + 3, INT32_MAX - 3}) {
    const BlitDest d{s.Data(), far, far, 2, 2, RectI{0, 0, 2, 2}};
    BlitRgbAlphaRotated(d, bs, 30.0, 1.0, kNoColour);
    BlitRgbRotatedSmooth(d, bs, 30.0, 1.0);
  }
  for (uint32_t v : s.pixels) EXPECT_EQ(v, kGrey);
}

TEST(Blitters, PointList) {
  Surface s = Filled(3, 1, 0xFF000000);
  const PointRecord pts[] = {{0, 0, 0xFFFFFFFF, 0}, {1, 0, 0x80FFFFFF, 0}, {5, 0, 0xFFFFFFFF, 0}};
  DrawPointList(s.View(), 0, 0, RectI{0, 0, 3, 1}, pts, 3, 1.0);
  EXPECT_EQ(s.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(s.At(1, 0), 0xFF808080u);  // (255 * 128 + 255) >> 8
  EXPECT_EQ(s.At(2, 0), 0xFF000000u);
}

// An absurd placement size draws nothing rather than allocating a giant scaled copy.
TEST(Blitters, HugeScaleDrawsNothing) {
  auto img = RgbImage(2, 2, std::vector<uint32_t>(4, 0xFF000001));
  Surface s = Filled(2, 2, kGrey);
  ItemPlacement p = Box(0, 0, 100000, 100000);
  Blit(s.View(), &p, &img->record, 0, 0, 2, 2, 1.0, kNoColour);
  for (uint32_t v : s.pixels) EXPECT_EQ(v, kGrey);
}

// The vector row loops give the bytes of the scalar rules: random sources and destinations (every
// alpha 0, 255 and in between, destination alphas 0 among them) through each loop they stand
// for, at widths that leave every tail length, with the clip cutting rows at odd places, and a
// clipped draw equal to the same part of an unclipped one.
TEST(Blit, VectorLoopsEqualTheScalarRules) {
  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  auto alphaByte = [&next]() -> uint32_t {
    const uint32_t r = next() % 8;
    return r < 3 ? 255u : r < 5 ? 0u : (next() >> 8) % 256;
  };
  ImageTable table;
  for (int kind = 0; kind < 3; ++kind)
    for (int w : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 37}) {
      const int h = 5;
      std::vector<uint32_t> px(size_t(w) * h);
      for (uint32_t& p : px) p = (alphaByte() << 24) | (next() & 0xFFFFFF);
      std::vector<uint8_t> pairs;
      for (int i = 0; i < w * h; ++i) {
        pairs.push_back(uint8_t(next() % 6));
        pairs.push_back(uint8_t(alphaByte()));
      }
      std::vector<uint8_t> palette(256 * 3);
      for (uint8_t& b : palette) b = uint8_t(next() >> 16);
      const uint32_t id =
          kind == 0 ? table.Add(RgbImage(w, h, px, kImageAlpha))
          : kind == 1
              ? table.Add(RgbImage(w, h, px, kImageTransparent))
              : table.Add(IndexedImage(w, h, pairs, palette, 1, kImageTransparent | kImageAlpha));
      for (double alpha : {1.0, 0.6, 0.02}) {
        Surface base = Filled(50, 9, 0);
        for (uint32_t& d : base.pixels) d = (alphaByte() << 24) | (next() & 0xFFFFFF);
        const RectI clip{3, 2, 3 + w / 2 + 1, 7};
        Surface out[2], clipped[2];
        for (int simd = 0; simd < 2; ++simd) {
          SetBlitSimdAllowed(simd != 0);
          out[simd] = base;
          clipped[simd] = base;
          ItemPlacement p = Box(2, 1, w, h);
          Blit(out[simd].View(), &p, table.Get(id), 0, 0, w, h, alpha, kNoColour);
          ItemPlacement q = Box(2, 1, w, h);
          Blit(clipped[simd].View(), &q, table.Get(id), 0, 0, w, h, alpha, kNoColour, &clip);
        }
        SetBlitSimdAllowed(true);
        SCOPED_TRACE(testing::Message() << "kind " << kind << " width " << w << " alpha " << alpha);
        ASSERT_EQ(out[0].pixels, out[1].pixels);
        ASSERT_EQ(clipped[0].pixels, clipped[1].pixels);
        for (int y = 0; y < base.height; ++y)
          for (int x = 0; x < base.width; ++x)
            ASSERT_EQ(clipped[1].At(x, y),
                      PointInRect(clip, x, y) ? out[1].At(x, y) : base.At(x, y))
                << "at (" << x << ", " << y << ")";
      }
    }
}

// A stretched draw clipped to a piece scales only that piece, to the same pixels.
TEST(Blit, ClippedScalingEqualsThePartOfTheWhole) {
  ImageTable table;
  std::vector<uint32_t> px(7 * 5);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 0x010203);
  const uint32_t rgb = table.Add(RgbImage(7, 5, px, 0));
  std::vector<uint8_t> idx(7 * 5);
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = uint8_t(i % 9);
  std::vector<uint8_t> palette(256 * 3, 0);
  for (int i = 0; i < 256 * 3; ++i) palette[i] = uint8_t(i * 5);
  const uint32_t indexed = table.Add(IndexedImage(7, 5, idx, palette, 300, 0));
  for (uint32_t id : {rgb, indexed}) {
    Surface whole = Filled(40, 30, kGrey), part = Filled(40, 30, kGrey);
    ItemPlacement p = Box(3, 2, 31, 23), q = Box(3, 2, 31, 23);
    Blit(whole.View(), &p, table.Get(id), 0, 0, 7, 5, 1.0, kNoColour);
    const RectI clip{11, 9, 20, 26};
    Blit(part.View(), &q, table.Get(id), 0, 0, 7, 5, 1.0, kNoColour, &clip);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(part.At(x, y), PointInRect(clip, x, y) ? whole.At(x, y) : kGrey) << x << "," << y;
  }
}
