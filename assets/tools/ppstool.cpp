// ppstool: makes the engine's .pps images and .quad palettes.
//
//   ppstool pps <picture> <out.pps> [--codec N] [--frames N] [--duration MS]
//               [--indexed] [--global <palette.quad>] [--alpha] [--key RRGGBB] [--trailer HI,LO]
//       A picture (PNG, JPEG, GIF, BMP, TGA) becomes a .pps image; --frames cuts it into N frames
//       stacked top to bottom. Without --indexed or --global the image is true colour (with an
//       alpha plane when the picture has transparency or --alpha is given). --indexed builds a
//       local palette from the picture's colours (at most 256); --global maps every pixel to
//       the nearest colour of the named palette file and stores its name. --key marks a
//       transparent colour (true colour) or the index nearest to it (indexed).
//   ppstool quad <picture> <out.quad> <name>
//       A palette of the picture's colours (at most 256, in order of first appearance).
//   ppstool info <file.pps|file.quad>
//       Prints the header fields and checks that the engine's reader accepts the file.
//   ppstool samples <folder>
//       Writes one small file of every variant (codecs, layouts, palettes, durations).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "assets/tools/pps_writer.h"
#include "engine/resource/image_decoder.h"
#include "engine/resource/pps_reader.h"
#include "engine/resource/quad_palette.h"

namespace {

using ppswriter::Bytes;

// A failed open returns before the clear, so the caller's old bytes survive. After a successful
// open they are replaced, and an empty file gives an empty vector and true.
bool ReadAll(const std::string& path, Bytes* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out->insert(out->end(), buf, buf + n);
    std::fclose(f);
    return true;
}

// The result keeps its dot and has A to Z lowered, so "Photo.PNG" gives ".png" and a path without
// a dot gives an empty string. Callers can then compare with lower-case literals.
std::string Extension(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) return "";
    std::string e = path.substr(dot);
    for (char& c : e)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return e;
}

// A picture as blue, green, red, alpha rows (the engine's decoded form).
struct Picture {
    // The height covers all frames stacked top to bottom, and bgra holds 4 bytes for each pixel of
    // that whole stack.
    uint32_t width = 0, height = 0;
    // Set when at least one pixel has an alpha other than 255.
    bool alpha = false;
    Bytes bgra;
};

// Decodes by file extension, then flattens the record to 4 bytes per pixel whether or not it has a
// palette. The pixels are copied out before the record is freed, so the Picture owns its data.
bool LoadPicture(const std::string& path, Picture* pic) {
    Bytes bytes;
    if (!ReadAll(path, &bytes)) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    ImageRecord rec{};
    std::string ext = Extension(path);
    // Both spellings of the JPEG extension reach the decoder as the same one.
    if (ext == ".jpeg") ext = ".jpg";
    if (!DecodeImage(bytes.data(), uint32_t(bytes.size()), ext.c_str(), &rec)) {
        std::fprintf(stderr, "cannot decode %s\n", path.c_str());
        return false;
    }
    pic->width = rec.width;
    // An animated picture becomes one tall picture: 3 frames of 20 rows give a height of 60, which
    // --frames 3 can cut apart again.
    pic->height = uint32_t(rec.height) * rec.frameCount;
    if (rec.flags & (kImageOwnPalette | kImageGlobalPalette)) {
        // A picture with a palette: each index (and alpha) back to blue, green, red, alpha.
        const uint32_t bpp = ImageBytesPerPixel(rec.flags);
        const size_t pixels = rec.pixelBytes / bpp;
        pic->bgra.resize(pixels * 4);
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t index = rec.pixels[i * bpp];
            // Palette entries are 3 bytes in the order red, green, blue, so index 5 starts at byte
            // 15. The writes below reverse that order.
            const uint8_t* c = rec.palette + 3 * index;
            uint8_t* out = &pic->bgra[i * 4];
            out[0] = c[2];
            out[1] = c[1];
            out[2] = c[0];
            // Two-byte pixels bring their own alpha. One-byte pixels are opaque, except those
            // whose index equals the colour key while the transparent flag is set.
            if (bpp == 2) out[3] = rec.pixels[i * 2 + 1];
            else out[3] = ((rec.flags & kImageTransparent) && index == rec.colourKey) ? 0 : 255;
        }
    } else {
        pic->bgra.assign(rec.pixels, rec.pixels + rec.pixelBytes);
    }
    // Alpha is judged by the pixels and not by the record's flags, so a picture with an alpha
    // channel that is 255 throughout counts as opaque.
    pic->alpha = false;
    for (size_t i = 3; i < pic->bgra.size(); i += 4)
        if (pic->bgra[i] != 255) pic->alpha = true;
    FreeImageRecord(&rec);
    return true;
}

