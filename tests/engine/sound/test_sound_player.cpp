// The sound player against a recording platform: the Windows effect calls with their flags,
// mute, the MCI commands of the music and its restart, the BASS path with its sample cache, the
// log of what was asked for and of samples that failed, and the music stop at the end of the core.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/engine_core.h"
#include "engine/resource/resource_manager.h"
#include "engine/sound/sound_platform.h"
#include "engine/sound/sound_player.h"
#include "engine/system/kestrix_system.h"
#include "engine/util/paths.h"
#include "tests/engine/resource/res_test_util.h"
#include "tests/engine/sound/sound_test_util.h"

namespace {

using soundtest::RecordingPlatform;

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override { m_previous = SetSoundPlatform(&m_platform); }
  void TearDown() override {
    ResourceManager::GetInstance()->UnloadBass();
    SetSoundPlatform(m_previous);
    std::remove(ModuleFilePath("bass.dll"));
  }
  RecordingPlatform m_platform;
  SoundPlatform* m_previous = nullptr;
};

TEST_F(SoundTest, EffectsUseTheWindowsCallsWithTheirFlagsAndMuteSilencesThem) {
  SoundPlayer player;
  player.SetSoundDir("C:\\game\\sound\\Common\\");
  player.PlaySound("chi.wav");
  player.PlaySoundFile("D:\\voice\\1.wav");
  player.PlayResourceSound(29003, "sound");
  const std::vector<std::string> expected = {
      "file C:\\game\\sound\\Common\\chi.wav 0x20011",
      "file D:\\voice\\1.wav 0x20011",
      "resource 29003 sound 0x40015",
  };
  EXPECT_EQ(m_platform.calls, expected);

  m_platform.calls.clear();
  player.SetMute(1);
  player.PlaySound("chi.wav");
  player.PlaySoundFile("D:\\voice\\1.wav");
  player.PlayResourceSound(29003, "sound");
  EXPECT_TRUE(m_platform.calls.empty());
  player.SetMute(0);

  // A name that would not fit beside the folder plays nothing rather than another file.
  player.PlaySound(std::string(300, 'a').c_str());
  player.PlaySound(nullptr);
  EXPECT_TRUE(m_platform.calls.empty());
}

TEST_F(SoundTest, MusicIsOpenedInShortFormPlayedAndStartedAgainWhenItStops) {
  SoundPlayer player;
  player.SetSoundDir("C:\\Long Folder\\");
  m_platform.replies["status C:\\LONGFO~1\\bg.wav length"] = "51234";
  EXPECT_EQ(player.OpenMusic("bg.wav"), 51234);
  EXPECT_STREQ(player.GetMusicPath(), "C:\\LONGFO~1\\bg.wav");
  player.PlayMusic();
  std::vector<std::string> expected = {
      "mci open C:\\LONGFO~1\\bg.wav",
      "mci status C:\\LONGFO~1\\bg.wav length",
      "mci play C:\\LONGFO~1\\bg.wav",
  };
  EXPECT_EQ(m_platform.calls, expected);

  // The status is asked on every 101st tick; a playing music is left alone.
  m_platform.calls.clear();
  m_platform.replies["status C:\\LONGFO~1\\bg.wav mode"] = "playing";
  for (int i = 0; i < 100; ++i) player.UpdateMusic();
  EXPECT_TRUE(m_platform.calls.empty());
  player.UpdateMusic();
  EXPECT_EQ(m_platform.calls, std::vector<std::string>{"mci status C:\\LONGFO~1\\bg.wav mode"});

  m_platform.calls.clear();
  m_platform.replies["status C:\\LONGFO~1\\bg.wav mode"] = "stopped";
  for (int i = 0; i < 101; ++i) player.UpdateMusic();
  expected = {
      "mci status C:\\LONGFO~1\\bg.wav mode",
      "mci seek C:\\LONGFO~1\\bg.wav to start",
      "mci play C:\\LONGFO~1\\bg.wav",
  };
  EXPECT_EQ(m_platform.calls, expected);
  EXPECT_EQ(player.IsMusicPlaying(), 1);

  // Opening another music closes the first; a failed open reports no length but counts as open.
  m_platform.calls.clear();
  EXPECT_EQ(player.OpenMusic("none.mid"), 0);
  EXPECT_EQ(m_platform.calls.front(), "mci close C:\\LONGFO~1\\bg.wav");
  EXPECT_EQ(player.IsMusicOpen(), 1);
  EXPECT_EQ(player.IsMusicPlaying(), 0);
  player.UpdateMusic();  // not playing: nothing is asked
  m_platform.calls.clear();
  player.CloseMusic();
  player.CloseMusic();
  EXPECT_EQ(m_platform.calls, std::vector<std::string>{"mci close C:\\LONGFO~1\\none.mid"});
}

TEST_F(SoundTest, TheCoreStopsItsMusicWhenItEndsAndTheSystemChecksItEveryDrain) {
  {
    EngineCore core;
    core.GetSoundPlayer()->SetSoundDir("C:\\s\\");
    core.GetSoundPlayer()->OpenMusic("bg.wav");
    core.GetSoundPlayer()->PlayMusic();
    m_platform.calls.clear();
  }
  EXPECT_EQ(m_platform.calls, std::vector<std::string>{"mci close C:\\s\\bg.wav"});

  KestrixSystem system;
  system.InitGameSet();
  system.InitSystem();
  SoundPlayer* player = system.GetCore()->GetSoundPlayer();
  player->SetSoundDir("C:\\s\\");
  player->OpenMusic("loop.wav");
  player->PlayMusic();
  m_platform.replies["status C:\\s\\loop.wav mode"] = "stopped";
  m_platform.calls.clear();
  for (int i = 0; i < 101; ++i) system.ProcessMessages();
  ASSERT_EQ(m_platform.calls.size(), 3u);
  EXPECT_EQ(m_platform.calls[2], "mci play C:\\s\\loop.wav");
  system.CleanupSystem();
}

