// The audio library's mixer (bass.dll beside the executable, basslib/): the samples it holds,
// their playback channels and the one output stream they are mixed into. Portable: the library
// feeds the system's output from Mix on its own thread while the program's calls come from
// others, so every call takes the mixer's lock.
//
// A sample keeps at most `max` channels. A channel is handed out by GetChannel and then played,
// paused or stopped; when a played channel reaches its end it stops and its place is free again.
// When every place is taken by a channel that is playing, paused or waiting to be played, a
// sample loaded with kMixerOverPos gives the one that has played longest to the next GetChannel
// (its old handle no longer answers); without it GetChannel refuses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/sound/wave_reader.h"

// Sample flag: a channel asked for beyond the maximum replaces the one that has played longest.
constexpr uint32_t kMixerOverPos = 0x20000;
// The most channels one sample may keep.
constexpr uint32_t kMixerMaxChannels = 65535;

enum class ChannelState : uint32_t { kStopped = 0, kPlaying = 1, kPaused = 3 };

class SampleMixer {
 public:
  // The output: stereo 16-bit frames at `rate`.
  explicit SampleMixer(uint32_t rate);
  ~SampleMixer();
  SampleMixer(const SampleMixer&) = delete;
  SampleMixer& operator=(const SampleMixer&) = delete;

  uint32_t Rate() const { return m_rate; }

  // Takes a sound at the mixer's rate; its handle, or 0 when the sound is empty, of another rate,
  // or max is 0 or above kMixerMaxChannels. Handles (of samples and channels alike) are never
  // given twice in a process, so a handle kept past FreeSample or past the mixer's end is refused.
  uint32_t AddSample(PcmSound sound, uint32_t max, uint32_t flags);
  // Stops the sample's channels and frees its memory; false for an unknown handle.
  bool FreeSample(uint32_t sample);
  // A channel of the sample, ready to be played from its start; 0 when the sample is unknown or
  // every place is taken and none may be replaced (onlyNew forbids replacing).
  uint32_t GetChannel(uint32_t sample, bool onlyNew);

  // Starts (or resumes) the channel; restart plays it from its start. False for an unknown one.
  bool Play(uint32_t channel, bool restart);
  bool Pause(uint32_t channel);
  bool Stop(uint32_t channel);
  // kStopped for an unknown channel (as for one that has ended).
  ChannelState State(uint32_t channel) const;

  // Mixes `frames` stereo frames of every playing channel into out (2 x frames samples); where
  // their sum would not fit in 16 bits the output is turned down for a moment instead of clipped.
  // Silence when nothing plays.
  void Mix(int16_t* out, size_t frames);

  size_t SampleCount() const;
  size_t PlayingCount() const;
  // The bytes that the samples' sounds hold.
  size_t SoundBytes() const;

 private:
  struct Channel {
    uint32_t handle = 0;  // 0: a free place
    ChannelState state = ChannelState::kStopped;
    bool waiting = false;  // handed out, not yet played
    size_t position = 0;   // in frames
  };
  struct Sample {
    PcmSound sound;
    uint32_t max = 0;
    uint32_t flags = 0;
    std::vector<Channel> channels;
  };
  struct Place {
    uint32_t sample;
    size_t index;
  };

  Channel* FindChannel(uint32_t channel);
  const Channel* FindChannel(uint32_t channel) const;
  static bool Busy(const Channel& c) { return c.waiting || c.state != ChannelState::kStopped; }
  static uint32_t NextHandle();
  // From the channels' sum to the output, through the gain that keeps it within 16 bits.
  void Limit(const int32_t* sum, int16_t* out, size_t frames);

  const uint32_t m_rate;
  mutable std::mutex m_lock;
  std::map<uint32_t, std::unique_ptr<Sample>> m_samples;
  std::map<uint32_t, Place> m_channels;
  std::vector<int32_t> m_sum;  // the mixing buffer, kept between calls
  float m_gain = 1.0f;         // below 1 for a moment after a sum too loud for 16 bits
  std::vector<float> m_caps;   // the most gain each frame of the block takes
};