// Packs red into the low byte, green into the second and blue into the third; alpha is dropped.
// Red 0x30, green 0x20, blue 0x10 gives 0x102030. The palette search and the --key value use the
// same order.
uint32_t ColourOf(const uint8_t* bgra) {
    return uint32_t(bgra[2]) | (uint32_t(bgra[1]) << 8) | (uint32_t(bgra[0]) << 16);
}

// Palette (red, green, blue) of the picture's colours, with the pixel -> index map.
bool BuildPalette(const Picture& pic, Bytes* palette, std::vector<uint8_t>* indices) {
    std::map<uint32_t, uint8_t> seen;
    palette->clear();
    indices->clear();
    for (size_t i = 0; i + 3 < pic.bgra.size(); i += 4) {
        uint32_t c = ColourOf(&pic.bgra[i]);
        auto it = seen.find(c);
        if (it == seen.end()) {
            // Tested before inserting, so the new index is at most 255 and fits its byte. The
            // 257th distinct colour fails, and the outputs are then only partly filled.
            if (seen.size() == 256) {
                std::fprintf(stderr, "the picture has more than 256 colours\n");
                return false;
            }
            it = seen.emplace(c, uint8_t(seen.size())).first;
            palette->push_back(uint8_t(c));
            palette->push_back(uint8_t(c >> 8));
            palette->push_back(uint8_t(c >> 16));
        }
        indices->push_back(it->second);
    }
    return true;
}

