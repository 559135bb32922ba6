// Decoding of the common picture formats into ImageRecords, through one small interface.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/resource/image_record.h"

// The picture formats decoded here, told by a file's content (a renamed file keeps its format).
enum class PictureFormat { kUnknown, kPng, kBmp, kGif, kJpeg, kTga };

// A picture as the decoder hands it over: frames of 32-bit pixels (red, green, blue, alpha),
// top row first, each width x height.
struct DecodedPicture {
    PictureFormat format = PictureFormat::kUnknown;
    uint32_t width = 0;
    uint32_t height = 0;
    bool alphaValid = false;         // the format carried a real alpha channel
    uint32_t frameCount = 0;         // 0 for a still picture, else the number of frames
    std::vector<uint8_t> pixels;     // max(frameCount, 1) frames of width x height x 4 bytes
    std::vector<uint32_t> delaysMs;  // per frame, for animations
    // A picture stored with a palette: its entries (red, green, blue; 1 to 256), the index of
    // every pixel of every frame and the format's transparent index (-1 none). Empty when the
    // picture is true colour or when its pixels cannot all be told by index.
    std::vector<uint8_t> palette;
    std::vector<uint8_t> indices;
    int32_t transparentIndex = -1;
};

class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    // Decodes the bytes of a picture of the given format (lower-case extension with its dot).
    virtual bool Decode(const uint8_t* bytes, uint32_t length, const char* extension,
                        DecodedPicture* out) = 0;
};

// The decoder of this build: PNG, JPEG, GIF, BMP and TGA, each read by a decoder of the engine's
// own that stays inside the bytes it is given and refuses a file that cannot hold its pictures.
PictureDecoder* DefaultPictureDecoder();

// Largest decoded picture (all frames, 4 bytes a pixel) that is decoded at all; bigger ones are
// refused before any pixel memory is taken. 0 restores the default (the .pps reader's limit).
void SetPictureSizeLimit(uint64_t bytes);
uint64_t PictureSizeLimit();

// Reads the file and decodes it; 1 or 0.
int DecodeImageFile(const char* file, const char* extension, ImageRecord* record);
// Decodes a picture from memory into a fresh record; 1 or 0 (the record is untouched then).
int DecodeImage(const uint8_t* bytes, uint32_t length, const char* extension, ImageRecord* record);
// Frees what the record owns and zeroes it.
void FreeImageRecord(ImageRecord* record);
// The image extension whose RSHash is the key, or "".
const char* ImageExtensionOfKey(uint32_t key);
