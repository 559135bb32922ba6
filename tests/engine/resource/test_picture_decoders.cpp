// The picture decoders: the fuzz target's corpus (every seed decodes, every input kept as a refusal
// is refused), what the seeds show, files that break a rule other readers forgive (pictures/),
// hostile JPEG marker segments, files that cannot hold the size they declare, cut files, the size
// limit and the format told by content.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/resource/image_decoder.h"
#include "engine/util/gamelog.h"
#include "tests/common/testfiles.h"
#include "tests/engine/resource/picture_test_util.h"

namespace {

using picturetest::Bytes;
using picturetest::Deflate;

const char* const kExtensions[] = {".png", ".jpg", ".gif", ".bmp", ".tga"};  // as the fuzz target

Bytes ReadFile(const std::string& path) {
    const std::string all = testfiles::ReadAll(path);
    return all == "<missing>" ? Bytes() : Bytes(all.begin(), all.end());
}

// A corpus file without its selector byte.
Bytes CorpusPicture(const std::string& name) {
    Bytes b = ReadFile(std::string(DOVI_PICTURE_CORPUS) + "/" + name);
    if (!b.empty()) b.erase(b.begin());
    return b;
}

bool Decode(const Bytes& b, DecodedPicture* pic) {
    return DefaultPictureDecoder()->Decode(b.data(), uint32_t(b.size()), ".png", pic);
}

bool Refused(const Bytes& b) {
    DecodedPicture pic;
    return !Decode(b, &pic) && pic.pixels.empty();
}

// Appends the bytes of a writer's output.
void Collect(void* context, void* data, int size) {
    Bytes* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// 8 x 4 pixels: the left half red, the right half blue.
Bytes RedBlue() {
    Bytes rgb;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) rgb.insert(rgb.end(), {uint8_t(x < 4 ? 255 : 0), 0, uint8_t(x < 4 ? 0 : 255)});
    return rgb;
}

// Position of the first segment with this marker, or npos.
size_t FindMarker(const Bytes& j, uint8_t marker) {
    for (size_t i = 2; i + 3 < j.size();) {
        if (j[i] != 0xFF) return std::string::npos;
        if (j[i + 1] == marker) return i;
        if (j[i + 1] == 0xDA) return std::string::npos;
        i += 2 + ((size_t(j[i + 2]) << 8) | j[i + 3]);
    }
    return std::string::npos;
}

Bytes WithoutSegments(Bytes j, uint8_t marker) {
    for (size_t at; (at = FindMarker(j, marker)) != std::string::npos;)
        j.erase(j.begin() + long(at), j.begin() + long(at + 2 + ((size_t(j[at + 2]) << 8) | j[at + 3])));
    return j;
}

TEST(PictureDecoders, CorpusSeedsDecodeAndRefusalsAreRefused) {
    SetGameLogFolder("/dev/null/");
    DIR* dir = opendir(DOVI_PICTURE_CORPUS);
    ASSERT_NE(dir, nullptr);
    int seeds = 0, refusals = 0;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name[0] == '.') continue;
        const Bytes file = ReadFile(std::string(DOVI_PICTURE_CORPUS) + "/" + name);
        ASSERT_FALSE(file.empty()) << name;
        ImageRecord rec{};
        const int rc = DecodeImage(file.data() + 1, uint32_t(file.size() - 1), kExtensions[file[0] % 5], &rec);
        if (name.rfind("seed", 0) == 0) {
            ++seeds;
            EXPECT_EQ(rc, 1) << name;
        } else if (name.rfind("refuse", 0) == 0) {
            ++refusals;
            EXPECT_EQ(rc, 0) << name;
            EXPECT_EQ(rec.pixels, nullptr) << name;
        }
        FreeImageRecord(&rec);
    }
    closedir(dir);
    SetGameLogFolder(nullptr);
    EXPECT_GE(seeds, 20);
    EXPECT_GE(refusals, 4);
}