// Returns 2 for a malformed command line, which makes main print the usage, and 1 for failures
// that have already printed their own message.
int CmdPps(int argc, char** argv) {
    if (argc < 4) return 2;
    std::string in = argv[2], out = argv[3], global;
    int codec = 6, frames = 1;
    uint32_t duration = 0;
    bool indexed = false, forceAlpha = false, haveKey = false, trailer = false;
    uint32_t key = 0, trailerHigh = 0, trailerLow = 0;
    for (int i = 4; i < argc; ++i) {
        std::string a = argv[i];
        // Steps i past the option's value. When the arguments run out it yields an empty string,
        // so a trailing --codec or --frames becomes 0 and the range check below refuses it.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--codec") codec = std::atoi(next());
        else if (a == "--frames") frames = std::atoi(next());
        else if (a == "--duration") duration = uint32_t(std::atoi(next()));
        else if (a == "--indexed") indexed = true;
        else if (a == "--global") global = next();
        else if (a == "--alpha") forceAlpha = true;
        else if (a == "--key") {
            haveKey = true;
            uint32_t rgb = uint32_t(std::strtoul(next(), nullptr, 16));
            // Swaps red and blue to get from RRGGBB to the order of ColourOf: FF8000 becomes
            // 0x0080FF.
            key = ((rgb >> 16) & 0xff) | (rgb & 0xff00) | ((rgb & 0xff) << 16);
        } else if (a == "--trailer") {
            trailer = true;
            // A number that doesn't parse leaves its variable at 0, so "5" alone sets the high
            // half to 5 and the low half to 0.
            std::sscanf(next(), "%u,%u", &trailerHigh, &trailerLow);
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    Picture pic;
    if (!LoadPicture(in, &pic)) return 1;
    // The frames test must come first, because it keeps zero out of the remainder and the
    // division. A height of 10 with 4 frames is refused, since 2 rows would be left over. Width
    // and frame height must fit the header's 16-bit fields. Codec 2 passes, although EncodeFrame
    // stores no pixel data for it.
    if (frames < 1 || pic.height % uint32_t(frames) != 0 || pic.width > 0xffff ||
        pic.height / uint32_t(frames) > 0xffff || codec < 1 || codec > 6) {
        std::fprintf(stderr, "bad frame count, size or codec\n");
        return 1;
    }
    ppswriter::Image img;
    img.width = uint16_t(pic.width);
    img.height = uint16_t(pic.height / uint32_t(frames));
    img.codec = uint8_t(codec);
    img.durations = duration != 0;
    img.trailer = trailer;
    img.trailerHigh = uint16_t(trailerHigh);
    img.trailerLow = uint16_t(trailerLow);
    const bool alpha = pic.alpha || forceAlpha;
    const size_t framePixels = size_t(img.width) * img.height;
    std::vector<uint8_t> indices;
    // --global takes precedence when --indexed is given too. The local palette then stays empty
    // and only the palette's name goes into the file.
    if (!global.empty()) {
        QuadPalette pal;
        if (!pal.LoadFile(global.c_str())) {
            std::fprintf(stderr, "cannot read palette %s\n", global.c_str());
            return 1;
        }
        img.globalPalette = pal.Name();
        img.paletteCount = uint16_t(pal.Count());
        // Indices are made for the whole stacked picture before it is cut, so they are numbered
        // like the pixels in bgra.
        for (size_t i = 0; i + 3 < pic.bgra.size(); i += 4)
            indices.push_back(uint8_t(pal.NearestOfColour(ColourOf(&pic.bgra[i]))));
        if (haveKey) {
            img.transparent = true;
            // The key need not be in the palette: the closest entry becomes the transparent one,
            // and every pixel mapped to that entry shares it.
            img.transparentIndex = uint32_t(pal.NearestOfColour(key));
        }
    } else if (indexed) {
        if (!BuildPalette(pic, &img.localPalette, &indices)) return 1;
        if (haveKey) {
            // A temporary palette, used only to run the same nearest-colour search over the
            // colours just collected.
            QuadPalette pal;
            pal.SetColours(img.localPalette.data(), uint32_t(img.localPalette.size() / 3), "");
            img.transparent = true;
            img.transparentIndex = uint32_t(pal.NearestOfColour(key));
        }
    } else if (haveKey) {
        img.transparent = true;
        // In true colour the field holds the packed colour itself, not an index.
        img.transparentIndex = key;
    }
    const bool isIndexed = !indices.empty();
    img.layout = isIndexed ? (alpha ? ppswriter::Layout::IndexedAlpha : ppswriter::Layout::Indexed)
                           : (alpha ? ppswriter::Layout::ColourAlpha : ppswriter::Layout::Colour);
    const uint32_t bpp = ppswriter::BytesPerPixel(img.layout);
    for (int f = 0; f < frames; ++f) {
        ppswriter::Frame fr;
        // The writer stores a duration for every frame, so 100 fills the field when none was
        // given; the durations flag stays off in that case.
        fr.duration = duration ? duration : 100;
        fr.pixels.resize(framePixels * bpp);
        for (size_t p = 0; p < framePixels; ++p) {
            // Position in the whole stack: with 100 pixels per frame, pixel 5 of frame 2 is 205.
            size_t src = size_t(f) * framePixels + p;
            const uint8_t* px = &pic.bgra[src * 4];
            if (isIndexed) {
                fr.pixels[p * bpp] = indices[src];
                if (alpha) fr.pixels[p * bpp + 1] = px[3];
            } else {
                // All 4 bytes are copied for the layout without alpha too; EncodeFrame then sets
                // the fourth to 255 (codec 1) or leaves it out.
                std::memcpy(&fr.pixels[p * 4], px, 4);
            }
        }
        img.frames.push_back(fr);
    }
    Bytes file = ppswriter::EncodePps(img);
    // An empty result means that EncodePps refused a frame size, so nothing is written over an
    // existing file.
    if (file.empty() || !ppswriter::WriteFile(out, file)) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int CmdQuad(int argc, char** argv) {
    if (argc < 5) return 2;
    Picture pic;
    if (!LoadPicture(argv[2], &pic)) return 1;
    Bytes palette;
    std::vector<uint8_t> indices;
    if (!BuildPalette(pic, &palette, &indices)) return 1;
    // BuildPalette has already limited the colours to 256; EncodeQuad cuts a name longer than 32
    // bytes.
    if (!ppswriter::WriteFile(argv[3], ppswriter::EncodeQuad(argv[4], palette))) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

int CmdInfo(int argc, char** argv) {
    if (argc < 3) return 2;
    Bytes bytes;
    if (!ReadAll(argv[2], &bytes)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    // The extension alone chooses the reader; any other name is parsed as a .pps image.
    if (Extension(argv[2]) == ".quad") {
        QuadPalette pal;
        if (!pal.LoadMemory(bytes.data(), uint32_t(bytes.size()))) return 1;
        std::printf("palette %s, %u colours\n", pal.Name(), pal.Count());
        return 0;
    }
    ImageRecord rec{};
    uint32_t n = ReadPps(bytes.data(), uint32_t(bytes.size()), &rec);
    if (!n) {
        std::fprintf(stderr, "not a readable .pps file\n");
        return 1;
    }
    // The codec is taken from the file's bytes, where it follows the three letters "pps" at offset
    // 3.
    std::printf("codec %u, %ux%u, %u frames, flags 0x%x, key %u, palette %u, %u bytes\n",
                unsigned(bytes[3]), unsigned(rec.width), unsigned(rec.height),
                unsigned(rec.frameCount), unsigned(rec.flags), unsigned(rec.colourKey),
                unsigned(rec.paletteCount), unsigned(n));
    // For such a file the record's palette pointer holds the palette's name as text, not colours.
    // It is released here and cleared, so that FreeImageRecord doesn't meet a pointer to freed
    // memory.
    if (rec.flags & kImageGlobalPalette) {
        std::printf("global palette %s\n", reinterpret_cast<const char*>(rec.palette));
        std::free(rec.palette);
        rec.palette = nullptr;
    }
    FreeImageRecord(&rec);
    return 0;
}

// Small files of every variant (seed corpus of the fuzz targets, reader smoke tests).
int CmdSamples(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string dir = argv[2];
    using ppswriter::Layout;
    // Must stay in the order of the Layout enum, because l indexes this array and is also cast to
    // a Layout.
    const char* layoutNames[] = {"idx", "idxa", "rgb", "rgba"};
    int written = 0;
    for (int l = 0; l < 4; ++l) {
        Layout layout = Layout(l);
        for (int codec = 1; codec <= 6; ++codec) {
            // Variant 0 is plain. Variant 1 adds durations, a trailer, transparency, a second
            // frame and, for indexed layouts, a global palette name. Variant 2 exists for codec 6
            // only and codes part 1 as run-length instead of zlib.
            for (int variant = 0; variant < (codec == 6 ? 3 : 2); ++variant) {
                ppswriter::Image img;
                img.width = 6;
                img.height = 4;
                img.layout = layout;
                img.codec = uint8_t(codec);
                img.zlibPart1 = variant != 2;
                img.durations = variant == 1;
                img.trailer = variant == 1;
                img.trailerHigh = 1;
                img.trailerLow = 2;
                img.transparent = variant == 1;
                img.transparentIndex = 1;
                bool indexed = layout == Layout::Indexed || layout == Layout::IndexedAlpha;
                if (indexed && variant == 1) {
                    img.globalPalette = "sample";
                    img.paletteCount = 8;
                }
                if (indexed && variant != 1)
                    for (int i = 0; i < 8; ++i)
                        img.localPalette.insert(
                            img.localPalette.end(),
                            {uint8_t(i * 30), uint8_t(255 - i * 30), uint8_t(i)});
                uint32_t bpp = ppswriter::BytesPerPixel(layout);
                for (int f = 0; f < (variant == 1 ? 2 : 1); ++f) {
                    ppswriter::Frame fr;
                    fr.duration = 80 + 20 * uint32_t(f);
                    // 24 is 6 x 4 pixels. The first ten are equal and make a run; after them the
                    // value changes at every pixel (6, 5, 4 and so on for the first byte), which
                    // makes literals. Values stay below 8, so they are valid indices into the
                    // 8-entry palettes.
                    for (uint32_t p = 0; p < 24; ++p)
                        for (uint32_t k = 0; k < bpp; ++k)
                            fr.pixels.push_back(uint8_t(p < 10 ? 3 + f : (p * 7 + k) % 8));
                    img.frames.push_back(fr);
                }
                char name[64];
                std::snprintf(name, sizeof(name), "/%s_c%d_v%d.pps", layoutNames[l], codec,
                              variant);
                if (!ppswriter::WriteFile(dir + name, ppswriter::EncodePps(img))) {
                    std::fprintf(stderr, "cannot write %s%s\n", dir.c_str(), name);
                    return 1;
                }
                ++written;
            }
        }
    }
    {
        // Codec 6 frames that mix zlib and run-length coding, with the palette name next to
        // the local-palette flag.
        ppswriter::Image img;
        img.width = 5;
        img.height = 3;
        img.layout = Layout::IndexedAlpha;
        img.codec = 6;
        img.globalPalette = "sample";
        img.paletteCount = 8;
        // The name already sets flag 2, and this adds the local flag 4. EncodePps tests 2 first,
        // so the name is written and no local colours follow.
        img.extraFlags = 4;
        for (int f = 0; f < 3; ++f) {
            ppswriter::Frame fr;
            // Overrides the image's choice per frame: frame 1 uses zlib, frames 0 and 2
            // run-length.
            fr.zlibPart1 = f == 1 ? 1 : 0;
            // 15 is 5 x 3 pixels. Indices reach at most 2 + 2 = 4, within the 8 entries; alpha is
            // 255 for eight pixels and then climbs from 128 to 224.
            for (uint32_t p = 0; p < 15; ++p)
                fr.pixels.insert(fr.pixels.end(),
                                 {uint8_t(p % 3 + f), uint8_t(p < 8 ? 255 : p * 16)});
            img.frames.push_back(fr);
        }
        if (!ppswriter::WriteFile(dir + "/idxa_c6_mixed.pps", ppswriter::EncodePps(img))) {
            std::fprintf(stderr, "cannot write %s/idxa_c6_mixed.pps\n", dir.c_str());
            return 1;
        }
        ++written;
    }
    Bytes colours;
    for (int i = 0; i < 16; ++i)
        colours.insert(colours.end(), {uint8_t(i * 16), uint8_t(i), uint8_t(255 - i)});
    ppswriter::WriteFile(dir + "/sample.quad", ppswriter::EncodeQuad("sample", colours));
    // The lower bound: a name and a count of 0, with no colours after it.
    ppswriter::WriteFile(dir + "/empty.quad", ppswriter::EncodeQuad("empty", Bytes()));
    Bytes full(256 * 3);
    // The bytes count up and wrap at 256, so entry 0 is 0, 1, 2 and entry 85 is 255, 0, 1. With
    // 256 entries and a 32-letter name this file fills both limits, leaving no zero after the
    // name.
    for (size_t i = 0; i < full.size(); ++i) full[i] = uint8_t(i);
    ppswriter::WriteFile(dir + "/full.quad", ppswriter::EncodeQuad(std::string(32, 'f'), full));
    std::printf("%d images and 3 palettes in %s\n", written, dir.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Starts at 2 so that a missing or unknown command gets the usage text, just like a command
    // that returns 2 for bad arguments. The value is also the exit code.
    int rc = 2;
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "pps") rc = CmdPps(argc, argv);
    else if (cmd == "quad") rc = CmdQuad(argc, argv);
    else if (cmd == "info") rc = CmdInfo(argc, argv);
    else if (cmd == "samples") rc = CmdSamples(argc, argv);
    if (rc == 2)
        std::fprintf(
            stderr,
            "usage: ppstool pps <picture> <out.pps> [--codec N] [--frames N] [--duration MS]\n"
            "                   [--indexed] [--global <palette.quad>] [--alpha] [--key RRGGBB]\n"
            "                   [--trailer HI,LO]\n"
            "       ppstool quad <picture> <out.quad> <name>\n"
            "       ppstool info <file>\n"
            "       ppstool samples <folder>\n");
    return rc;
}
