// The screenshot's pixel conversions and the JPEG encoder; every JPEG is read back with the
// engine's own decoder.
#include "framework/jpegwriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/resource/image_decoder.h"
#include "tests/common/testfiles.h"

namespace {

struct Rgb {
    int r, g, b;
};

// The decoder is told the type by the file extension, as there is no file name here.
bool Decode(const std::vector<uint8_t>& jpeg, DecodedPicture* out)
{
    return DefaultPictureDecoder()->Decode(jpeg.data(), static_cast<uint32_t>(jpeg.size()), ".jpg", out);
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& rgb, int w, int h, int quality)
{
    VectorJpegSink sink;
    // The rows are packed, so the stride is w * 3. This is EXPECT and not ASSERT because ASSERT
    // returns without a value and cannot be used in a function that returns one.
    EXPECT_TRUE(EncodeBaselineJpeg(rgb.data(), w * 3, w, h, quality, &sink));
    return sink.data;
}

// Root mean square difference of the decoded picture from the packed RGB rows (top first).
double Rms(const DecodedPicture& p, const std::vector<uint8_t>& rgb)
{
    // The decoded picture has four bytes a pixel and the source three; the fourth is ignored. The
    // source must cover the decoded size, since the loop runs over the latter.
    double sum = 0;
    size_t n = static_cast<size_t>(p.width) * p.height;
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            double d = double(p.pixels[i * 4 + c]) - rgb[i * 3 + c];
            sum += d * d;
        }
    return std::sqrt(sum / (3.0 * n));
}

std::vector<uint8_t> Solid(int w, int h, Rgb c)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = uint8_t(c.r);
        rgb[i + 1] = uint8_t(c.g);
        rgb[i + 2] = uint8_t(c.b);
    }
    return rgb;
}

std::string TempDir()
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // literal. The returned string is a copy and outlives it.
    char pattern[] = "/tmp/dovi-jpeg-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

}  // namespace

TEST(ScreenPixels, Widening)
{
    // A nonzero k gives (k + 1) * 8 for five bits and (k + 1) * 4 for six, capped at 255: 30 gives
    // 248, and 31 would give 256 and becomes 255. Zero stays 0, so black remains black.
    struct Case {
        unsigned k;
        int five, six;
    } cases[] = {{0, 0, 0}, {1, 16, 8}, {2, 24, 12}, {30, 248, 124}, {31, 255, 128}, {62, 255, 252}, {63, 255, 255}};
    for (const Case& c : cases) {
        // Five bits end at 31, so the 255 in that column for 62 and 63 is a filler.
        if (c.k < 32) {
            EXPECT_EQ(Widen5(c.k), c.five) << c.k;
        }
        EXPECT_EQ(Widen6(c.k), c.six) << c.k;
    }
}

TEST(ScreenPixels, ThirtyTwoBitRowsFollowTheStride)
{
    // Two rows of two pixels, 12 bytes apart: blue, green, red, unused.
    const uint8_t bgrx[24] = {10, 20, 30, 99, 1, 2, 3, 99, 0xEE, 0xEE, 0xEE, 0xEE,
                              40, 50, 60, 99, 4, 5, 6, 99, 0xEE, 0xEE, 0xEE, 0xEE};
    uint8_t rgb[12];
    ASSERT_TRUE(ConvertRows32(bgrx, 12, 2, 2, rgb));
    // Red and blue change places and the unused byte is dropped. An 0xEE in the output would mean
    // that the padding was read as pixels.
    const uint8_t want[12] = {30, 20, 10, 3, 2, 1, 60, 50, 40, 6, 5, 4};
    EXPECT_EQ(0, memcmp(rgb, want, sizeof want));
    // Two pixels need 8 bytes, so a stride of 7 would make the rows overlap.
    EXPECT_FALSE(ConvertRows32(bgrx, 7, 2, 2, rgb));  // a stride shorter than a row
}

