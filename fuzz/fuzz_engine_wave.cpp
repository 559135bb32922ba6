// The audio library's wave reader on arbitrary bytes: refused with nothing kept, or a sound of one
// or two channels at the mixer's rate whose length follows from the file's data chunk; the mixer
// then plays it to its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/sound/sample_mixer.h"
#include "engine/sound/wave_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The last byte picks the mixer's rate, so that conversions both ways are fed.
  const uint32_t rates[] = {44100, 48000, 22050, 8000};
  const uint32_t rate = size ? rates[data[size - 1] % 4] : 44100;
  PcmSound sound;
  const WaveError error = ReadWave(data, size, rate, &sound);
  if (error != WaveError::kNone) {
    if (!sound.samples.empty() || sound.channels != 0 || sound.rate != 0) std::abort();
    return 0;
  }
  if ((sound.channels != 1 && sound.channels != 2) || sound.rate != rate || sound.Frames() == 0) std::abort();
  if (sound.samples.size() % sound.channels || sound.Frames() >= kMaxSoundFrames) std::abort();
  // Source frames can be no more than the file's bytes.
  if (sound.Frames() > (uint64_t(size) * rate) / kMinWaveRate + 1) std::abort();
  if (sound.Frames() > 200000) return 0;  // long enough; mixing it teaches nothing new
  SampleMixer mixer(rate);
  const size_t frames = sound.Frames();
  const uint32_t sample = mixer.AddSample(std::move(sound), 3, kMixerOverPos);
  if (!sample) std::abort();
  for (int i = 0; i < 4; ++i) mixer.Play(mixer.GetChannel(sample, false), true);
  std::vector<int16_t> out(2 * 4096);
  for (size_t done = 0; done <= frames; done += 4096) mixer.Mix(out.data(), 4096);
  if (mixer.PlayingCount() != 0) std::abort();
  return 0;
}
