// The sound player for real under Wine: effects from files, from the sound folder and from the
// program's SOUND resources, mute, and music that loops. The run's ALSA device writes every
// opening of the sound device into a capture file of its own (cmake/alsa-capture.conf); the
// tests read them back and check what was played: its length and its frequency.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/sound/sound_player.h"
#include "engine/util/paths.h"
#include "tests/common/win32/sound_capture.h"

namespace {

using namespace soundcapture;

std::string WaveFolder() { return std::string(GetModuleFolder()) + "..\\testwaves\\"; }

class SoundCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(CaptureFolder().empty()) << "DOVI_SOUND_CAPTURE is not set";
    ClearCaptures();
  }
  void TearDown() override {
    m_player.CloseMusic();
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

TEST_F(SoundCaptureTest, AnEffectFileIsPlayed) {
  m_player.PlaySoundFile((WaveFolder() + "tone440.wav").c_str());
  ASSERT_TRUE(WaitForCaptures(1));
  const std::vector<Played> played = ReadAll();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_TRUE(IsTone(played[0], 440, 0.3));
}

TEST_F(SoundCaptureTest, EffectsOfTheSoundFolderAndOfTheProgramsResources) {
  m_player.SetSoundDir(WaveFolder().c_str());
  m_player.PlaySound("tone1000.wav");
  ASSERT_TRUE(WaitForCaptures(1));
  std::vector<Played> played = ReadAll();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_TRUE(IsTone(played[0], 1000, 0.2));
  Sleep(200);
  ClearCaptures();
  // SOUND resource 29000 of this program holds tone440.wav.
  m_player.PlayResourceSound(29000, "sound");
  ASSERT_TRUE(WaitForCaptures(1));
  played = ReadAll();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_TRUE(IsTone(played[0], 440, 0.3));
}

TEST_F(SoundCaptureTest, MutedEffectsPlayNothing) {
  m_player.SetSoundDir(WaveFolder().c_str());
  m_player.SetMute(1);
  m_player.PlaySound("tone1000.wav");
  m_player.PlaySoundFile((WaveFolder() + "tone440.wav").c_str());
  m_player.PlayResourceSound(29001, "sound");
  Sleep(800);
  EXPECT_TRUE(ReadAll().empty());
}

TEST_F(SoundCaptureTest, MusicIsStartedAgainWhenItHasStopped) {
  m_player.SetSoundDir(WaveFolder().c_str());
  EXPECT_EQ(m_player.OpenMusic("tone440.wav"), 300);
  m_player.PlayMusic();
  // The engine's ticks: the player asks every 101st tick whether the music has stopped.
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 8000 && ReadAll().size() < 3) {
    for (int i = 0; i < 101; ++i) {
      m_player.UpdateMusic();
      Sleep(1);
    }
  }
  m_player.CloseMusic();
  ASSERT_TRUE(WaitForCaptures(3));
  const std::vector<Played> played = ReadAll();
  ASSERT_GE(played.size(), 3u);
  for (const Played& p : played) EXPECT_TRUE(IsTone(p, 440, 0.3));
  EXPECT_EQ(m_player.IsMusicOpen(), 0);
}

}  // namespace