TEST(ScreenPixels, SixteenBitLayoutsAndPaddedRows)
{
    // The masks decide how the same bits are read. 0x0421 under 555 has a 1 in each channel and
    // gives 16, 16, 16; 0x0821 under 565 also has ones, but its six-bit green widens to 8.
    struct Case {
        uint16_t pixel;
        PixelMasks16 masks;
        Rgb want;
    } cases[] = {
        {0x7FFF, kMasks555, {255, 255, 255}}, {0x0000, kMasks555, {0, 0, 0}},
        {0x7C00, kMasks555, {255, 0, 0}},     {0x0421, kMasks555, {16, 16, 16}},
        {0x7BDE, kMasks555, {248, 248, 248}}, {0xFFFF, kMasks565, {255, 255, 255}},
        {0xF800, kMasks565, {255, 0, 0}},     {0x07E0, kMasks565, {0, 255, 0}},
        {0x0821, kMasks565, {16, 8, 16}},
    };
    for (const Case& c : cases) {
        // Pixels are stored low byte first. The two zeros pad the row to its stride of 4.
        uint8_t src[4] = {uint8_t(c.pixel), uint8_t(c.pixel >> 8), 0, 0};
        uint8_t rgb[3];
        ASSERT_TRUE(ConvertRows16(src, 4, 1, 1, c.masks, rgb));
        EXPECT_EQ(rgb[0], c.want.r) << std::hex << c.pixel;
        EXPECT_EQ(rgb[1], c.want.g) << std::hex << c.pixel;
        EXPECT_EQ(rgb[2], c.want.b) << std::hex << c.pixel;
    }

    // Three pixels a row take 6 bytes and the row 8: the second row starts at byte 8, not 6.
    const uint16_t words[8] = {0xF800, 0x07E0, 0x001F, 0xBEEF, 0x001F, 0xF800, 0x07E0, 0xBEEF};
    uint8_t src[16];
    for (int i = 0; i < 8; ++i) {
        src[2 * i] = uint8_t(words[i]);
        src[2 * i + 1] = uint8_t(words[i] >> 8);
    }
    uint8_t rgb[18];
    ASSERT_TRUE(ConvertRows16(src, 8, 3, 2, kMasks565, rgb));
    const uint8_t want[18] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255, 0};
    EXPECT_EQ(0, memcmp(rgb, want, sizeof want));

    // Masks with four bits a channel are neither 555 nor 565 and must be refused, not converted
    // with the wrong shifts.
    const PixelMasks16 odd = {0x0F00, 0x00F0, 0x000F};
    EXPECT_FALSE(ConvertRows16(src, 8, 3, 2, odd, rgb));
}

TEST(JpegQuant, QualityScaling)
{
    uint8_t q[64];
    // Quality 50 gives the base table unchanged. Above it the scale in percent is 200 - 2 *
    // quality, so 75 halves the entries.
    JpegQuantTable(0, 50, q);
    EXPECT_EQ(q[0], 16);
    EXPECT_EQ(q[63], 99);
    JpegQuantTable(0, 75, q);
    EXPECT_EQ(q[0], 8);    // (16 * 50 + 50) / 100
    EXPECT_EQ(q[63], 50);  // (99 * 50 + 50) / 100
    // Table 1 is the one for colour: its first base entry of 17 gives (17 * 50 + 50) / 100 = 9.
    JpegQuantTable(1, 75, q);
    EXPECT_EQ(q[0], 9);
    // At quality 100 the scale is 0, and the entries are raised to 1 because a divisor of 0 is not
    // possible.
    JpegQuantTable(0, 100, q);
    for (uint8_t v : q) EXPECT_EQ(v, 1);
    // Quality 1 scales by 5000 percent, so 16 would become 800 and is capped at 255.
    JpegQuantTable(0, 1, q);  // baseline tables stay within 8 bits
    for (uint8_t v : q) EXPECT_EQ(v, 255);
    JpegQuantTable(0, 0, q);  // outside 1..100: brought inside
    EXPECT_EQ(q[0], 255);
}

