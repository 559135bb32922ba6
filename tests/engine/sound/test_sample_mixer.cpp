// The audio library's mixer: what the output holds while channels play, the three places of a
// sample and the one that gives way, handles that stop answering, and the output thread mixing
// while the program loads, plays and frees.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "engine/sound/sample_mixer.h"

namespace {

PcmSound Sound(std::vector<int16_t> samples, uint16_t channels = 1, uint32_t rate = 44100) {
  PcmSound s;
  s.rate = rate;
  s.channels = channels;
  s.samples = std::move(samples);
  return s;
}

std::vector<int16_t> Mix(SampleMixer* mixer, size_t frames) {
  std::vector<int16_t> out(frames * 2, 12345);
  mixer->Mix(out.data(), frames);
  return out;
}

TEST(SampleMixer, ChannelsAddUpInTheOutputUntilEachEnds) {
  SampleMixer mixer(44100);
  EXPECT_EQ(Mix(&mixer, 2), (std::vector<int16_t>{0, 0, 0, 0}));  // silence when nothing plays

  const uint32_t mono = mixer.AddSample(Sound({100, 200, 300}), 3, 0);
  const uint32_t stereo = mixer.AddSample(Sound({1, -1, 2, -2}, 2), 3, 0);
  ASSERT_NE(mono, 0u);
  ASSERT_NE(stereo, 0u);
  const uint32_t a = mixer.GetChannel(mono, false);
  const uint32_t b = mixer.GetChannel(stereo, false);
  EXPECT_EQ(mixer.State(a), ChannelState::kStopped);  // handed out, not yet played
  EXPECT_EQ(Mix(&mixer, 1), (std::vector<int16_t>{0, 0}));
  ASSERT_TRUE(mixer.Play(a, true));
  ASSERT_TRUE(mixer.Play(b, true));
  EXPECT_EQ(mixer.PlayingCount(), 2u);
  // Mono goes to both sides; each channel ends with its sound, the other plays on.
  EXPECT_EQ(Mix(&mixer, 2), (std::vector<int16_t>{101, 99, 202, 198}));
  EXPECT_EQ(mixer.State(b), ChannelState::kStopped);
  EXPECT_EQ(mixer.State(a), ChannelState::kPlaying);
  EXPECT_EQ(Mix(&mixer, 3), (std::vector<int16_t>{300, 300, 0, 0, 0, 0}));
  EXPECT_EQ(mixer.State(a), ChannelState::kStopped);
  EXPECT_EQ(mixer.PlayingCount(), 0u);

  // An ended channel plays again from its start; a paused one holds its place; a stopped one
  // starts over.
  ASSERT_TRUE(mixer.Play(a, false));
  EXPECT_EQ(Mix(&mixer, 1), (std::vector<int16_t>{100, 100}));
  ASSERT_TRUE(mixer.Pause(a));
  EXPECT_EQ(mixer.State(a), ChannelState::kPaused);
  EXPECT_EQ(Mix(&mixer, 1), (std::vector<int16_t>{0, 0}));
  ASSERT_TRUE(mixer.Play(a, false));
  EXPECT_EQ(Mix(&mixer, 1), (std::vector<int16_t>{200, 200}));
  ASSERT_TRUE(mixer.Stop(a));
  EXPECT_FALSE(mixer.Pause(a));
  ASSERT_TRUE(mixer.Play(a, false));
  EXPECT_EQ(Mix(&mixer, 1), (std::vector<int16_t>{100, 100}));
  ASSERT_TRUE(mixer.Play(a, true));  // restart
  EXPECT_EQ(Mix(&mixer, 1), (std::vector<int16_t>{100, 100}));
}

TEST(SampleMixer, LoudChannelsTogetherAreTurnedDownNotClipped) {
  SampleMixer mixer(44100);
  // Two loud tones at once (a sum of 1.8 times full scale), then one quiet tone alone.
  std::vector<int16_t> tone(4410);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(29000 * std::sin(double(i) * 0.0627));
  const uint32_t loud = mixer.AddSample(Sound(tone), 3, 0);
  for (int i = 0; i < 2; ++i) mixer.Play(mixer.GetChannel(loud, false), true);
  const std::vector<int16_t> together = Mix(&mixer, tone.size());
  // Never beyond 16 bits, never wrapped, and never flat at the top as clipping would be: the
  // output follows the tones' shape (it rises wherever they rise).
  int flat = 0;
  for (size_t i = 2; i < together.size(); i += 2) {
    ASSERT_LE(std::abs(int(together[i])), 32767);
    EXPECT_EQ(together[i] < 0, tone[i / 2] < 0) << i;
    flat += together[i] == together[i - 2] && std::abs(int(together[i])) > 30000;
  }
  EXPECT_LE(flat, 2);
  EXPECT_GT(*std::max_element(together.begin(), together.end()), 30000);  // still loud

  // Once the loud part is over the gain comes back: after half a second a quiet sound plays at
  // its own level again, and one that fits from the start is passed on as it is.
  const uint32_t quiet = mixer.AddSample(Sound(std::vector<int16_t>(44100, 1000)), 3, 0);
  mixer.Play(mixer.GetChannel(quiet, false), true);
  const std::vector<int16_t> after = Mix(&mixer, 44100);
  EXPECT_LT(after[0], 1000);
  EXPECT_EQ(after[after.size() - 2], 1000);
  SampleMixer fresh(44100);
  const uint32_t fits = fresh.AddSample(Sound({32767, -32768, 5}), 3, 0);
  fresh.Play(fresh.GetChannel(fits, false), true);
  EXPECT_EQ(Mix(&fresh, 3), (std::vector<int16_t>{32767, 32767, -32768, -32768, 5, 5}));
}

TEST(SampleMixer, AFourthChannelReplacesTheOneThatHasPlayedLongest) {
  SampleMixer mixer(44100);
  std::vector<int16_t> ramp(100);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i);
  const uint32_t over = mixer.AddSample(Sound(ramp), 3, kMixerOverPos);
  const uint32_t plain = mixer.AddSample(Sound(ramp), 3, 0);
  uint32_t first[3], second[3];
  for (int i = 0; i < 3; ++i) {
    first[i] = mixer.GetChannel(over, false);
    second[i] = mixer.GetChannel(plain, false);
    ASSERT_NE(first[i], 0u);
    ASSERT_TRUE(mixer.Play(first[i], true));
    ASSERT_TRUE(mixer.Play(second[i], true));
    Mix(&mixer, 10);  // each started 10 frames after the one before
  }
  EXPECT_EQ(std::set<uint32_t>(first, first + 3).size(), 3u);
  // Without the flag, or asking for a new one only, there is no fourth.
  EXPECT_EQ(mixer.GetChannel(plain, false), 0u);
  EXPECT_EQ(mixer.GetChannel(over, true), 0u);
  const uint32_t fourth = mixer.GetChannel(over, false);
  ASSERT_NE(fourth, 0u);
  // The first one gave way: its handle answers no more; the others play on.
  EXPECT_EQ(mixer.State(first[0]), ChannelState::kStopped);
  EXPECT_FALSE(mixer.Play(first[0], true));
  EXPECT_EQ(mixer.State(first[1]), ChannelState::kPlaying);
  EXPECT_EQ(mixer.State(first[2]), ChannelState::kPlaying);
  ASSERT_TRUE(mixer.Play(fourth, true));
  // Output of the "over" sample's channels now: 0 (the fourth) + 20 + 10, and the plain
  // sample's three: 30 + 20 + 10.
  std::vector<int16_t> out = Mix(&mixer, 1);
  EXPECT_EQ(out[0], 0 + 20 + 10 + 30 + 20 + 10);
  EXPECT_EQ(mixer.PlayingCount(), 6u);

