// The process's sound platform: the build's own unless a test installs another.
#include "engine/sound/sound_platform.h"

namespace {

SoundPlatform* g_installed = nullptr;

}  // namespace

SoundPlatform* GetSoundPlatform() { return g_installed ? g_installed : DefaultSoundPlatform(); }

SoundPlatform* SetSoundPlatform(SoundPlatform* platform) {
  SoundPlatform* previous = g_installed;
  g_installed = platform;
  return previous;
}
