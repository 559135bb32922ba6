// skinpack: turns the skin's drawn pictures into the engine's files in one run.
//
//   skinpack <manifest>
//
// The manifest (UTF-8, one job a line, fields separated by tabs) is written by make_skin.py:
//   quad  <picture> <out.quad> <palette name>
//       a palette of the picture's colours (at most 256, in order of first appearance)
//   pps   <picture> <out.pps> <frames> <frame ms or 0> [<palette.quad>]
//       the picture cut into frames stacked top to bottom; true colour with an alpha plane, or,
//       with a palette file, indexed on that named global palette (nearest colour)
//   ani   <picture> <out.ani> <frames> <jiffies> <hotspot x> <hotspot y>
//       an animated cursor: frames stacked top to bottom, each 32 x 32, shown <jiffies>/60 s
// Pictures are PNG files. The tool is built for the machine that builds (both builds run it),
// so it needs nothing but zlib and the stb image header.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_FAILURE_REASON_STRINGS
#include <stb/stb_image.h>

#include "assets/tools/pps_writer.h"

namespace {

using ppswriter::Bytes;

// A picture as blue, green, red, alpha rows.
struct Picture {
    int width = 0, height = 0;
    Bytes bgra;
};

bool LoadPng(const std::string& path, Picture* pic) {
    int w = 0, h = 0, n = 0;
    unsigned char* rgba = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!rgba) {
        std::fprintf(stderr, "skinpack: cannot read %s\n", path.c_str());
        return false;
    }
    pic->width = w;
    pic->height = h;
    pic->bgra.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        pic->bgra[4 * i + 0] = rgba[4 * i + 2];
        pic->bgra[4 * i + 1] = rgba[4 * i + 1];
        pic->bgra[4 * i + 2] = rgba[4 * i + 0];
        pic->bgra[4 * i + 3] = rgba[4 * i + 3];
    }
    stbi_image_free(rgba);
    return true;
}

bool ReadAll(const std::string& path, Bytes* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    out->clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    std::fclose(f);
    return true;
}

using ppswriter::Put16;
using ppswriter::Put32;

// The picture's colours in order of first appearance (red, green, blue); false above 256.
bool PaletteOf(const Picture& pic, Bytes* colours) {
    std::map<uint32_t, int> seen;
    colours->clear();
    for (size_t i = 0; i < pic.bgra.size(); i += 4) {
        const uint32_t rgb =
            uint32_t(pic.bgra[i + 2]) << 16 | uint32_t(pic.bgra[i + 1]) << 8 | pic.bgra[i];
        if (seen.count(rgb)) continue;
        if (seen.size() == 256) {
            std::fprintf(stderr, "skinpack: more than 256 colours\n");
            return false;
        }
        seen[rgb] = int(seen.size());
        colours->insert(colours->end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
    }
    return true;
}

int Nearest(const Bytes& palette, const uint8_t* bgra) {
    int best = 0;
    long bestDistance = -1;
    for (size_t k = 0; k + 2 < palette.size(); k += 3) {
        const long dr = long(palette[k]) - bgra[2], dg = long(palette[k + 1]) - bgra[1],
                   db = long(palette[k + 2]) - bgra[0];
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = int(k / 3);
        }
    }
    return best;
}

bool PackQuad(const std::string& in, const std::string& out, const std::string& name) {
    Picture pic;
    Bytes colours;
    if (!LoadPng(in, &pic) || !PaletteOf(pic, &colours)) return false;
    return ppswriter::WriteFile(out, ppswriter::EncodeQuad(name, colours));
}

// A .quad file: 32-byte name, 16-bit count, red, green, blue per entry.
bool ReadQuad(const std::string& path, std::string* name, Bytes* colours) {
    Bytes bytes;
    if (!ReadAll(path, &bytes) || bytes.size() < 34) return false;
    const size_t count = size_t(bytes[32]) | size_t(bytes[33]) << 8;
    if (count == 0 || count > 256 || bytes.size() < 34 + 3 * count) return false;
    name->assign(reinterpret_cast<const char*>(bytes.data()),
                 strnlen(reinterpret_cast<const char*>(bytes.data()), 32));
    colours->assign(bytes.begin() + 34, bytes.begin() + 34 + 3 * count);
    return true;
}

bool PackPps(const std::string& in, const std::string& out, int frames, int duration,
             const std::string& quad) {
    Picture pic;
    if (!LoadPng(in, &pic)) return false;
    if (frames <= 0 || pic.height % frames != 0 || pic.width > 65535 ||
        pic.height / frames > 65535) {
        std::fprintf(stderr, "skinpack: %s is not %d frames high\n", in.c_str(), frames);
        return false;
    }
    ppswriter::Image img;
    img.width = uint16_t(pic.width);
    img.height = uint16_t(pic.height / frames);
    img.durations = duration > 0;
    Bytes palette;
    if (!quad.empty()) {
        if (!ReadQuad(quad, &img.globalPalette, &palette)) {
            std::fprintf(stderr, "skinpack: cannot read palette %s\n", quad.c_str());
            return false;
        }
        img.paletteCount = uint16_t(palette.size() / 3);
        img.layout = ppswriter::Layout::Indexed;
    } else {
        img.layout = ppswriter::Layout::ColourAlpha;
    }
    const size_t framePixels = size_t(img.width) * img.height;
    for (int f = 0; f < frames; ++f) {
        ppswriter::Frame frame;
        frame.duration = uint32_t(duration > 0 ? duration : 100);
        const uint8_t* src = &pic.bgra[size_t(f) * framePixels * 4];
        if (quad.empty()) {
            frame.pixels.assign(src, src + framePixels * 4);
        } else {
            frame.pixels.resize(framePixels);
            for (size_t p = 0; p < framePixels; ++p)
                frame.pixels[p] = uint8_t(Nearest(palette, src + 4 * p));
        }
        img.frames.push_back(std::move(frame));
    }
    const Bytes file = ppswriter::EncodePps(img);
    return !file.empty() && ppswriter::WriteFile(out, file);
}

