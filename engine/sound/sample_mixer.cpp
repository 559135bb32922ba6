#include "engine/sound/sample_mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

uint32_t SampleMixer::NextHandle() {
  static std::atomic<uint32_t> next{0};
  uint32_t handle;
  do {
    handle = ++next;
  } while (handle == 0);
  return handle;
}

SampleMixer::SampleMixer(uint32_t rate) : m_rate(rate) {}

SampleMixer::~SampleMixer() = default;

uint32_t SampleMixer::AddSample(PcmSound sound, uint32_t max, uint32_t flags) {
  if (sound.Frames() == 0 || sound.rate != m_rate || max == 0 || max > kMixerMaxChannels) return 0;
  if (sound.channels != 1 && sound.channels != 2) return 0;
  auto sample = std::make_unique<Sample>();
  sample->sound = std::move(sound);
  sample->max = max;
  sample->flags = flags;
  const uint32_t handle = NextHandle();
  std::lock_guard<std::mutex> hold(m_lock);
  m_samples[handle] = std::move(sample);
  return handle;
}

bool SampleMixer::FreeSample(uint32_t handle) {
  std::unique_ptr<Sample> gone;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_samples.find(handle);
    if (found == m_samples.end()) return false;
    for (const Channel& c : found->second->channels) {
      if (c.handle) m_channels.erase(c.handle);
    }
    gone = std::move(found->second);
    m_samples.erase(found);
  }
  return true;  // the sound's memory goes here, outside the lock the output thread waits on
}

uint32_t SampleMixer::GetChannel(uint32_t handle, bool onlyNew) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = m_samples.find(handle);
  if (found == m_samples.end()) return 0;
  Sample& sample = *found->second;
  Channel* place = nullptr;
  for (Channel& c : sample.channels) {
    if (!Busy(c)) {
      place = &c;
      break;
    }
  }
  if (!place && sample.channels.size() < sample.max) {
    sample.channels.emplace_back();
    place = &sample.channels.back();
  }
  if (!place && !onlyNew && (sample.flags & kMixerOverPos)) {
    place = &*std::max_element(sample.channels.begin(), sample.channels.end(),
                               [](const Channel& a, const Channel& b) { return a.position < b.position; });
  }
  if (!place) return 0;
  if (place->handle) m_channels.erase(place->handle);
  place->handle = NextHandle();
  place->state = ChannelState::kStopped;
  place->waiting = true;
  place->position = 0;
  m_channels[place->handle] = Place{handle, size_t(place - sample.channels.data())};
  return place->handle;
}

SampleMixer::Channel* SampleMixer::FindChannel(uint32_t channel) {
  auto found = m_channels.find(channel);
  if (found == m_channels.end()) return nullptr;
  return &m_samples.at(found->second.sample)->channels[found->second.index];
}

const SampleMixer::Channel* SampleMixer::FindChannel(uint32_t channel) const {
  return const_cast<SampleMixer*>(this)->FindChannel(channel);
}

bool SampleMixer::Play(uint32_t channel, bool restart) {
  std::lock_guard<std::mutex> hold(m_lock);
  Channel* c = FindChannel(channel);
  if (!c) return false;
  if (restart) c->position = 0;
  c->state = ChannelState::kPlaying;
  c->waiting = false;
  return true;
}

bool SampleMixer::Pause(uint32_t channel) {
  std::lock_guard<std::mutex> hold(m_lock);
  Channel* c = FindChannel(channel);
  if (!c || c->state != ChannelState::kPlaying) return false;
  c->state = ChannelState::kPaused;
  return true;
}

bool SampleMixer::Stop(uint32_t channel) {
  std::lock_guard<std::mutex> hold(m_lock);
  Channel* c = FindChannel(channel);
  if (!c) return false;
  c->state = ChannelState::kStopped;
  c->waiting = false;
  c->position = 0;
  return true;
}