TEST(JpegEncoder, SolidColoursAndEdgeSizesDecodeBack)
{
    // Most sizes are no multiple of 8 or 16, so the encoder has to fill up the blocks at the right
    // and bottom edges while the header keeps the true size.
    struct Case {
        int w, h;
        Rgb c;
    } cases[] = {
        {1, 1, {200, 30, 40}},    {8, 8, {0, 0, 0}},    {16, 16, {255, 255, 255}}, {17, 9, {10, 200, 90}},
        {33, 31, {128, 64, 250}}, {3, 40, {255, 0, 0}}, {40, 3, {0, 0, 255}},      {15, 17, {90, 90, 90}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rgb = Solid(c.w, c.h, c.c);
        std::vector<uint8_t> jpeg = Encode(rgb, c.w, c.h, 75);
        DecodedPicture p;
        ASSERT_TRUE(Decode(jpeg, &p)) << c.w << "x" << c.h;
        EXPECT_EQ(p.format, PictureFormat::kJpeg);
        EXPECT_EQ(p.width, uint32_t(c.w));
        EXPECT_EQ(p.height, uint32_t(c.h));
        // A flat colour loses little, mostly by rounding in the colour conversion and the
        // quantiser, so the bound can be tight.
        EXPECT_LT(Rms(p, rgb), 3.0) << c.w << "x" << c.h;
    }
}

TEST(JpegEncoder, DetailedPicturesKeepTheirColours)
{
    // A gradient with sharp bars and a noise field: the noise at quality 100 sends the largest
    // coefficients and nearly every (run, size) code.
    const int w = 97, h = 61;
    std::vector<uint8_t> picture(static_cast<size_t>(w) * h * 3), noise(picture.size());
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &picture[(static_cast<size_t>(y) * w + x) * 3];
            // Dividing by w - 1 makes the last column reach exactly 255.
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            // Bars 8 pixels wide change the blue channel abruptly, the hard case for colour stored
            // at reduced resolution.
            p[2] = (x / 8) % 2 ? 220 : 30;
            for (int c = 0; c < 3; ++c) {
                // A fixed linear congruential generator makes the noise the same on each run. The
                // top byte is used because the low bits of such a generator repeat after a short
                // period. Unsigned overflow wraps by definition.
                seed = seed * 1103515245u + 12345u;
                noise[(static_cast<size_t>(y) * w + x) * 3 + c] = uint8_t(seed >> 24);
            }
        }
    struct Case {
        const std::vector<uint8_t>* rgb;
        int quality;
        // A negative bound skips the comparison: noise loses much of its colour, so for it just
        // decoding and size are checked.
        double maxRms;
    } cases[] = {{&picture, 75, 12.0}, {&picture, 100, 8.0}, {&noise, 100, -1}, {&noise, 10, -1}};
    for (const Case& c : cases) {
        DecodedPicture p;
        ASSERT_TRUE(Decode(Encode(*c.rgb, w, h, c.quality), &p));
        EXPECT_EQ(p.width, uint32_t(w));
        EXPECT_EQ(p.height, uint32_t(h));
        if (c.maxRms > 0) {
            EXPECT_LT(Rms(p, *c.rgb), c.maxRms) << "quality " << c.quality;
        }
    }
    // Luma alone is kept at full resolution: the noise's grey level survives far better.
    DecodedPicture p;
    ASSERT_TRUE(Decode(Encode(noise, w, h, 100), &p));
    double sum = 0;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        // The usual JPEG luma weights reduce both pictures to grey before they are compared.
        auto y = [](const uint8_t* q) { return 0.299 * q[0] + 0.587 * q[1] + 0.114 * q[2]; };
        double d = y(&p.pixels[i * 4]) - y(&noise[i * 3]);
        sum += d * d;
    }
    EXPECT_LT(std::sqrt(sum / (w * h)), 4.0);
}