struct Expected {
    uint32_t x, y, frame;
    uint8_t r, g, b;
};

TEST(PictureDecoders, SeedsShowTheirPictures) {
    const Expected red = {0, 0, 0, 255, 0, 0};
    struct Case {
        const char* file;
        uint32_t width, height, frames;
        int tolerance;
        std::vector<Expected> pixels;
    } cases[] = {
        {"seed_jpeg_progressive", 8, 4, 0, 12, {red, {7, 3, 0, 0, 0, 255}}},
        {"seed_jpeg_420_restarts", 16, 8, 0, 16, {{1, 1, 0, 255, 0, 0}, {14, 6, 0, 0, 0, 255}}},
        {"seed_jpeg_cmyk", 8, 4, 0, 16, {red, {7, 3, 0, 0, 0, 255}}},
        {"seed_png_interlaced", 8, 4, 0, 0, {red, {5, 2, 0, 0, 0, 255}, {3, 3, 0, 255, 0, 0}}},
        {"seed_png_16bit", 8, 4, 0, 0, {red, {7, 1, 0, 0, 0, 255}}},
        // "Restore to previous": the second picture is undone before the third is drawn.
        {"seed_gif_dispose_previous", 2, 1, 3, 0,
         {red, {1, 0, 0, 255, 0, 0}, {0, 0, 1, 0, 255, 0}, {1, 0, 1, 255, 0, 0}, {0, 0, 2, 255, 0, 0},
          {1, 0, 2, 0, 0, 255}}},
    };
    for (const Case& c : cases) {
        DecodedPicture pic;
        ASSERT_TRUE(Decode(CorpusPicture(c.file), &pic)) << c.file;
        EXPECT_EQ(pic.width, c.width) << c.file;
        EXPECT_EQ(pic.height, c.height) << c.file;
        EXPECT_EQ(pic.frameCount, c.frames) << c.file;
        for (const Expected& e : c.pixels) {
            const uint8_t* p = &pic.pixels[((size_t(e.frame) * c.height + e.y) * c.width + e.x) * 4];
            EXPECT_NEAR(p[0], e.r, c.tolerance) << c.file << " at " << e.x << "," << e.y << " frame " << e.frame;
            EXPECT_NEAR(p[1], e.g, c.tolerance) << c.file << " at " << e.x << "," << e.y << " frame " << e.frame;
            EXPECT_NEAR(p[2], e.b, c.tolerance) << c.file << " at " << e.x << "," << e.y << " frame " << e.frame;
        }
    }
}

Bytes Fixture(const std::string& name) { return ReadFile(std::string(DOVI_PICTURE_FIXTURES) + "/" + name); }

// The PNG without its chunks of that type.
Bytes WithoutPngChunks(const Bytes& png, const char* type) {
    Bytes out(png.begin(), png.begin() + 8);
    for (size_t i = 8; i + 12 <= png.size();) {
        const size_t len = (size_t(png[i]) << 24) | (size_t(png[i + 1]) << 16) |
                           (size_t(png[i + 2]) << 8) | png[i + 3];
        if (std::memcmp(&png[i + 4], type, 4) != 0)
            out.insert(out.end(), png.begin() + long(i), png.begin() + long(i + 12 + len));
        i += 12 + len;
    }
    return out;
}

