// Reader of .pps images: one image of one or more equal frames, 8-bit palette (global by name
// or local) or 24-bit colour, optional alpha plane, optional frame durations, per-frame
// run-length and zlib coding. All numbers little-endian.
#pragma once

#include <cstdint>

#include "engine/resource/image_record.h"

// Header of a .pps file (32 bytes).
struct PpsHeader {
    uint8_t codec;
    uint32_t flags;
    uint16_t frameCount;
    uint16_t width;
    uint16_t height;
    uint32_t transparentIndex;
    uint32_t totalBytes;
    uint16_t paletteCount;
};

// Header of one frame block (20 bytes).
struct PpsFrameHeader {
    uint16_t flags;
    uint32_t duration;
    uint32_t part1Length;
    uint32_t part2Length;
    uint32_t decodedBytes;
};

enum : uint32_t {
    kPpsHeaderBytes = 32,
    kPpsFrameHeaderBytes = 20,
    kPpsPaletteNameBytes = 32,
    kPpsFrameIndexed = 0x01,
    kPpsFrameAlpha = 0x04,
    kPpsFrameZlib = 0x20,
    // Largest decoded image the reader accepts (all frames together).
    kPpsMaxDecodedBytes = 128u * 1024u * 1024u,
};

// Fills the record from the whole file and returns the decoded size of all frames, or 0. A file
// whose magic is not "pps" returns 0 and leaves the record untouched; a damaged file (lengths or
// counts past the data, a palette above 256 entries, a plane that does not decode, a frame
// duration of 0, sizes that do not fit the image) writes a log line, returns 0 and also leaves
// the record untouched. A global-palette image keeps the palette name (32 bytes plus a
// terminator) in `palette` until the resource manager binds it.
uint32_t ReadPps(const uint8_t* bytes, uint32_t length, ImageRecord* record);

// Decoders of the frame planes. Each returns the number of bytes written, or -1 when the input
// is damaged (a command runs past the input or past the output capacity).
int64_t DecodeRleBytes(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t capacity);
int64_t DecodeRlePixels(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t capacity);
// The first data part of a codec-6 frame: zlib when the frame flag 0x20 is set, else run-length coding of an
// index plane (frame flag 1) or of a colour plane.
int64_t DecodePpsPart(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t capacity,
                      uint32_t frameFlags);
// Interleaves planes: bits 8 gives index, alpha (2 bytes per pixel); otherwise three colour
// bytes and alpha (4 bytes per pixel).
void JoinPpsPlanes(const uint8_t* first, const uint8_t* alpha, uint8_t* out, uint32_t pixels,
                   int bits);
// Decodes one frame into out (capacity = the frame's decoded size); false when damaged.
bool DecodePpsFrame(const uint8_t* data, const PpsHeader& header, const PpsFrameHeader& frame,
                    uint8_t* out);