  // Once the channels have ended their places are free again, with new handles.
  Mix(&mixer, 100);
  EXPECT_EQ(mixer.PlayingCount(), 0u);
  const uint32_t again = mixer.GetChannel(plain, false);
  EXPECT_NE(again, 0u);
  for (uint32_t old : second) EXPECT_NE(again, old);
}

TEST(SampleMixer, FreedSamplesAndTheirChannelsAnswerNoMore) {
  std::set<uint32_t> seen;
  uint32_t sample = 0, channel = 0;
  {
    SampleMixer mixer(44100);
    // What the mixer takes: a sound of its rate, of one or two channels, with a maximum.
    EXPECT_EQ(mixer.AddSample(Sound({1}, 1, 22050), 3, 0), 0u);
    EXPECT_EQ(mixer.AddSample(Sound({}), 3, 0), 0u);
    EXPECT_EQ(mixer.AddSample(Sound({1}), 0, 0), 0u);
    EXPECT_EQ(mixer.AddSample(Sound({1}), kMixerMaxChannels + 1, 0), 0u);
    EXPECT_EQ(mixer.AddSample(Sound({1, 2, 3}, 3), 3, 0), 0u);

    sample = mixer.AddSample(Sound(std::vector<int16_t>(1000, 50)), 3, 0);
    const uint32_t other = mixer.AddSample(Sound(std::vector<int16_t>(1000, 7)), 3, 0);
    channel = mixer.GetChannel(sample, false);
    const uint32_t kept = mixer.GetChannel(other, false);
    seen = {sample, other, channel, kept};
    EXPECT_EQ(seen.size(), 4u);  // sample and channel handles never meet
    mixer.Play(channel, true);
    mixer.Play(kept, true);
    EXPECT_EQ(mixer.SoundBytes(), 4000u);
    ASSERT_TRUE(mixer.FreeSample(sample));
    EXPECT_FALSE(mixer.FreeSample(sample));
    EXPECT_EQ(mixer.SampleCount(), 1u);
    EXPECT_EQ(mixer.SoundBytes(), 2000u);
    EXPECT_EQ(mixer.GetChannel(sample, false), 0u);
    EXPECT_FALSE(mixer.Play(channel, true));
    EXPECT_FALSE(mixer.Stop(channel));
    EXPECT_EQ(Mix(&mixer, 1), (std::vector<int16_t>{7, 7}));  // the other plays on
    EXPECT_FALSE(mixer.Play(0, true));
  }
  // A mixer made after the first hands out other handles: one kept from before is refused.
  SampleMixer next(44100);
  const uint32_t fresh = next.AddSample(Sound({1}), 3, 0);
  const uint32_t freshChannel = next.GetChannel(fresh, false);
  EXPECT_EQ(seen.count(fresh), 0u);
  EXPECT_EQ(seen.count(freshChannel), 0u);
  EXPECT_FALSE(next.Play(channel, true));
  EXPECT_FALSE(next.FreeSample(sample));
}

TEST(SampleMixer, TheOutputThreadMixesWhileTheProgramLoadsPlaysAndFrees) {
  SampleMixer mixer(44100);
  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  std::thread output([&] {
    std::vector<int16_t> block(441 * 2);
    while (!done) {
      mixer.Mix(block.data(), 441);
      ++blocks;
    }
  });
  for (int round = 0; round < 300; ++round) {
    const uint32_t s = mixer.AddSample(Sound(std::vector<int16_t>(500 + round, int16_t(round))), 3, kMixerOverPos);
    for (int k = 0; k < 5; ++k) mixer.Play(mixer.GetChannel(s, false), true);
    if (round % 3) mixer.FreeSample(s);
  }
  while (blocks < 10) std::this_thread::yield();
  done = true;
  output.join();
  EXPECT_EQ(mixer.SampleCount(), 100u);
}

}  // namespace