TEST(PictureDecoders, FilesOtherReadersForgiveShowAsTheyShowThem) {
    struct Pixel {
        uint32_t x, y, frame;
        uint8_t r, g, b, a;
    };
    struct Case {
        const char* file;
        uint32_t width, height, frames;
        std::vector<Pixel> pixels;
        int paletteCount;  // of the record, 0 when it is true colour
        uint32_t flags;    // of the record
    } cases[] = {
        // A GIF picture reaching past the logical screen is clipped to it, as the first frame and
        // as a later one (the frames after it follow).
        {"gif_first_frame_past_screen.gif", 4, 2, 0,
         {{0, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 255, 0, 0, 255}, {3, 0, 0, 0, 255, 0, 255}, {3, 1, 0, 0, 0, 255, 255}},
         0, kImageTransparent},
        {"gif_frame_past_screen.gif", 2, 2, 3,
         {{0, 1, 1, 255, 0, 0, 255}, {1, 1, 1, 0, 255, 0, 255}, {0, 0, 2, 0, 0, 255, 255}, {1, 1, 2, 0, 255, 0, 255}},
         4, kImageOwnPalette | kImageDurations},
        // Without any colour table: black and white first.
        {"gif_no_colour_table.gif", 2, 2, 0,
         {{0, 0, 0, 0, 0, 0, 255}, {1, 0, 0, 255, 255, 255, 255}, {0, 1, 0, 255, 255, 255, 255}},
         256, kImageOwnPalette},
        // A tRNS that is misplaced or does not fit is dropped and the picture kept.
        {"png_trns_after_idat.png", 3, 1, 0, {{0, 0, 0, 255, 0, 0, 255}, {2, 0, 0, 0, 0, 255, 255}}, 3, kImageOwnPalette},
        {"png_trns_before_plte.png", 3, 1, 0, {{0, 0, 0, 255, 0, 0, 255}}, 3, kImageOwnPalette},
        {"png_trns_longer_than_palette.png", 3, 1, 0, {{0, 0, 0, 255, 0, 0, 255}}, 3, kImageOwnPalette},
        {"png_trns_grey_wrong_length.png", 2, 1, 0, {{0, 0, 0, 16, 16, 16, 255}, {1, 0, 0, 128, 128, 128, 255}}, 0, 0},
        {"png_trns_in_rgba.png", 2, 1, 0, {{0, 0, 0, 10, 20, 30, 128}, {1, 0, 0, 40, 50, 60, 255}},
         0, kImageTransparent | kImageAlpha},
        // Of two tRNS chunks the first counts: index 0 is the clear one.
        {"png_trns_twice.png", 3, 1, 0, {{0, 0, 0, 255, 0, 0, 0}, {1, 0, 0, 0, 255, 0, 255}},
         3, kImageOwnPalette | kImageTransparent},
        // A BMP whose pixel offset is 0: the pixels follow the header and the colour table.
        {"bmp_offset_zero_24bit.bmp", 2, 2, 0,
         {{0, 0, 0, 255, 0, 0, 255}, {1, 0, 0, 0, 0, 255, 255}, {0, 1, 0, 0, 255, 0, 255}, {1, 1, 0, 255, 255, 255, 255}},
         0, 0},
        {"bmp_offset_zero_8bit.bmp", 2, 1, 0, {{0, 0, 0, 255, 255, 0, 255}, {1, 0, 0, 0, 0, 128, 255}},
         2, kImageOwnPalette},
    };
    for (const Case& c : cases) {
        const Bytes file = Fixture(c.file);
        DecodedPicture pic;
        if (!Decode(file, &pic)) {
            ADD_FAILURE() << c.file << " is refused";
            continue;
        }
        EXPECT_EQ(pic.width, c.width) << c.file;
        EXPECT_EQ(pic.height, c.height) << c.file;
        EXPECT_EQ(pic.frameCount, c.frames) << c.file;
        for (const Pixel& e : c.pixels) {
            const uint8_t* p =
                &pic.pixels[((size_t(e.frame) * c.height + e.y) * c.width + e.x) * 4];
            EXPECT_EQ(Bytes(p, p + 4), Bytes({e.r, e.g, e.b, e.a}))
                << c.file << " at " << e.x << "," << e.y << " frame " << e.frame;
        }
        ImageRecord rec{};
        ASSERT_EQ(DecodeImage(file.data(), uint32_t(file.size()), ".png", &rec), 1) << c.file;
        EXPECT_EQ(rec.flags, c.flags) << c.file;
        EXPECT_EQ(int(rec.paletteCount), c.paletteCount) << c.file;
        FreeImageRecord(&rec);
        // A dropped tRNS leaves what the file shows without it.
        if (std::strncmp(c.file, "png_trns_", 9) == 0 &&
            std::strcmp(c.file, "png_trns_twice.png") != 0) {
            DecodedPicture plain;
            ASSERT_TRUE(Decode(WithoutPngChunks(file, "tRNS"), &plain)) << c.file;
            EXPECT_EQ(pic.pixels, plain.pixels) << c.file;
            EXPECT_EQ(pic.palette, plain.palette) << c.file;
            EXPECT_EQ(pic.transparentIndex, plain.transparentIndex) << c.file;
        }
    }
}

