// The .pps reader against hand-made byte fixtures (which pin the file layout), against the
// project's writer (every codec and layout), and against damaged files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "assets/tools/pps_writer.h"
#include "engine/resource/image_decoder.h"
#include "engine/resource/pps_reader.h"
#include "tests/common/bytes.h"

namespace {

using testbytes::Bytes;
using testbytes::Put16;
using testbytes::Put32;

// The 32-byte header, written field by field at the documented offsets.
Bytes Header(uint8_t codec, uint32_t flags, uint16_t frames, uint16_t w, uint16_t h,
             uint32_t transparent, uint32_t total, uint16_t paletteCount) {
    Bytes b = {'p', 'p', 's', codec};
    Put32(b, flags);         // 4
    Put16(b, frames);        // 8
    Put16(b, w);             // 10
    Put16(b, h);             // 12
    Put16(b, 0xEEEE);        // 14, not read
    Put32(b, transparent);   // 16
    Put32(b, total);         // 20
    Put32(b, 0xEEEEEEEE);    // 24, not read
    Put16(b, paletteCount);  // 28
    Put16(b, 0xEEEE);        // 30, not read
    return b;
}

void Frame(Bytes& b, uint16_t flags, uint32_t duration, const Bytes& part1, const Bytes& part2,
           uint32_t decoded) {
    Put16(b, flags);
    Put16(b, 0xEEEE);
    Put32(b, duration);
    Put32(b, uint32_t(part1.size()));
    Put32(b, uint32_t(part2.size()));
    Put32(b, decoded);
    b.insert(b.end(), part1.begin(), part1.end());
    b.insert(b.end(), part2.begin(), part2.end());
}

Bytes Zlib(const Bytes& plain) {
    uLongf n = compressBound(uLong(plain.size()));
    Bytes out(n);
    EXPECT_EQ(compress(out.data(), &n, plain.data(), uLong(plain.size())), Z_OK);
    out.resize(n);
    return out;
}

Bytes Palette(int entries) {
    Bytes p;
    for (int i = 0; i < entries; ++i) {
        p.push_back(uint8_t(i));
        p.push_back(uint8_t(i * 2));
        p.push_back(uint8_t(255 - i));
    }
    return p;
}

struct Decoded {
    uint32_t result = 0;
    ImageRecord rec{};
    Decoded() = default;
    Decoded(const Decoded&) = delete;
    ~Decoded() { FreeImageRecord(&rec); }
    Bytes Pixels() const { return rec.pixels ? Bytes(rec.pixels, rec.pixels + rec.pixelBytes) : Bytes(); }
};

void Read(const Bytes& file, Decoded& d) {
    d.rec.id = 77;
    d.result = ReadPps(file.data(), uint32_t(file.size()), &d.rec);
}

// A local-palette indexed image of w x 1 with one codec-3 frame.
Bytes IndexedRleFile(uint16_t w, const Bytes& part1) {
    Bytes f = Header(3, 4, 1, w, 1, 0, w, 2);
    Bytes pal = Palette(2);
    f.insert(f.end(), pal.begin(), pal.end());
    Frame(f, 1, 0, part1, {}, w);
    return f;
}

TEST(PpsReader, MagicAndEmptyImageAreRefused) {
    Bytes f = IndexedRleFile(4, {0x0C, 0x41, 0x05, 0x42});
    f[2] = 'S';
    ImageRecord rec;
    std::memset(&rec, 0xAB, sizeof(rec));
    ImageRecord before = rec;
    EXPECT_EQ(ReadPps(f.data(), uint32_t(f.size()), &rec), 0u);
    EXPECT_EQ(std::memcmp(&rec, &before, sizeof(rec)), 0);

    Bytes empty = Header(1, 0, 1, 1, 1, 0, 0, 0);
    Frame(empty, 0, 0, {}, {}, 0);
    Decoded d;
    Read(empty, d);
    EXPECT_EQ(d.result, 0u);
    EXPECT_EQ(d.rec.pixels, nullptr);
}

TEST(PpsReader, HeaderFieldsAndLocalPalette) {
    Decoded d;
    Bytes f = IndexedRleFile(4, {0x0C, 0x41, 0x05, 0x42});  // run of 3, literal of 1
    f[16] = 9;                                              // transparent index
    Read(f, d);
    ASSERT_EQ(d.result, 4u);
    EXPECT_EQ(d.rec.id, 77u);
    EXPECT_EQ(d.rec.width, 4);
    EXPECT_EQ(d.rec.height, 1);
    EXPECT_EQ(d.rec.frameCount, 1);
    EXPECT_EQ(d.rec.flags, 4u);
    EXPECT_EQ(d.rec.colourKey, 9u);
    EXPECT_EQ(d.rec.paletteCount, 2);
    EXPECT_EQ(d.Pixels(), (Bytes{0x41, 0x41, 0x41, 0x42}));
    Bytes pal = Palette(2);
    EXPECT_EQ(Bytes(d.rec.palette, d.rec.palette + 6), pal);
    // The owned palette has room for every index byte.
    for (int i = 6; i < 768; ++i) ASSERT_EQ(d.rec.palette[i], 0) << i;
}

TEST(PpsReader, RunLengthCommands) {
    {
        Decoded d;  // long run: count 2 * 64 + 0
        Read(IndexedRleFile(128, {0x02, 0x02, 0x7A}), d);
        ASSERT_EQ(d.result, 128u);
        EXPECT_EQ(d.Pixels(), Bytes(128, 0x7A));
    }
    {
        Decoded d;  // long literal of 65 (n = 1, next byte 1), then a short run of 2
        Bytes part = {0x07, 0x01};
        for (int i = 0; i < 65; ++i) part.push_back(uint8_t(i));
        part.push_back(0x08);
        part.push_back(0xEE);
        Read(IndexedRleFile(67, part), d);
        ASSERT_EQ(d.result, 67u);
        Bytes want;
        for (int i = 0; i < 65; ++i) want.push_back(uint8_t(i));
        want.push_back(0xEE);
        want.push_back(0xEE);
        EXPECT_EQ(d.Pixels(), want);
    }
    // The pixel variant: a run of 2 pixels, a literal of 1, a long run of 64 (n 0, next 1).
    uint8_t in[] = {0x08, 1, 2, 3, 0x05, 4, 5, 6, 0x02, 0x01, 7, 8, 9};
    uint8_t out[67 * 3];
    ASSERT_EQ(DecodeRlePixels(in, sizeof(in), out, sizeof(out)), 67 * 3);
    EXPECT_EQ(Bytes(out, out + 9), (Bytes{1, 2, 3, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Bytes(out + 9, out + 12), (Bytes{7, 8, 9}));
    EXPECT_EQ(Bytes(out + 198, out + 201), (Bytes{7, 8, 9}));
    // Commands that run past the output or the input are refused.
    EXPECT_EQ(DecodeRlePixels(in, sizeof(in), out, 66 * 3), -1);
    uint8_t cut[] = {0x09, 1, 2};
    EXPECT_EQ(DecodeRlePixels(cut, sizeof(cut), out, sizeof(out)), -1);
    uint8_t longLit[] = {0x03, 0x01, 1, 2};
    EXPECT_EQ(DecodeRleBytes(longLit, sizeof(longLit), out, sizeof(out)), -1);
}

TEST(PpsReader, ColourFrameWithoutAlphaIsOpaque) {
    Decoded d;
    Bytes f = Header(3, 0, 1, 2, 1, 0, 8, 0);
    Frame(f, 0, 0, {0x08, 0x10, 0x20, 0x30}, {}, 8);  // run of 2 pixels (blue, green, red)
    Read(f, d);
    ASSERT_EQ(d.result, 8u);
    EXPECT_EQ(d.Pixels(), (Bytes{0x10, 0x20, 0x30, 255, 0x10, 0x20, 0x30, 255}));
}

TEST(PpsReader, GlobalPaletteNameAndColourKey) {
    Decoded d;
    Bytes f = Header(1, 2, 1, 2, 2, 5, 4, 16);
    const char name[32] = "cards";
    f.insert(f.end(), name, name + 32);
    Frame(f, 1, 0, {1, 2, 3, 4}, {}, 4);
    Read(f, d);
    ASSERT_EQ(d.result, 4u);
    EXPECT_EQ(d.rec.colourKey, 256u);  // no transparent index in use
    EXPECT_STREQ(reinterpret_cast<const char*>(d.rec.palette), "cards");
    EXPECT_EQ(d.Pixels(), (Bytes{1, 2, 3, 4}));
    std::free(d.rec.palette);  // the name buffer (the resource manager frees it when binding)
    d.rec.palette = nullptr;

    // A name filling all 32 bytes is still read as a terminated text; with flag 1 the header's
    // index stays, and a palette flag 4 next to flag 2 does not make the palette owned.
    Decoded e;
    Bytes g = Header(1, 1 | 2 | 4, 1, 1, 1, 5, 1, 16);
    g.insert(g.end(), 32, 'x');
    Frame(g, 1, 0, {7}, {}, 1);
    Read(g, e);
    ASSERT_EQ(e.result, 1u);
    EXPECT_EQ(e.rec.colourKey, 5u);
    EXPECT_EQ(e.rec.flags, 3u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(e.rec.palette)), 32u);
    std::free(e.rec.palette);
    e.rec.palette = nullptr;
}

TEST(PpsReader, DurationsCodec2AndTrailer) {
    Decoded d;
    Bytes f = Header(2, 4 | 0x10 | 0x20, 2, 2, 1, 0, 4, 1);
    Bytes pal = Palette(1);
    f.insert(f.end(), pal.begin(), pal.end());
    Frame(f, 1, 40, {9, 9, 9}, {8}, 2);  // not coded: skipped, bytes stay zero
    Frame(f, 1, 70, {}, {}, 2);
    Put32(f, 0x00030004);  // trailer bytes 04 00 03 00
    Read(f, d);
    ASSERT_EQ(d.result, 4u);
    EXPECT_EQ(d.Pixels(), Bytes(4, 0));
    ASSERT_NE(d.rec.frameDurations, nullptr);
    EXPECT_EQ(d.rec.frameDurations[0], 40u);
    EXPECT_EQ(d.rec.frameDurations[1], 70u);
    EXPECT_EQ(d.rec.trailerHigh, 3);
    EXPECT_EQ(d.rec.trailerLow, 4);
}

TEST(PpsReader, ZlibPlanesAndJoins) {
    // Codec 5, indexed with alpha: both planes zlib, joined index, alpha.
    {
        Decoded d;
        Bytes f = Header(5, 4 | 8, 1, 3, 1, 0, 6, 4);
        Bytes pal = Palette(4);
        f.insert(f.end(), pal.begin(), pal.end());
        Frame(f, 1 | 4, 0, Zlib({1, 2, 3}), Zlib({10, 20, 30}), 6);
        Read(f, d);
        ASSERT_EQ(d.result, 6u);
        EXPECT_EQ(d.Pixels(), (Bytes{1, 10, 2, 20, 3, 30}));
    }
    // Codec 6, colour with alpha: part 1 zlib (frame flag 0x20), alpha zlib.
    {
        Decoded d;
        Bytes f = Header(6, 8, 1, 2, 1, 0, 8, 0);
        Frame(f, 4 | 0x20, 0, Zlib({1, 2, 3, 4, 5, 6}), Zlib({100, 200}), 8);
        Read(f, d);
        ASSERT_EQ(d.result, 8u);
        EXPECT_EQ(d.Pixels(), (Bytes{1, 2, 3, 100, 4, 5, 6, 200}));
    }
    // Codec 6 without flag 0x20 and codec 4: part 1 run-length, alpha zlib.
    for (uint8_t codec : {uint8_t(4), uint8_t(6)}) {
        Decoded d;
        Bytes f = Header(codec, 8, 1, 2, 1, 0, 8, 0);
        Frame(f, 4, 0, {0x08, 1, 2, 3}, Zlib({5, 6}), 8);
        Read(f, d);
        ASSERT_EQ(d.result, 8u) << int(codec);
        EXPECT_EQ(d.Pixels(), (Bytes{1, 2, 3, 5, 1, 2, 3, 6}));
    }
    // Codec 3, indexed with alpha: both planes run-length.
    {
        Decoded d;
        Bytes f = Header(3, 4 | 8, 1, 2, 1, 0, 4, 2);
        Bytes pal = Palette(2);
        f.insert(f.end(), pal.begin(), pal.end());
        Frame(f, 1 | 4, 0, {0x09, 1, 0}, {0x08, 0x80}, 4);
        Read(f, d);
        ASSERT_EQ(d.result, 4u);
        EXPECT_EQ(d.Pixels(), (Bytes{1, 0x80, 0, 0x80}));
    }
}

// Damaged files: every one is refused with 0 and leaves the record untouched.
TEST(PpsReader, DamagedFilesAreRefused) {
    const Bytes pal2 = Palette(2);
    auto indexed = [&](uint8_t codec, uint32_t flags, const Bytes& part1, const Bytes& part2,
                       uint32_t decoded, uint16_t w = 4, uint32_t total = 4, uint16_t frameFlags = 1,
                       uint32_t duration = 10) {
        Bytes f = Header(codec, flags, 1, w, 1, 0, total, 2);
        f.insert(f.end(), pal2.begin(), pal2.end());
        Frame(f, frameFlags, duration, part1, part2, decoded);
        return f;
    };
    struct Case {
        const char* what;
        Bytes file;
    };
    std::vector<Case> cases;
    Bytes good = indexed(3, 4, {0x0C, 0x41, 0x05, 0x42}, {}, 4);
    cases.push_back({"header cut short", Bytes(good.begin(), good.begin() + 20)});
    cases.push_back({"palette cut short", Bytes(good.begin(), good.begin() + 35)});
    cases.push_back({"frame header cut short", Bytes(good.begin(), good.begin() + 45)});
    cases.push_back({"frame data cut short", Bytes(good.begin(), good.end() - 1)});
    {
        Bytes f = good;
        f[8] = 0;  // frame count 0
        cases.push_back({"no frames", f});
    }
    {
        Bytes f = good;
        f[10] = 0;  // width 0
        cases.push_back({"zero width", f});
    }
    {
        Bytes f = Header(3, 4, 1, 4, 1, 0, 4, 300);
        Bytes pal = Palette(300);
        f.insert(f.end(), pal.begin(), pal.end());
        Frame(f, 1, 0, {0x0C, 0x41, 0x05, 0x42}, {}, 4);
        cases.push_back({"palette over 256 entries", f});
    }
    cases.push_back({"total below the frames' size", indexed(3, 4, {0x0C, 0x41}, {}, 3, 4, 3)});
    cases.push_back({"total above the reader's limit",
                     indexed(2, 4, {}, {}, 4, 4, kPpsMaxDecodedBytes + 1)});
    cases.push_back({"frame beyond the total", indexed(3, 4, {0x0C, 0x41, 0x09, 0x42}, {}, 6)});
    {
        Bytes f = good;
        f[32 + 6 + 8] = 0xFF;  // part 1 length 0xFF...
        f[32 + 6 + 11] = 0xFF;
        cases.push_back({"part length past the data", f});
    }
    cases.push_back({"run past the frame", indexed(3, 4, {0x14, 0x41}, {}, 4)});
    cases.push_back({"literal past the data", indexed(3, 4, {0x0D, 0x41}, {}, 4)});
    cases.push_back({"zlib plane damaged", indexed(5, 4, {0x78, 0x9C, 1, 2, 3, 4}, {}, 4)});
    cases.push_back({"zlib plane too large", indexed(5, 4, Zlib(Bytes(5, 1)), {}, 4)});
    cases.push_back({"zlib plane empty", indexed(5, 4, {}, {}, 4)});
    cases.push_back({"zero duration", indexed(3, 4 | 0x10, {0x0C, 0x41, 0x05, 0x42}, {}, 4, 4, 4, 1, 0)});
    {
        Bytes f = indexed(3, 4 | 0x20, {0x0C, 0x41, 0x05, 0x42}, {}, 4);
        Put16(f, 7);  // half a trailer
        cases.push_back({"trailer cut short", f});
    }
    cases.push_back({"index and alpha planes larger than the frame",
                     indexed(5, 4 | 8, Zlib({1, 2, 3, 4}), Zlib({1, 2, 3, 4}), 6, 4, 8, 1 | 4)});
    {
        Bytes f = Header(5, 0, 1, 2, 1, 0, 8, 0);
        Frame(f, 4, 0, Zlib({1, 2, 3, 4, 5, 6}), Zlib({1, 2}), 7);
        cases.push_back({"colour frame smaller than its pixels", f});
    }
    cases.push_back({"raw frame beyond its data", indexed(1, 4, {1, 2, 3}, {}, 4)});

    for (const Case& c : cases) {
        ImageRecord rec;
        std::memset(&rec, 0x5A, sizeof(rec));
        ImageRecord before = rec;
        EXPECT_EQ(ReadPps(c.file.data(), uint32_t(c.file.size()), &rec), 0u) << c.what;
        EXPECT_EQ(std::memcmp(&rec, &before, sizeof(rec)), 0) << c.what;
    }
    EXPECT_EQ(ReadPps(nullptr, 0, nullptr), 0u);
}

// -- the writer against the reader ----------------------------------------------------------------

ppswriter::Image MakeImage(ppswriter::Layout layout, uint8_t codec, int frames, std::mt19937& rng) {
    ppswriter::Image img;
    img.width = 37;
    img.height = 11;
    img.layout = layout;
    img.codec = codec;
    const uint32_t bpp = ppswriter::BytesPerPixel(layout);
    const size_t n = size_t(img.width) * img.height;
    for (int f = 0; f < frames; ++f) {
        ppswriter::Frame fr;
        fr.duration = 30 + 10 * uint32_t(f);
        fr.pixels.resize(n * bpp);
        // Runs, literals and a long run, so that every command kind is used.
        for (size_t i = 0; i < n; ++i) {
            uint8_t v = (i < 200) ? uint8_t(7 + f) : (i % 5 == 0 ? uint8_t(rng()) : uint8_t(i / 9));
            for (uint32_t k = 0; k < bpp; ++k) fr.pixels[i * bpp + k] = uint8_t(v + 31 * k);
        }
        img.frames.push_back(fr);
    }
    return img;
}

Bytes Expected(const ppswriter::Image& img) {
    Bytes out;
    for (const auto& f : img.frames) {
        Bytes p = f.pixels;
        if (img.codec == 2 || img.codec > 6) p.assign(p.size(), 0);
        else if (img.layout == ppswriter::Layout::Colour)
            for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

TEST(PpsWriter, EveryCodecAndLayoutReadsBack) {
    using ppswriter::Layout;
    std::mt19937 rng(5);
    for (Layout layout : {Layout::Indexed, Layout::IndexedAlpha, Layout::Colour, Layout::ColourAlpha}) {
        for (int codec = 1; codec <= 7; ++codec) {
            for (int variant = 0; variant < 2; ++variant) {
                ppswriter::Image img = MakeImage(layout, uint8_t(codec), variant ? 3 : 1, rng);
                const bool indexed = layout == Layout::Indexed || layout == Layout::IndexedAlpha;
                img.zlibPart1 = variant == 0;
                img.durations = variant == 1;
                img.trailer = variant == 1;
                img.trailerHigh = 0x1234;
                img.trailerLow = 0xBEEF;
                img.transparent = variant == 1;
                img.transparentIndex = 3;
                if (indexed) {
                    if (variant) img.globalPalette = "shared";
                    else img.localPalette = Palette(200);
                }
                Bytes file = ppswriter::EncodePps(img);
                ASSERT_FALSE(file.empty());
                Decoded d;
                Read(file, d);
                SCOPED_TRACE(testing::Message() << "layout " << int(layout) << " codec " << codec
                                                << " variant " << variant);
                ASSERT_EQ(d.result, file[20] | (file[21] << 8) | (file[22] << 16) | (file[23] << 24));
                EXPECT_EQ(d.Pixels(), Expected(img));
                EXPECT_EQ(d.rec.frameCount, img.frames.size());
                EXPECT_EQ(ImageBytesPerPixel(d.rec.flags), ppswriter::BytesPerPixel(layout));
                if (variant) {
                    ASSERT_NE(d.rec.frameDurations, nullptr);
                    EXPECT_EQ(d.rec.frameDurations[2], 50u);
                    EXPECT_EQ(d.rec.trailerHigh, 0x1234);
                    EXPECT_EQ(d.rec.trailerLow, 0xBEEF);
                    EXPECT_EQ(d.rec.colourKey, 3u);
                }
                if (indexed && variant) {
                    EXPECT_STREQ(reinterpret_cast<const char*>(d.rec.palette), "shared");
                    std::free(d.rec.palette);
                    d.rec.palette = nullptr;
                } else if (indexed) {
                    EXPECT_EQ(d.rec.paletteCount, 200);
                    EXPECT_EQ(Bytes(d.rec.palette, d.rec.palette + 600), Palette(200));
                }
            }
        }
    }
}

TEST(PpsWriter, MixedCodec6FramesAndANameNextToTheLocalFlag) {
    std::mt19937 rng(9);
    ppswriter::Image img = MakeImage(ppswriter::Layout::IndexedAlpha, 6, 3, rng);
    img.frames[0].zlibPart1 = 0;  // run-length, zlib, run-length
    img.frames[1].zlibPart1 = 1;
    img.zlibPart1 = false;
    img.globalPalette = "shared";
    img.extraFlags = 4;  // the local-palette flag next to the name
    Bytes file = ppswriter::EncodePps(img);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file[4], 2 | 4 | 8);
    // Frame flags of the three frames: 0x20 only on the second.
    size_t at = 32 + 32;
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(file[at] & 0x20, f == 1 ? 0x20 : 0) << f;
        uint32_t len1 = file[at + 8] | (file[at + 9] << 8) | (file[at + 10] << 16) | (file[at + 11] << 24);
        uint32_t len2 = file[at + 12] | (file[at + 13] << 8) | (file[at + 14] << 16) | (file[at + 15] << 24);
        at += 20 + len1 + len2;
    }
    EXPECT_EQ(at, file.size());
    Decoded d;
    Read(file, d);
    ASSERT_NE(d.result, 0u);
    EXPECT_EQ(d.Pixels(), Expected(img));
    EXPECT_EQ(d.rec.flags & (kImageGlobalPalette | kImageOwnPalette), kImageGlobalPalette);
    EXPECT_EQ(d.rec.paletteCount, 256);
    EXPECT_STREQ(reinterpret_cast<const char*>(d.rec.palette), "shared");
    std::free(d.rec.palette);
    d.rec.palette = nullptr;
}

TEST(PpsWriter, RunLengthCoderHandlesLongRunsAndLiterals) {
    std::mt19937 rng(11);
    for (size_t unit : {size_t(1), size_t(3)}) {
        Bytes data;
        data.insert(data.end(), 20000 * unit, 0x33);      // longer than one long run
        for (int i = 0; i < 17000 * int(unit); ++i)       // longer than one long literal
            data.push_back(uint8_t(rng()));
        data.insert(data.end(), 2 * unit, 0x44);          // a short repeat stays literal
        data.insert(data.end(), 64 * unit, 0x55);         // exactly one long count
        Bytes coded = unit == 1 ? ppswriter::EncodeRleBytes(data.data(), data.size())
                                : ppswriter::EncodeRlePixels(data.data(), data.size() / 3);
        Bytes out(data.size());
        int64_t n = unit == 1 ? DecodeRleBytes(coded.data(), uint32_t(coded.size()), out.data(), uint32_t(out.size()))
                              : DecodeRlePixels(coded.data(), uint32_t(coded.size()), out.data(), uint32_t(out.size()));
        ASSERT_EQ(n, int64_t(data.size())) << unit;
        EXPECT_EQ(out, data) << unit;
    }
}

}  // namespace