ChannelState SampleMixer::State(uint32_t channel) const {
  std::lock_guard<std::mutex> hold(m_lock);
  const Channel* c = FindChannel(channel);
  return c ? c->state : ChannelState::kStopped;
}

void SampleMixer::Mix(int16_t* out, size_t frames) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_sum.assign(frames * 2, 0);
  int32_t* sum = m_sum.data();
  for (auto& entry : m_samples) {
    Sample& sample = *entry.second;
    const size_t length = sample.sound.Frames();
    const int16_t* sound = sample.sound.samples.data();
    for (Channel& c : sample.channels) {
      if (c.state != ChannelState::kPlaying) continue;
      const size_t n = std::min(frames, length - c.position);
      const int16_t* from = sound + c.position * sample.sound.channels;
      if (sample.sound.channels == 2) {
        for (size_t i = 0; i < 2 * n; ++i) sum[i] += from[i];
      } else {
        for (size_t i = 0; i < n; ++i) {
          sum[2 * i] += from[i];
          sum[2 * i + 1] += from[i];
        }
      }
      c.position += n;
      if (c.position >= length) {
        c.state = ChannelState::kStopped;
        c.position = 0;
      }
    }
  }
  Limit(sum, out, frames);
}

void SampleMixer::Limit(const int32_t* sum, int16_t* out, size_t frames) {
  // Where the sum does not fit in 16 bits the output is turned down rather than clipped (clipping
  // crackles wherever a few loud effects meet). Within the block the gain is already down a few
  // milliseconds before a loud frame, reached without a step; afterwards it comes back over about
  // a tenth of a second.
  m_caps.assign(frames, 1.0f);
  bool fits = m_gain >= 1.0f;
  constexpr size_t kHold = 128;  // a loud frame's gain holds for this many frames before it
  for (size_t j = 0; j < frames; ++j) {
    const int32_t l = sum[2 * j], r = sum[2 * j + 1];
    if (l >= -32768 && l <= 32767 && r >= -32768 && r <= 32767) continue;
    const int32_t peak = std::max(std::abs(l), std::abs(r));
    fits = false;
    const float cap = 32767.0f / float(peak);
    for (size_t i = j >= kHold ? j - kHold : 0; i <= j; ++i) m_caps[i] = std::min(m_caps[i], cap);
  }
  if (fits) {
    for (size_t i = 0; i < frames * 2; ++i) out[i] = int16_t(sum[i]);
    return;
  }
  constexpr float kFall = 1.0f / 64.0f;           // the most the gain falls in one frame
  const float release = 10.0f / float(m_rate);  // the share of the way back up in one frame
  float next = 1.0f;
  for (size_t i = frames; i-- > 0;) next = m_caps[i] = std::min(m_caps[i], next + kFall);
  for (size_t i = 0; i < frames; ++i) {
    m_gain = std::min(m_gain + (1.0f - m_gain) * release, m_caps[i]);
    if (m_gain > 0.999f && m_caps[i] >= 1.0f) m_gain = 1.0f;
    for (size_t side = 2 * i; side < 2 * i + 2; ++side) {
      const int32_t v = int32_t(std::lround(float(sum[side]) * m_gain));
      out[side] = int16_t(std::clamp(v, -32768, 32767));
    }
  }
}

size_t SampleMixer::SampleCount() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_samples.size();
}

size_t SampleMixer::PlayingCount() const {
  std::lock_guard<std::mutex> hold(m_lock);
  size_t n = 0;
  for (const auto& entry : m_samples) {
    for (const Channel& c : entry.second->channels) n += c.state == ChannelState::kPlaying;
  }
  return n;
}

size_t SampleMixer::SoundBytes() const {
  std::lock_guard<std::mutex> hold(m_lock);
  size_t n = 0;
  for (const auto& entry : m_samples) n += entry.second->sound.samples.size() * sizeof(int16_t);
  return n;
}