TEST(PictureDecoders, JpegMarkerSegmentsAreCheckedBeforeUse) {
    // (The JPEG writer of the tests' library shifts negative values, which the sanitizer stops:
    // the baseline files come from the corpus.)
    for (const char* name : {"seed_jpg", "seed_jpeg_420_restarts"}) {
        const Bytes good = CorpusPicture(name);
        const std::string quality = name;
        DecodedPicture pic;
        ASSERT_TRUE(Decode(good, &pic)) << quality;

        // A scan whose Huffman or quantisation tables no segment defined.
        EXPECT_TRUE(Refused(WithoutSegments(good, 0xC4))) << quality;
        EXPECT_TRUE(Refused(WithoutSegments(good, 0xDB))) << quality;
        // Code counts of a DHT table that add up to more than 256, or to more than its segment.
        Bytes counts = good;
        const size_t dht = FindMarker(counts, 0xC4);
        ASSERT_NE(dht, std::string::npos);
        for (int k = 0; k < 16; ++k) counts[dht + 5 + k] = 0x11;
        EXPECT_TRUE(Refused(counts)) << quality;
        Bytes overfull = good;
        const Bytes short_table = {0xFF, 0xC4, 0x00, 0x14, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0,    0,    0,    0,    0,    0, 0, 3, 0x05};  // 3 codes, 1 value
        overfull.insert(overfull.begin() + 2, short_table.begin(), short_table.end());
        EXPECT_TRUE(Refused(overfull)) << quality;
        // A segment longer than the file, and a file cut inside its coded data.
        Bytes longer = good;
        const size_t dqt = FindMarker(longer, 0xDB);
        longer[dqt + 2] = 0x7f;
        EXPECT_TRUE(Refused(longer)) << quality;
        const size_t sos = FindMarker(good, 0xDA);
        ASSERT_NE(sos, std::string::npos);
        const size_t data = sos + 2 + ((size_t(good[sos + 2]) << 8) | good[sos + 3]);
        Bytes cut(good.begin(), good.begin() + long(data + (good.size() - 2 - data) / 2));
        EXPECT_TRUE(Refused(cut)) << quality;
        cut.insert(cut.end(), {0xFF, 0xD9});
        EXPECT_TRUE(Refused(cut)) << quality;
        EXPECT_TRUE(Refused(Bytes(good.begin(), good.end() - 2))) << quality;  // no end marker
    }
    // A progressive file cut after its first scans.
    const Bytes progressive = CorpusPicture("seed_jpeg_progressive");
    EXPECT_TRUE(Refused(Bytes(progressive.begin(), progressive.begin() + long(progressive.size() / 2))));
}

// A PNG of the given header whose IDAT chunk holds `data` as it stands.
Bytes RawPng(uint32_t width, uint32_t height, const Bytes& idat, bool withEnd = true) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8) header.push_back(uint8_t(v >> s));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    picturetest::AppendPngChunk(out, "IHDR", header);
    picturetest::AppendPngChunk(out, "IDAT", idat);
    if (withEnd) picturetest::AppendPngChunk(out, "IEND", {});
    return out;
}

