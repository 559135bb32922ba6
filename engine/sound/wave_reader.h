// The audio library's reader of PCM wave files (bass.dll beside the executable, basslib/): a RIFF
// WAVE file of 8- or 16-bit PCM, mono or stereo, at any rate, turned into 16-bit frames at the
// mixer's rate. It reads only within the bytes it is given; a damaged file, a cut one or one of
// another kind is refused with the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A sound ready to mix: 16-bit signed samples at `rate`, interleaved when stereo.
struct PcmSound {
  uint32_t rate = 0;
  uint16_t channels = 0;
  std::vector<int16_t> samples;
  size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

enum class WaveError {
  kNone,
  kNotWave,       // no "RIFF" ... "WAVE" header
  kNoFormat,      // no complete "fmt " chunk
  kNotPcm,        // compressed, floating-point or of more than two channels or 16 bits
  kBadFormat,     // a format whose fields contradict each other, or a rate out of range
  kNoData,        // no "data" chunk, or one without a whole frame
  kCut,           // a chunk that runs past the end of the file
  kTooLong,       // more frames at the mixer's rate than an effect may hold
};

// The longest sound a sample may hold, in frames at the mixer's rate (about six minutes at
// 44100 Hz): a header that claims more is not an effect.
constexpr size_t kMaxSoundFrames = size_t{1} << 24;
// Source rates the reader converts from.
constexpr uint32_t kMinWaveRate = 1000;
constexpr uint32_t kMaxWaveRate = 384000;

// Reads the wave file in data[0, size) and converts it to `rate` (kMinWaveRate..kMaxWaveRate).
// On failure *out is left empty.
WaveError ReadWave(const void* data, size_t size, uint32_t rate, PcmSound* out);
// An English phrase for the log and for tests.
const char* WaveErrorText(WaveError error);

// Converts 16-bit frames from one rate to another by linear interpolation between neighbouring
// frames; the first frame stays where it is and the result has ceil(frames * to / from) frames.
std::vector<int16_t> ConvertRate(const int16_t* samples, size_t frames, uint16_t channels,
                                 uint32_t from, uint32_t to);
