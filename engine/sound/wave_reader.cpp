#include "engine/sound/wave_reader.h"

#include <cstring>

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The tail of the sub-format identifier that every "extensible" format shares: its first two
// bytes are the plain format code.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t Half(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Word(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Format {
  uint16_t channels = 0;
  uint16_t bits = 0;
  uint32_t rate = 0;
};

WaveError ReadFormat(const uint8_t* body, uint32_t length, Format* format) {
  if (length < 16) return WaveError::kNoFormat;
  uint16_t tag = Half(body);
  format->channels = Half(body + 2);
  format->rate = Word(body + 4);
  const uint16_t blockAlign = Half(body + 12);
  format->bits = Half(body + 14);
  if (tag == kFormatExtensible) {
    // cbSize, valid bits, channel mask, then the sub-format.
    if (length < 40 || Half(body + 16) < 22) return WaveError::kNoFormat;
    if (std::memcmp(body + 26, kSubFormatTail, sizeof kSubFormatTail) != 0) return WaveError::kNotPcm;
    tag = Half(body + 24);
    const uint16_t valid = Half(body + 18);
    if (valid != 0 && valid != format->bits) return WaveError::kNotPcm;
  }
  if (tag != kFormatPcm) return WaveError::kNotPcm;
  if (format->channels < 1 || format->channels > 2) return WaveError::kNotPcm;
  if (format->bits != 8 && format->bits != 16) return WaveError::kNotPcm;
  if (blockAlign != format->channels * format->bits / 8) return WaveError::kBadFormat;
  if (format->rate < kMinWaveRate || format->rate > kMaxWaveRate) return WaveError::kBadFormat;
  return WaveError::kNone;
}

}  // namespace

const char* WaveErrorText(WaveError error) {
  switch (error) {
    case WaveError::kNone: return "read";
    case WaveError::kNotWave: return "not a wave file";
    case WaveError::kNoFormat: return "no format";
    case WaveError::kNotPcm: return "not 8- or 16-bit PCM of one or two channels";
    case WaveError::kBadFormat: return "a damaged format";
    case WaveError::kNoData: return "no sound data";
    case WaveError::kCut: return "cut short";
    case WaveError::kTooLong: return "too long for an effect";
  }
  return "?";
}

std::vector<int16_t> ConvertRate(const int16_t* samples, size_t frames, uint16_t channels,
                                 uint32_t from, uint32_t to) {
  if (from == to || frames == 0) return std::vector<int16_t>(samples, samples + frames * channels);
  const size_t out = size_t((uint64_t(frames) * to + from - 1) / from);
  std::vector<int16_t> result(out * channels);
  // The source position of each output frame in 32.32 fixed point: exact for every rate pair
  // within the reader's range over the longest sound.
  const uint64_t step = (uint64_t(from) << 32) / to;
  uint64_t position = 0;
  for (size_t i = 0; i < out; ++i, position += step) {
    size_t at = size_t(position >> 32);
    if (at >= frames) at = frames - 1;
    const size_t next = at + 1 < frames ? at + 1 : at;
    const int64_t fraction = int64_t(position & 0xFFFFFFFFu);
    for (uint16_t c = 0; c < channels; ++c) {
      const int64_t a = samples[at * channels + c], b = samples[next * channels + c];
      result[i * channels + c] = int16_t(a + (((b - a) * fraction) >> 32));
    }
  }
  return result;
}

WaveError ReadWave(const void* data, size_t size, uint32_t rate, PcmSound* out) {
  *out = PcmSound();
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    return WaveError::kNotWave;
  }
  if (rate < kMinWaveRate || rate > kMaxWaveRate) return WaveError::kBadFormat;
  // Writers often leave the RIFF length wrong; the chunks are walked up to the smaller of it and
  // the bytes there are.
  size_t end = size;
  const uint32_t riff = Word(bytes + 4);
  if (riff >= 4 && size_t(riff) + 8 < end) end = size_t(riff) + 8;

  Format format;
  bool haveFormat = false;
  const uint8_t* sound = nullptr;
  uint32_t soundLength = 0;
  size_t at = 12;
  while (end - at >= 8) {
    const uint8_t* chunk = bytes + at;
    const uint32_t length = Word(chunk + 4);
    if (length > end - at - 8) {
      // Junk after the two chunks that matter does not spoil the sound.
      if (haveFormat && sound) break;
      return WaveError::kCut;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
      const WaveError e = ReadFormat(chunk + 8, length, &format);
      if (e != WaveError::kNone) return e;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && !sound) {
      sound = chunk + 8;
      soundLength = length;
    }
    // Chunks are padded to an even length; the pad byte of the last one may be missing.
    const size_t next = size_t(length) + (length & 1u);
    if (next >= end - at - 8) break;
    at += 8 + next;
  }
  if (!haveFormat) return WaveError::kNoFormat;
  if (!sound) return WaveError::kNoData;
  const size_t frameBytes = size_t(format.channels) * format.bits / 8;
  const size_t frames = soundLength / frameBytes;  // a last partial frame is dropped
  if (frames == 0) return WaveError::kNoData;
  if (uint64_t(frames) * rate / format.rate >= kMaxSoundFrames) return WaveError::kTooLong;

  std::vector<int16_t> decoded(frames * format.channels);
  if (format.bits == 8) {
    for (size_t i = 0; i < decoded.size(); ++i) decoded[i] = int16_t((int(sound[i]) - 128) * 256);
  } else {
    for (size_t i = 0; i < decoded.size(); ++i) decoded[i] = int16_t(Half(sound + 2 * i));
  }
  out->rate = rate;
  out->channels = format.channels;
  out->samples = format.rate == rate ? std::move(decoded)
                                     : ConvertRate(decoded.data(), frames, format.channels, format.rate, rate);
  return WaveError::kNone;
}