// One 32 x 32 frame as a cursor file: the directory, a 32-bit colour bitmap bottom-up and its
// one-bit mask (set where the pixel is fully transparent).
Bytes CursorFile(const uint8_t* bgra, int hotX, int hotY) {
    const int size = 32;
    const uint32_t colourBytes = size * size * 4, maskBytes = size * 4;
    Bytes out;
    Put16(out, 0);
    Put16(out, 2);  // a cursor
    Put16(out, 1);
    out.push_back(size);
    out.push_back(size);
    out.push_back(0);
    out.push_back(0);
    Put16(out, uint32_t(hotX));
    Put16(out, uint32_t(hotY));
    Put32(out, 40 + colourBytes + maskBytes);
    Put32(out, 22);
    Put32(out, 40);
    Put32(out, size);
    Put32(out, size * 2);  // colour rows and mask rows
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);
    Put32(out, colourBytes + maskBytes);
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        const uint8_t* row = bgra + size_t(y) * size * 4;
        out.insert(out.end(), row, row + size * 4);
    }
    for (int y = size - 1; y >= 0; --y) {
        uint8_t bits[4] = {0, 0, 0, 0};
        for (int x = 0; x < size; ++x)
            if (bgra[(size_t(y) * size + x) * 4 + 3] == 0) bits[x / 8] |= uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), bits, bits + 4);
    }
    return out;
}

void PutChunk(Bytes& out, const char* id, const Bytes& body) {
    out.insert(out.end(), id, id + 4);
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) out.push_back(0);
}

// RIFF "ACON": the header chunk, then the list of frames, each a whole cursor file.
bool PackAni(const std::string& in, const std::string& out, int frames, int jiffies, int hotX,
             int hotY) {
    Picture pic;
    if (!LoadPng(in, &pic)) return false;
    if (frames <= 0 || pic.width != 32 || pic.height != 32 * frames) {
        std::fprintf(stderr, "skinpack: %s is not %d cursor frames of 32 x 32\n", in.c_str(),
                     frames);
        return false;
    }
    Bytes header;
    Put32(header, 36);
    Put32(header, uint32_t(frames));
    Put32(header, uint32_t(frames));               // steps
    for (int i = 0; i < 4; ++i) Put32(header, 0);  // size, bits, planes: from the frames
    Put32(header, uint32_t(jiffies));
    Put32(header, 1);  // the frames are icon resources
    Bytes list = {'f', 'r', 'a', 'm'};
    for (int f = 0; f < frames; ++f)
        PutChunk(list, "icon", CursorFile(&pic.bgra[size_t(f) * 32 * 32 * 4], hotX, hotY));
    Bytes body = {'A', 'C', 'O', 'N'};
    PutChunk(body, "anih", header);
    PutChunk(body, "LIST", list);
    Bytes file;
    PutChunk(file, "RIFF", body);
    return ppswriter::WriteFile(out, file);
}

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

int Int(const std::string& text) {
    return std::atoi(text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skinpack <manifest>\n");
        return 2;
    }
    FILE* manifest = std::fopen(argv[1], "rb");
    if (!manifest) {
        std::fprintf(stderr, "skinpack: cannot read %s\n", argv[1]);
        return 1;
    }
    char buffer[4096];
    int line = 0, failed = 0;
    while (std::fgets(buffer, sizeof buffer, manifest)) {
        ++line;
        std::string text(buffer);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (text.empty() || text[0] == '#') continue;
        const std::vector<std::string> f = Split(text);
        bool ok = false;
        if (f[0] == "quad" && f.size() == 4) {
            ok = PackQuad(f[1], f[2], f[3]);
        } else if (f[0] == "pps" && (f.size() == 5 || f.size() == 6)) {
            ok = PackPps(f[1], f[2], Int(f[3]), Int(f[4]), f.size() == 6 ? f[5] : std::string());
        } else if (f[0] == "ani" && f.size() == 7) {
            ok = PackAni(f[1], f[2], Int(f[3]), Int(f[4]), Int(f[5]), Int(f[6]));
        } else {
            std::fprintf(stderr, "skinpack: line %d is no job\n", line);
        }
        if (!ok) {
            std::fprintf(stderr, "skinpack: line %d failed: %s\n", line, text.c_str());
            ++failed;
        }
    }
    std::fclose(manifest);
    return failed ? 1 : 0;
}
