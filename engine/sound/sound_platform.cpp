// The process's sound platform and the native build's silent default.
#include <cstring>

#include "engine/sound/sound_platform.h"

namespace {

SoundPlatform* g_installed = nullptr;

#if !defined(_WIN32)
// No audio in the native build: every effect fails quietly, MCI knows no device, no BASS.
class SilentSoundPlatform : public SoundPlatform {
 public:
  bool PlaySoundFile(const char*, uint32_t) override { return false; }
  bool PlaySoundResource(int32_t, const char*, uint32_t) override { return false; }
  uint32_t SendMciString(const char*, char* reply, uint32_t replySize) override {
    if (reply && replySize) reply[0] = 0;
    return 263;  // no such device
  }
  void ToShortPath(char*, uint32_t) override {}
  const void* FindModuleResource(int32_t, const char*, uint32_t* size) override {
    if (size) *size = 0;
    return nullptr;
  }
  intptr_t LoadBass(bool* older) override {
    if (older) *older = false;
    return 0;
  }
  void UnloadBass() override {}
  uint32_t BassSampleLoad(bool, const void*, uint32_t, uint32_t, uint32_t) override { return 0; }
  void BassPlaySample(uint32_t, bool, int32_t) override {}
};
#endif

}  // namespace

#if !defined(_WIN32)
SoundPlatform* DefaultSoundPlatform() {
  static SilentSoundPlatform platform;
  return &platform;
}
#endif

SoundPlatform* GetSoundPlatform() { return g_installed ? g_installed : DefaultSoundPlatform(); }

SoundPlatform* SetSoundPlatform(SoundPlatform* platform) {
  SoundPlatform* previous = g_installed;
  g_installed = platform;
  return previous;
}
