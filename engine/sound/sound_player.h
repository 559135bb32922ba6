// The engine's sound player: short effects and one background music track. Effects go through
// the BASS library when it could be loaded (cached samples, at most three playbacks of one sample
// at once), otherwise through the Windows effect calls; music goes through MCI string commands
// and is started again whenever it has stopped. The engine core embeds one player; the game sets
// its sound folder and mute switch, the buttons play the executable's sound resources and scripts
// play effects by name.
#pragma once

#include <cstdint>

class SoundPlatform;

class SoundPlayer {
 public:
  SoundPlayer() = default;
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  // The folder put before effect and music names; it ends in a backslash.
  void SetSoundDir(const char* folder);
  const char* GetSoundDir() const { return m_soundDir; }
  // Tries the BASS library; its module handle (effects then use it) or 0.
  intptr_t EnableBass();
  void DisableBass() { m_bassActive = 0; }
  int32_t IsBassActive() const { return m_bassActive; }
  // While set, every effect returns at once without playing.
  void SetMute(int32_t flag) { m_mute = flag ? 1 : 0; }
  int32_t IsMuted() const { return m_mute; }
  // The volume (0 to 100) of the older BASS generation's playbacks.
  void SetVolume(int32_t volume);
  int32_t GetVolume() const { return m_volume; }

  // An effect of the sound folder, one by full path, one of the executable's resources (the
  // engine passes the resource type "sound"). Each effect that is not muted is written to the
  // engine log ("播放音效:" and its path, or 系统音效 and the resource id), so that what the
  // player was asked for can be set beside what was heard. (<mmsystem.h> renames PlaySound to
  // PlaySoundA in the files that include it; the second name serves those files.)
  void PlaySound(const char* name) { PlayFolderSound(name); }
#if defined(_WIN32) && !defined(PlaySound)
  void PlaySoundA(const char* name) { PlayFolderSound(name); }
#endif
  void PlayFolderSound(const char* name);
  void PlaySoundFile(const char* path);
  void PlayResourceSound(int32_t id, const char* type);

  // Music of the sound folder: opened (an open one is closed first; the result is the length
  // MCI reports, 0 when it reports none), played and looped, closed. UpdateMusic runs once per
  // engine tick and asks MCI every 101st call whether the music has stopped, to start it again.
  int32_t OpenMusic(const char* name);
  void PlayMusic();
  void CloseMusic();
  void UpdateMusic();
  int32_t IsMusicOpen() const { return m_musicOpen; }
  int32_t IsMusicPlaying() const { return m_musicPlaying; }
  const char* GetMusicPath() const { return m_musicPath; }

  // The platform this player uses (null: the process's, see GetSoundPlatform).
  void SetPlatform(SoundPlatform* platform) { m_platform = platform; }

 private:
  SoundPlatform* Platform() const;
  uint32_t GetSample(const char* name);
  uint32_t GetResourceSample(int32_t id, const char* type);
  void PlaySample(uint32_t sample);
  int32_t OpenMusicDevice();
  // "<verb> <music path><tail>" to MCI with the reply buffer; false when it would not fit.
  bool SendMusicCommand(const char* verb, const char* tail, uint32_t replySize);
  // Sound folder + name into out (260 bytes); false when it would not fit.
  bool InSoundDir(const char* name, char* out) const;

  char m_reply[260] = {};
  int32_t m_musicOpen = 0;
  int32_t m_musicPlaying = 0;
  int32_t m_loop = 0;
  int32_t m_volume = 50;
  int32_t m_pollInterval = 100;
  int32_t m_pollCountdown = 0;
  uint32_t m_lastStatus = 0;
  int32_t m_mute = 0;
  char m_musicPath[260] = {};
  char m_soundDir[260] = {};
  int32_t m_bassActive = 0;
  SoundPlatform* m_platform = nullptr;
};