TEST(PictureDecoders, DeclaredSizesMustBeBackedByTheFile) {
    // A PNG whose zlib stream could not inflate to its rows even at deflate's best ratio.
    const Bytes rows(size_t(4000) * (1 + 4000 * 3), 0);
    const Bytes whole = Deflate(rows);
    ASSERT_TRUE(Refused(RawPng(4000, 4000, Bytes(whole.begin(), whole.begin() + 200))));
    // A JPEG declaring 60000 x 60000 pixels in a few hundred bytes.
    Bytes big = CorpusPicture("seed_jpg");
    const size_t sof = FindMarker(big, 0xC0);
    ASSERT_NE(sof, std::string::npos);
    big[sof + 5] = big[sof + 7] = 0xEA;  // height and width 0xEA60
    big[sof + 6] = big[sof + 8] = 0x60;
    EXPECT_TRUE(Refused(big));
    // An RLE TGA of 4112 x 4112 in 162 bytes (kept in the corpus) and one a packet short.
    EXPECT_TRUE(Refused(CorpusPicture("refuse_tga_rle_declares_4112x4112")));
    Bytes tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
    tga.insert(tga.end(), {0x81, 1, 2, 3});  // two pixels of a run: the first row
    DecodedPicture pic;
    EXPECT_TRUE(Refused(tga));
    tga.insert(tga.end(), {0x01, 4, 5, 6, 7, 8, 9});  // two literal pixels: the second row
    ASSERT_TRUE(Decode(tga, &pic));
    EXPECT_EQ(pic.pixels[0], 6);  // bottom row first: the literal pixels are the top row
    EXPECT_EQ(pic.pixels[4 * 2], 3);
}

TEST(PictureDecoders, CutFilesAreRefused) {
    const Bytes rows = {0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12};  // 2 x 2, filter 0
    DecodedPicture pic;
    ASSERT_TRUE(Decode(RawPng(2, 2, Deflate(rows)), &pic));
    EXPECT_EQ(pic.pixels[4 * 3 + 2], 12);
    EXPECT_TRUE(Refused(RawPng(2, 2, Deflate(rows), false)));               // no IEND
    EXPECT_TRUE(Refused(RawPng(2, 2, Deflate(Bytes(rows.begin(), rows.end() - 1)))));  // a row short
    // An uncompressed TGA a byte short is refused whatever its name says (the corpus holds
    // one named .png); a BMP a row short likewise.
    EXPECT_TRUE(Refused(CorpusPicture("refuse_tga_cut_named_png")));
    Bytes bmp, rgb = RedBlue();
    stbi_write_bmp_to_func(Collect, &bmp, 8, 4, 3, rgb.data());
    ASSERT_TRUE(Decode(bmp, &pic));
    EXPECT_TRUE(Refused(Bytes(bmp.begin(), bmp.end() - 24)));
}

TEST(PictureDecoders, SizeLimitAndFormatByContent) {
    Bytes png, rgb = RedBlue();
    stbi_write_png_to_func(Collect, &png, 8, 4, 3, rgb.data(), 24);
    ImageRecord rec{};
    SetPictureSizeLimit(8 * 4 * 4 - 1);
    EXPECT_EQ(DecodeImage(png.data(), uint32_t(png.size()), ".png", &rec), 0);
    SetPictureSizeLimit(0);
    EXPECT_EQ(PictureSizeLimit(), uint64_t(128u * 1024u * 1024u));
    ASSERT_EQ(DecodeImage(png.data(), uint32_t(png.size()), ".png", &rec), 1);
    FreeImageRecord(&rec);

    // A PNG named .bmp is a PNG: it carries its own transparency, so magenta is not the key.
    const uint8_t magenta[] = {255, 0, 255, 1, 2, 3};
    png.clear();
    stbi_write_png_to_func(Collect, &png, 2, 1, 3, magenta, 6);
    ASSERT_EQ(DecodeImage(png.data(), uint32_t(png.size()), ".bmp", &rec), 1);
    EXPECT_EQ(rec.flags, 0u);
    EXPECT_EQ(rec.pixels[3], 255);
    FreeImageRecord(&rec);
}

}  // namespace
