// The native build's sound platform: there is no audio, so every effect fails quietly, MCI knows
// no device and there is no BASS.
#include "engine/sound/sound_platform.h"

namespace {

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

}  // namespace

SoundPlatform* DefaultSoundPlatform() {
  static SilentSoundPlatform platform;
  return &platform;
}
