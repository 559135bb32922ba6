// The sound player for real under Wine: effects from files, from the sound folder and from the
// program's SOUND resources, mute, and music that loops, each both through the Windows calls and
// through our audio library (bass.dll beside this program, as beside dovi.exe), where effects
// played together are all heard. The run's ALSA device writes every opening of the sound device
// into a capture file of its own (cmake/alsa-capture.conf); the tests read them back and check
// what was played: its length and its frequency.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/resource/resource_manager.h"
#include "engine/sound/sound_player.h"
#include "engine/util/paths.h"
#include "tests/common/win32/sound_capture.h"

namespace {

using namespace soundcapture;

std::string WaveFolder() { return std::string(GetModuleFolder()) + "..\\testwaves\\"; }

// The parameter: through the audio library.
class SoundCaptureTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(CaptureFolder().empty()) << "DOVI_SOUND_CAPTURE is not set";
    ClearCaptures();
    if (GetParam()) ASSERT_NE(m_player.EnableBass(), 0) << "bass.dll beside the test";
  }
  void TearDown() override {
    m_player.CloseMusic();
    // The library's output stays open until it is unloaded: its capture ends there.
    m_player.DisableBass();
    ResourceManager::GetInstance()->UnloadBass();
    ClearCaptures();
  }
  SoundPlayer m_player;
};

::testing::AssertionResult IsTone(const Played& p, double hz, double seconds) {
  const double f = p.Frequency(), s = p.SoundSeconds();
  if (std::fabs(f - hz) > hz * 0.03 || s < seconds * 0.9 || s > seconds + 0.05) {
    return ::testing::AssertionFailure() << f << " Hz for " << s << " s, not " << hz << " Hz for "
                                         << seconds << " s (" << p.rate << " frames a second)";
  }
  return ::testing::AssertionSuccess();
}

TEST_P(SoundCaptureTest, AnEffectFileIsPlayed) {
  m_player.PlaySoundFile((WaveFolder() + "tone440.wav").c_str());
  ASSERT_TRUE(WaitForSounds(1));
  const std::vector<Heard> played = Sounds();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_TRUE(IsTone(played[0], 440, 0.3));
}

TEST_P(SoundCaptureTest, EffectsOfTheSoundFolderAndOfTheProgramsResources) {
  m_player.SetSoundDir(WaveFolder().c_str());
  m_player.PlaySound("tone1000.wav");
  ASSERT_TRUE(WaitForSounds(1));
  // SOUND resource 29000 of this program holds tone440.wav.
  m_player.PlayResourceSound(29000, "sound");
  ASSERT_TRUE(WaitForSounds(2));
  const std::vector<Heard> played = Sounds();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_TRUE(IsTone(played[0], 1000, 0.2));
  EXPECT_TRUE(IsTone(played[1], 440, 0.3));
}

TEST_P(SoundCaptureTest, MutedEffectsPlayNothing) {
  m_player.SetSoundDir(WaveFolder().c_str());
  m_player.SetMute(1);
  m_player.PlaySound("tone1000.wav");
  m_player.PlaySoundFile((WaveFolder() + "tone440.wav").c_str());
  m_player.PlayResourceSound(29001, "sound");
  Sleep(800);
  EXPECT_TRUE(Sounds().empty());
}

TEST_P(SoundCaptureTest, MusicIsStartedAgainWhenItHasStopped) {
  m_player.SetSoundDir(WaveFolder().c_str());
  EXPECT_EQ(m_player.OpenMusic("tone440.wav"), 300);
  m_player.PlayMusic();
  // The engine's ticks: the player asks every 101st tick whether the music has stopped.
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 60000 && Sounds().size() < 3) {
    for (int i = 0; i < 101; ++i) {
      m_player.UpdateMusic();
      Sleep(1);
    }
  }
  m_player.CloseMusic();
  ASSERT_TRUE(WaitForSounds(3));
  const std::vector<Heard> played = Sounds();
  ASSERT_GE(played.size(), 3u);
  for (const Played& p : played) EXPECT_TRUE(IsTone(p, 440, 0.3));
  EXPECT_EQ(m_player.IsMusicOpen(), 0);
}

// Through the library, effects asked for while others play are all heard, together: a voice that
// follows an effect, a button's sound and the effect of the same moment.
TEST_P(SoundCaptureTest, EffectsPlayedTogetherAreAllHeard) {
  if (!GetParam()) GTEST_SKIP() << "the Windows calls play one effect at a time";
  m_player.SetSoundDir(WaveFolder().c_str());
  m_player.PlaySound("tone660.wav");
  m_player.PlaySoundFile((WaveFolder() + "tone1000.wav").c_str());
  m_player.PlayResourceSound(29000, "sound");  // tone440
  ASSERT_TRUE(WaitForSounds(1));
  const std::vector<Heard> played = Sounds();
  ASSERT_EQ(played.size(), 1u);
  const Heard& h = played[0];
  const size_t window = h.rate / 20;
  for (double hz : {660.0, 1000.0, 440.0}) {
    double loudest = 0;
    for (size_t at = 0; at + window <= h.samples.size(); at += window / 2) {
      loudest = std::max(loudest, ToneLevel(h, hz, at, window));
    }
    EXPECT_GT(loudest, 0.25) << hz << " Hz";
  }
  EXPECT_NEAR(h.SoundSeconds(), 0.4, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Paths, SoundCaptureTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "AudioLibrary" : "WindowsCalls"; });

}  // namespace
