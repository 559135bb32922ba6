// The sound checker's counting: sounds laid over each other in a capture as the mixer lays them
// (added, clipped) are each found once where they start; a sound cut short, one at another
// loudness and one that was never played are not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "testbed/soundcheck/sound_counter.h"

namespace {

using soundcheck::Found;
using soundcheck::Sound;

constexpr size_t kRate = 44100;

std::vector<float> Noise(double seconds, uint32_t seed, float level, bool fading = true) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> u(-level, level);
  std::vector<float> s(size_t(seconds * kRate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = u(random) * (fading ? float(1.0 - double(i) / s.size()) : 1.0f);
  return s;
}

std::vector<float> Tones(double seconds, std::vector<double> hz, float level) {
  std::vector<float> s(size_t(seconds * kRate));
  for (size_t i = 0; i < s.size(); ++i) {
    double v = 0;
    for (double f : hz) v += std::sin(2 * M_PI * f * double(i) / kRate);
    s[i] = float(level * v / hz.size());
  }
  return s;
}

// A voice of sorts: a buzz whose pitch glides, in two words.
std::vector<float> Voice(float level) {
  std::vector<float> s(size_t(0.9 * kRate));
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    if (t > 0.35 && t < 0.55) continue;  // the pause between the words
    phase += 2 * M_PI * (180 + 60 * t) / kRate;
    s[i] = float(level * (0.6 * std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase)));
  }
  return s;
}

void Lay(std::vector<float>* capture, const std::vector<float>& sound, size_t at, double gain = 1, size_t length = 0) {
  if (!length) length = sound.size();
  for (size_t k = 0; k < length && at + k < capture->size(); ++k) (*capture)[at + k] += float(gain * sound[k]);
}

std::vector<size_t> Starts(const std::vector<Found>& found) {
  std::vector<size_t> at;
  for (const Found& f : found) at.push_back(f.at);
  return at;
}

TEST(SoundCheck, OverlappingSoundsAreEachFoundOnceWhereTheyStart) {
  const Sound deal{"deal", Noise(0.10, 1, 0.4f)};
  const Sound points{"points", Tones(0.35, {1320, 1760}, 0.5f)};
  const Sound voice{"voice", Voice(0.9f)};
  const Sound click{"click", Tones(0.03, {2200}, 0.25f)};
  std::vector<float> capture(6 * kRate, 0.0f);
  // Fourteen deals 40 ms apart: up to three sound at once.
  std::vector<size_t> deals;
  for (size_t i = 0; i < 14; ++i) deals.push_back(kRate / 2 + i * kRate * 40 / 1000);
  for (size_t at : deals) Lay(&capture, deal.samples, at);
  // A meld's points and its voice 15 ms later; a click in the voice's first word (found once the
  // voice is taken out); two clicks 100 ms apart in silence.
  const size_t meld = 2 * kRate;
  Lay(&capture, points.samples, meld);
  Lay(&capture, voice.samples, meld + kRate * 15 / 1000);
  Lay(&capture, click.samples, meld + kRate / 10);
  Lay(&capture, click.samples, 4 * kRate);
  Lay(&capture, click.samples, 4 * kRate + kRate / 10);
  for (float& v : capture) v = std::clamp(v, -1.0f, 1.0f);  // as the mixer clips

  const auto found = soundcheck::FindSounds(capture, {deal, points, voice, click}, {14, 1, 1, 3});
  EXPECT_EQ(Starts(found[0]), deals);
  EXPECT_EQ(Starts(found[1]), std::vector<size_t>{meld});
  EXPECT_EQ(Starts(found[2]), std::vector<size_t>{meld + kRate * 15 / 1000});
  EXPECT_EQ(Starts(found[3]), (std::vector<size_t>{meld + kRate / 10, 4 * kRate, 4 * kRate + kRate / 10}));
  for (const auto& list : found) {
    for (const Found& f : list) EXPECT_NEAR(f.gain, 1.0, 0.1);
  }
}

TEST(SoundCheck, SoundsCutShortAtAnotherLoudnessOrNeverPlayedAreNotFound) {
  const Sound points{"points", Tones(0.35, {1320, 1760}, 0.5f)};
  const Sound other{"other", Noise(0.3, 7, 0.5f)};
  const Sound absent{"absent", Noise(0.3, 8, 0.5f)};
  std::vector<float> capture(3 * kRate, 0.0f);
  Lay(&capture, points.samples, kRate / 4, 1, points.samples.size() / 4);  // cut after a quarter
  Lay(&capture, points.samples, kRate, 0.4);                                // far quieter
  Lay(&capture, other.samples, 2 * kRate);
  const auto found = soundcheck::FindSounds(capture, {points, other, absent});
  EXPECT_TRUE(found[0].empty()) << found[0].size();
  EXPECT_EQ(Starts(found[1]), std::vector<size_t>{2 * kRate});
  EXPECT_TRUE(found[2].empty());
}

TEST(SoundCheck, ASoundWithADropoutIsFoundInPiecesAndOneThatOnlySharesItsStartIsNot) {
  // Two sounds that share their first third, as the calls 小五 and 小六 share their first word.
  const std::vector<float> five = Noise(0.3, 21, 0.5f, false);
  std::vector<float> six(five.begin(), five.begin() + kRate / 10);
  const std::vector<float> tail = Noise(0.2, 22, 0.5f, false);
  six.insert(six.end(), tail.begin(), tail.end());
  const Sound a{"five", five}, b{"six", six};
  std::vector<float> capture(3 * kRate, 0.0f);
  // Five with 10 ms of silence put into its middle, so that neither side of it holds most of it;
  // six whole.
  const size_t at = kRate / 2, cut = kRate * 15 / 100, gap = 441;
  Lay(&capture, std::vector<float>(five.begin(), five.begin() + cut), at);
  Lay(&capture, std::vector<float>(five.begin() + cut, five.end()), at + cut + gap);
  Lay(&capture, six, 2 * kRate);
  const auto found = soundcheck::FindSounds(capture, {a, b}, {2, 1});
  ASSERT_EQ(found[0].size(), 1u);  // not also at six's place
  EXPECT_EQ(found[0][0].at, at);
  EXPECT_EQ(found[0][0].dropouts, 1);
  ASSERT_EQ(found[1].size(), 1u);
  EXPECT_EQ(found[1][0].at, 2 * kRate);
  EXPECT_EQ(found[1][0].dropouts, 0);
}

TEST(SoundCheck, CorrelationByBlocksMatchesTheSum) {
  std::vector<float> signal = Noise(0.5, 3, 1.0f), sound = Noise(0.01, 4, 1.0f);
  const std::vector<double> c = soundcheck::Correlate(signal, sound);
  ASSERT_EQ(c.size(), signal.size() - sound.size() + 1);
  for (size_t n : {size_t(0), size_t(1), size_t(4000), size_t(7777), c.size() - 1}) {
    double sum = 0;
    for (size_t k = 0; k < sound.size(); ++k) sum += double(signal[n + k]) * sound[k];
    EXPECT_NEAR(c[n], sum, 1e-6 * (1 + std::fabs(sum))) << n;
  }
}

}  // namespace
