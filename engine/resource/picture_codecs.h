// The decoders of the common picture formats, one per format, behind DefaultPictureDecoder.
// Every one reads only inside the bytes it is given, checks a file's declared size against what
// its bytes can hold before it takes pixel memory, and refuses a file it cannot decode whole.
#pragma once

#include <cstdint>

#include "engine/resource/image_decoder.h"

// The format of a file by its first bytes; kUnknown when none of the decoders would take it.
PictureFormat DetectPictureFormat(const uint8_t* bytes, uint32_t length);
// True when the bytes begin with a TGA header this decoder reads (TGA has no signature).
bool IsTgaHeader(const uint8_t* bytes, uint32_t length);

// Each fills `out` (format, size, frames, pixels, delays) and returns true, or returns false
// with `out` untouched. maxBytes bounds the decoded size (all frames at 4 bytes a pixel).
bool DecodePng(const uint8_t* bytes, uint32_t length, uint64_t maxBytes, DecodedPicture* out);
bool DecodeBmp(const uint8_t* bytes, uint32_t length, uint64_t maxBytes, DecodedPicture* out);
bool DecodeGif(const uint8_t* bytes, uint32_t length, uint64_t maxBytes, DecodedPicture* out);
bool DecodeJpeg(const uint8_t* bytes, uint32_t length, uint64_t maxBytes, DecodedPicture* out);
bool DecodeTga(const uint8_t* bytes, uint32_t length, uint64_t maxBytes, DecodedPicture* out);

// Whether a PNG tRNS chunk of this length belongs to a picture of the colour type with that many
// palette entries read so far (a paletted picture's tRNS follows its PLTE).
bool PngTransparencyFits(uint8_t colourType, uint32_t paletteEntries, uint32_t length);

// The colour table of a GIF picture when the file has neither a global nor a local one.
constexpr uint32_t kGifDefaultColourEntries = 256;
const uint8_t* GifDefaultColourTable();  // red, green, blue of each entry

// Little-endian and big-endian words of the formats (the caller has checked the bytes exist).
inline uint32_t PictureLe16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
inline uint32_t PictureLe32(const uint8_t* p) { return PictureLe16(p) | (PictureLe16(p + 2) << 16); }
inline uint32_t PictureBe16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
inline uint32_t PictureBe32(const uint8_t* p) { return (PictureBe16(p) << 16) | PictureBe16(p + 2); }