TEST(JpegEncoder, RefusesSizesAndSinks)
{
    std::vector<uint8_t> rgb = Solid(4, 4, {1, 2, 3});
    VectorJpegSink sink;
    EXPECT_FALSE(EncodeBaselineJpeg(rgb.data(), 12, 0, 4, 75, &sink));
    EXPECT_FALSE(EncodeBaselineJpeg(rgb.data(), 12, 4, -1, 75, &sink));
    // JPEG stores width and height in 16 bits, so 65535 is the limit. The buffer has just 48
    // bytes, so the size must be refused before any pixel is read.
    EXPECT_FALSE(EncodeBaselineJpeg(rgb.data(), 12, 65536, 1, 75, &sink));
    EXPECT_FALSE(EncodeBaselineJpeg(nullptr, 12, 4, 4, 75, &sink));

    // A sink that refuses every write stands for a full disk; its failure must come back as the
    // encoder's result.
    struct FullDisk : JpegSink {
        bool Write(const uint8_t*, size_t) override { return false; }
    } full;
    EXPECT_FALSE(EncodeBaselineJpeg(rgb.data(), 12, 4, 4, 75, &full));
}

TEST(JpegFileWriter, BottomUpBufferGivesTopRowFirst)
{
    // The buffer's first row is the picture's bottom (blue), its last row the top (red).
    const int w = 24, h = 32;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            // Rows from 16 up in the buffer are the upper half of the picture. The border at 16
            // lies between coding blocks, so the two colours do not bleed into each other.
            bool top = y >= h / 2;
            p[0] = top ? 255 : 0;
            p[2] = top ? 0 : 255;
        }
    std::string dir = TempDir();
    std::string path = dir + "/shot.jpg";
    ASSERT_EQ(WriteRgbJpegFile(path, rgb.data(), w, h, 75), JpegWriteResult::kWritten);
    std::string bytes = testfiles::ReadAll(path);
    ASSERT_GT(bytes.size(), 100u);
    // A JPEG starts with FF D8. The JFIF mark is at byte 6, after those two bytes, a two-byte
    // segment marker and a two-byte length.
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0xD8);
    EXPECT_EQ(bytes.substr(6, 4), "JFIF");

    DecodedPicture p;
    ASSERT_TRUE(Decode(std::vector<uint8_t>(bytes.begin(), bytes.end()), &p));
    ASSERT_EQ(p.width, uint32_t(w));
    ASSERT_EQ(p.height, uint32_t(h));
    // One sample from row 2 and one from row 29, both well away from the colour border. The bounds
    // of 230 and 25 leave room for coding loss.
    const uint8_t* first = &p.pixels[(2 * w + 5) * 4];
    const uint8_t* last = &p.pixels[((h - 3) * w + 5) * 4];
    EXPECT_GT(first[0], 230);
    EXPECT_LT(first[2], 25);
    EXPECT_LT(last[0], 25);
    EXPECT_GT(last[2], 230);
    // The file goes first, because rmdir removes empty folders only.
    std::remove(path.c_str());
    rmdir(dir.c_str());
}

TEST(JpegFileWriter, FailuresAreResults)
{
    std::vector<uint8_t> rgb = Solid(8, 8, {1, 2, 3});
    std::string dir = TempDir();
    // A missing buffer and a bad size have results of their own, and neither may leave a file
    // behind, which the last check on x.jpg confirms.
    EXPECT_EQ(WriteRgbJpegFile(dir + "/x.jpg", nullptr, 8, 8, 75), JpegWriteResult::kNoBuffer);
    EXPECT_EQ(WriteRgbJpegFile(dir + "/x.jpg", rgb.data(), 0, 8, 75), JpegWriteResult::kBadSize);
    // The writer makes no folders.
    EXPECT_EQ(WriteRgbJpegFile(dir + "/missing/x.jpg", rgb.data(), 8, 8, 75), JpegWriteResult::kCannotOpen);
    // The reader returns this marker for a file that is not there.
    EXPECT_EQ(testfiles::ReadAll(dir + "/missing/x.jpg"), "<missing>");
    // A folder in the file's place.
    EXPECT_EQ(WriteRgbJpegFile(dir, rgb.data(), 8, 8, 75), JpegWriteResult::kCannotOpen);
    EXPECT_EQ(testfiles::ReadAll(dir + "/x.jpg"), "<missing>");
    rmdir(dir.c_str());
}
