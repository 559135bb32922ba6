// Wave files made byte by byte for the reader's and the mixer's tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wavetest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes* b, uint32_t v) {
  b->push_back(uint8_t(v));
  b->push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes* b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// One chunk: its four-letter id, its length (the body's unless given) and its body, padded to an
// even length.
inline Bytes Chunk(const char* id, const Bytes& body, int64_t length = -1) {
  Bytes b(id, id + 4);
  Put32(&b, length < 0 ? uint32_t(body.size()) : uint32_t(length));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
  return b;
}

struct Format {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  int blockAlign = -1;  // channels x bits / 8 unless given
};

inline Bytes FormatBody(const Format& f) {
  Bytes b;
  const uint32_t align = f.blockAlign < 0 ? f.channels * f.bits / 8 : uint32_t(f.blockAlign);
  Put16(&b, f.tag);
  Put16(&b, f.channels);
  Put32(&b, f.rate);
  Put32(&b, f.rate * align);
  Put16(&b, align);
  Put16(&b, f.bits);
  return b;
}

// The extensible form of a format: the sub-format's code (1 PCM, 3 floating point) in its GUID.
inline Bytes ExtensibleBody(Format f, uint16_t subFormat) {
  f.tag = 0xFFFE;
  Bytes b = FormatBody(f);
  Put16(&b, 22);
  Put16(&b, f.bits);
  Put32(&b, f.channels == 2 ? 3 : 4);
  Put16(&b, subFormat);
  const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  b.insert(b.end(), tail, tail + 14);
  return b;
}

// RIFF WAVE around the chunks, with the right RIFF length unless one is given.
inline Bytes Riff(const std::vector<Bytes>& chunks, int64_t riffLength = -1) {
  Bytes body{'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b{'R', 'I', 'F', 'F'};
  Put32(&b, riffLength < 0 ? uint32_t(body.size()) : uint32_t(riffLength));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

inline Bytes Samples16(const std::vector<int16_t>& s) {
  Bytes b;
  for (int16_t v : s) Put16(&b, uint16_t(v));
  return b;
}

// A plain 16-bit PCM file of these samples.
inline Bytes Wave16(const std::vector<int16_t>& samples, uint16_t channels = 1, uint32_t rate = 44100) {
  Format f;
  f.channels = channels;
  f.rate = rate;
  return Riff({Chunk("fmt ", FormatBody(f)), Chunk("data", Samples16(samples))});
}

}  // namespace wavetest
