// The audio library's cost: one second of output mixed from 1, 3, 8 and 16 mono effects at
// 44100 Hz in the library's 5 ms blocks, beside a plain memcpy of the same samples (what mixing
// must at least read); and a 22050 Hz wave file read and converted to 44100 Hz, beside a memcpy of
// the file. Each figure is the CPU time of one second of audio: a mix of 3 that takes 100 us uses
// a ten-thousandth of a core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "engine/sound/sample_mixer.h"
#include "engine/sound/wave_reader.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr size_t kBlock = kRate / 200;

std::vector<int16_t> Tone(size_t frames, double hz, uint32_t rate) {
  std::vector<int16_t> s(frames);
  for (size_t i = 0; i < frames; ++i) s[i] = int16_t(9000 * std::sin(2 * M_PI * hz * double(i) / rate));
  return s;
}

void BM_Mix(benchmark::State& state) {
  const int channels = int(state.range(0));
  SampleMixer mixer(kRate);
  std::vector<uint32_t> playing;
  for (int c = 0; c < channels; ++c) {
    PcmSound sound;
    sound.rate = kRate;
    sound.channels = 1;
    sound.samples = Tone(kRate + kBlock, 300 + 50 * c, kRate);
    const uint32_t sample = mixer.AddSample(std::move(sound), 3, kMixerOverPos);
    playing.push_back(mixer.GetChannel(sample, false));
  }
  std::vector<int16_t> out(kBlock * 2);
  for (auto _ : state) {
    for (uint32_t channel : playing) mixer.Play(channel, true);
    for (size_t done = 0; done < kRate; done += kBlock) {
      mixer.Mix(out.data(), kBlock);
      benchmark::DoNotOptimize(out.data());
    }
  }
}

void BM_MemcpyMix(benchmark::State& state) {
  const int channels = int(state.range(0));
  std::vector<std::vector<int16_t>> sounds;
  for (int c = 0; c < channels; ++c) sounds.push_back(Tone(kRate, 300 + 50 * c, kRate));
  std::vector<int16_t> out(kRate);
  for (auto _ : state) {
    for (const auto& s : sounds) {
      std::memcpy(out.data(), s.data(), s.size() * sizeof(int16_t));
      benchmark::ClobberMemory();
    }
  }
}

std::vector<uint8_t> WaveFile(uint32_t rate) {
  const std::vector<int16_t> tone = Tone(rate, 440, rate);
  std::vector<uint8_t> f;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f.push_back(uint8_t(v >> (8 * i)));
  };
  const uint32_t data = uint32_t(tone.size() * 2);
  f.insert(f.end(), {'R', 'I', 'F', 'F'});
  put(36 + data, 4);
  f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
  f.insert(f.end(), {'d', 'a', 't', 'a'});
  put(data, 4);
  for (int16_t v : tone) put(uint16_t(v), 2);
  return f;
}

void BM_ReadWave(benchmark::State& state) {
  const std::vector<uint8_t> file = WaveFile(22050);
  for (auto _ : state) {
    PcmSound sound;
    if (ReadWave(file.data(), file.size(), kRate, &sound) != WaveError::kNone) state.SkipWithError("refused");
    benchmark::DoNotOptimize(sound.samples.data());
  }
}

void BM_MemcpyWave(benchmark::State& state) {
  const std::vector<uint8_t> file = WaveFile(22050);
  for (auto _ : state) {
    std::vector<uint8_t> copy(file.size());
    std::memcpy(copy.data(), file.data(), file.size());
    benchmark::DoNotOptimize(copy.data());
  }
}

BENCHMARK(BM_Mix)->Arg(1)->Arg(3)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyMix)->Arg(1)->Arg(3)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadWave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyWave)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<benchratio::Goal> lines;
  for (const char* n : {"1", "3", "8", "16"}) {
    lines.push_back({std::string("BM_Mix/") + n, std::string("BM_MemcpyMix/") + n, 0,
                     std::string("a second of audio from ") + n + " channels / memcpy of their samples"});
  }
  lines.push_back({"BM_ReadWave", "BM_MemcpyWave", 0, "a second of 22050 Hz wave read at 44100 / memcpy of the file"});
  return benchratio::Main(argc, argv, lines);
}
