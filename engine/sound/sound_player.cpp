#include "engine/sound/sound_player.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/resource/resource_manager.h"
#include "engine/sound/sound_platform.h"
#include "engine/util/fileutil.h"
#include "engine/util/gamelog.h"

namespace {

constexpr uint32_t kEffectFlags = kSndAsync | kSndNoStop | kSndFilename;      // 0x20011
constexpr uint32_t kResourceFlags = kSndResource | kSndNoStop | kSndAsync;    // 0x40015

// Copies a text into a 260-byte field, cut so that no double-byte character is split.
void CopyField(char* field, const char* text) {
  const size_t n = text ? GbkSafeLength(text, std::strlen(text), 259) : 0;
  if (n) std::memcpy(field, text, n);
  field[n] = 0;
}

}  // namespace

SoundPlatform* SoundPlayer::Platform() const { return m_platform ? m_platform : GetSoundPlatform(); }

void SoundPlayer::SetSoundDir(const char* folder) { CopyField(m_soundDir, folder); }

void SoundPlayer::SetVolume(int32_t volume) {
  m_volume = volume < 0 ? 0 : (volume > 100 ? 100 : volume);
}

intptr_t SoundPlayer::EnableBass() {
  const intptr_t module = ResourceManager::GetInstance()->LoadBass();
  if (module) m_bassActive = 1;
  return module;
}

bool SoundPlayer::InSoundDir(const char* name, char* out) const {
  if (!name) return false;
  const size_t dir = std::strlen(m_soundDir), n = std::strlen(name);
  // A path that does not fit is not played at all: cut, it would name another file.
  if (dir + n >= 260) return false;
  std::memcpy(out, m_soundDir, dir);
  std::memcpy(out + dir, name, n + 1);
  return true;
}

uint32_t SoundPlayer::GetSample(const char* name) {
  if (!m_bassActive) return 0;
  ResourceManager* resources = ResourceManager::GetInstance();
  const uint32_t cached = resources->FindSample(name);
  return cached ? cached : resources->LoadSample(name);
}

uint32_t SoundPlayer::GetResourceSample(int32_t id, const char* type) {
  if (!m_bassActive) return 0;
  char name[300];
  std::snprintf(name, sizeof name, "系统音效%d%s%s", id, type ? type : "", ".sound");
  ResourceManager* resources = ResourceManager::GetInstance();
  const uint32_t cached = resources->FindSample(name);
  return cached ? cached : resources->LoadSampleFromResource(id, name, type);
}

void SoundPlayer::PlaySample(uint32_t sample) {
  const bool older = (ResourceManager::GetInstance()->GetBassFlags() & 2) != 0;
  Platform()->BassPlaySample(sample, older, m_volume);
}

void SoundPlayer::PlayFolderSound(const char* name) {
  if (m_mute || !name) return;
  char path[260];
  if (!InSoundDir(name, path)) return;
  WriteGameLog("播放音效:%s", path);
  if (m_bassActive) {
    if (const uint32_t sample = GetSample(path)) PlaySample(sample);
    return;
  }
  Platform()->PlaySoundFile(path, kEffectFlags);
}

void SoundPlayer::PlaySoundFile(const char* path) {
  if (m_mute || !path) return;
  WriteGameLog("播放音效:%s", path);
  if (m_bassActive) {
    if (const uint32_t sample = GetSample(path)) PlaySample(sample);
    return;
  }
  Platform()->PlaySoundFile(path, kEffectFlags);
}

void SoundPlayer::PlayResourceSound(int32_t id, const char* type) {
  if (m_mute) return;
  WriteGameLog("播放音效:系统音效%d", id);
  if (m_bassActive) {
    if (const uint32_t sample = GetResourceSample(id, type)) PlaySample(sample);
    return;
  }
  Platform()->PlaySoundResource(id, type, kResourceFlags);
}

// ---- music ------------------------------------------------------------------------------------

bool SoundPlayer::SendMusicCommand(const char* verb, const char* tail, uint32_t replySize) {
  char command[600];
  const int n = std::snprintf(command, sizeof command, "%s %s%s", verb, m_musicPath, tail);
  m_reply[0] = 0;
  if (n < 0 || static_cast<size_t>(n) >= sizeof command) return false;
  if (replySize > sizeof m_reply) replySize = sizeof m_reply;
  m_lastStatus = Platform()->SendMciString(command, m_reply, replySize);
  m_reply[sizeof m_reply - 1] = 0;
  return true;
}

int32_t SoundPlayer::OpenMusic(const char* name) {
  if (m_musicOpen) CloseMusic();
  char path[260];
  if (!InSoundDir(name, path)) return 0;
  std::memcpy(m_musicPath, path, sizeof path);
  Platform()->ToShortPath(m_musicPath, sizeof m_musicPath);
  m_musicPath[sizeof m_musicPath - 1] = 0;
  return OpenMusicDevice();
}

int32_t SoundPlayer::OpenMusicDevice() {
  SendMusicCommand("open", "", 260);
  SendMusicCommand("status", " length", 255);
  // A failed open leaves no number in the reply: the length is then 0, but the music counts as
  // open so that CloseMusic still closes whatever MCI may hold.
  const long length = std::strtol(m_reply, nullptr, 10);
  m_musicOpen = 1;
  return length > 0 && length <= INT32_MAX ? static_cast<int32_t>(length) : 0;
}

void SoundPlayer::PlayMusic() {
  if (!m_musicOpen) return;
  SendMusicCommand("play", "", 260);
  m_musicPlaying = 1;
  m_loop = 1;
  m_pollCountdown = m_pollInterval;
}

void SoundPlayer::CloseMusic() {
  if (!m_musicOpen) return;
  SendMusicCommand("close", "", 260);
  m_musicOpen = 0;
  m_musicPlaying = 0;
  m_loop = 0;
}

void SoundPlayer::UpdateMusic() {
  if (!m_musicPlaying || !m_loop) return;
  if (m_pollCountdown > 0) {
    --m_pollCountdown;
    return;
  }
  m_pollCountdown = m_pollInterval;
  SendMusicCommand("status", " mode", 260);
  if (std::strcmp(m_reply, "stopped") == 0) {
    m_musicPlaying = 0;
    SendMusicCommand("seek", " to start", 260);
    PlayMusic();
  }
}