TEST_F(SoundTest, WithBassEffectsAreCachedSamplesAndOddExtensionsPlayNothing) {
  SoundPlayer player;
  player.SetSoundDir("C:\\snd\\");
  EXPECT_EQ(player.EnableBass(), 0);  // no bass.dll beside the executable
  EXPECT_EQ(player.IsBassActive(), 0);
  std::FILE* f = std::fopen(ModuleFilePath("bass.dll"), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(player.EnableBass(), 0x5000);
  ResourceManager* resources = ResourceManager::GetInstance();
  EXPECT_EQ(ResourceManager::GetInstance()->GetBassFlags() & 3u, 1u);

  m_platform.calls.clear();
  player.PlaySound("hu.wav");
  player.PlaySound("hu.wav");
  player.PlaySound("note.txt");
  player.PlayResourceSound(29001, "sound");
  player.PlayResourceSound(29001, "sound");
  const std::vector<std::string> expected = {
      "sample file C:\\snd\\hu.wav 3 0x20000", "play 1", "play 1",
      "find 29001 sound",  "sample memory 44 3 0x20000", "play 2", "play 2",
  };
  EXPECT_EQ(m_platform.calls, expected);
  EXPECT_NE(resources->FindSample("系统音效29001sound.sound"), 0u);
  EXPECT_EQ(resources->GetSampleCount(), 2u);


  // A name without extension is a ".sound" resource of the registry, loaded from memory.
  const std::string file = std::string(GetModuleFolder()) + "click_test.bin";
  f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("0123456789", f);
  std::fclose(f);
  const uint32_t id = resources->RegisterFile(file.c_str(), "click", ".sound", 0, 0);
  ASSERT_NE(id, 0u);
  m_platform.calls.clear();
  player.PlaySound("click");
  EXPECT_EQ(m_platform.calls,
            (std::vector<std::string>{"sample memory 10 3 0x20000", "play 3"}));
  resources->RemoveResource(id);
  std::remove(file.c_str());

  // The last engine's cleanup unloads the library and forgets the samples.
  resources->AddUser();
  resources->ReleaseAll();
  EXPECT_EQ(m_platform.calls.back(), "bass unload");
  EXPECT_EQ(resources->GetSampleCount(), 0u);
  EXPECT_EQ(resources->FindSample("系统音效29001sound.sound"), 0u);
}

TEST_F(SoundTest, EffectsAskedForAreLoggedAndASampleThatFailsIsLoggedAndTriedAgain) {
  TempDir dir;
  LogWatch log(dir.Root());
  SoundPlayer player;
  player.SetSoundDir("C:\\snd\\");
  player.PlaySound("a.wav");
  player.PlaySoundFile("D:\\v\\碰.wav");
  player.PlayResourceSound(29010, "sound");
  player.SetMute(1);
  player.PlaySound("muted.wav");
  player.SetMute(0);
  EXPECT_TRUE(log.Contains("播放音效:C:\\snd\\a.wav\r\n")) << log.Since();
  EXPECT_TRUE(log.Contains("播放音效:D:\\v\\碰.wav\r\n"));
  EXPECT_TRUE(log.Contains("播放音效:系统音效29010\r\n"));
  EXPECT_FALSE(log.Contains("muted"));

  std::FILE* f = std::fopen(ModuleFilePath("bass.dll"), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ASSERT_NE(player.EnableBass(), 0);
  m_platform.failLoads = true;
  m_platform.calls.clear();
  player.PlaySound("bad.wav");
  player.PlaySound("bad.wav");
  player.PlayResourceSound(29011, "sound");
  const std::vector<std::string> expected = {
      "sample file C:\\snd\\bad.wav 3 0x20000", "sample file C:\\snd\\bad.wav 3 0x20000",
      "find 29011 sound", "sample memory 44 3 0x20000"};
  EXPECT_EQ(m_platform.calls, expected);
  EXPECT_EQ(ResourceManager::GetInstance()->GetSampleCount(), 0u);
  EXPECT_TRUE(log.Contains("音效C:\\snd\\bad.wav加载失败!"));
  EXPECT_TRUE(log.Contains("音效系统音效29011sound.sound加载失败!"));
}

TEST_F(SoundTest, TheOlderBassGenerationPlaysWithTheVolume) {
  std::FILE* f = std::fopen(ModuleFilePath("bass.dll"), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  m_platform.olderBass = true;
  SoundPlayer player;
  ASSERT_NE(player.EnableBass(), 0);
  EXPECT_EQ(ResourceManager::GetInstance()->GetBassFlags() & 3u, 3u);
  player.SetVolume(130);
  EXPECT_EQ(player.GetVolume(), 100);
  player.SetVolume(35);
  m_platform.calls.clear();
  player.PlaySoundFile("C:\\x.ogg");
  EXPECT_EQ(m_platform.calls.back(), "play 1 older 35");
  player.DisableBass();
  player.PlaySoundFile("C:\\x.ogg");
  EXPECT_EQ(m_platform.calls.back(), "file C:\\x.ogg 0x20011");
}

}  // namespace
