// What the sound player needs of the platform: the Windows multimedia calls (the effect calls and
// MCI string commands), short path names, the executable's sound resources, and the optional
// BASS audio library loaded from bass.dll beside the executable. The windows build's
// implementation is engine/sound/sound_platform_win32.cpp; the native build's plays nothing and has
// no BASS. Tests install their own.
#pragma once

#include <cstdint>

// Flags of the effect calls.
enum : uint32_t {
  kSndAsync = 0x0001,
  kSndMemory = 0x0004,
  kSndNoStop = 0x0010,
  kSndFilename = 0x00020000,
  kSndResource = 0x00040004,
};

// BASS sample flag: a playback beyond the sample's maximum replaces the one that has played
// longest.
constexpr uint32_t kBassSampleOverPos = 0x20000;
constexpr uint32_t kBassMaxPlaybacks = 3;

class SoundPlatform {
 public:
  virtual ~SoundPlatform() = default;

  // ---- Windows multimedia ----
  // sndPlaySound of a file; true when it started.
  virtual bool PlaySoundFile(const char* path, uint32_t flags) = 0;
  // A sound resource of the executable (its id and resource type), played asynchronously
  // without interrupting a sound that plays; true when it started.
  virtual bool PlaySoundResource(int32_t id, const char* type, uint32_t flags) = 0;
  // mciSendString with a reply buffer of replySize bytes (always zero-terminated); the MCI
  // error code, 0 for success.
  virtual uint32_t SendMciString(const char* command, char* reply, uint32_t replySize) = 0;
  // The path in its short (8.3) form, in place; left as it is when there is none or it would
  // not fit into size bytes.
  virtual void ToShortPath(char* path, uint32_t size) = 0;

  // ---- the executable's resources ----
  // The bytes of a resource of the executable (id and type); null when there is none.
  virtual const void* FindModuleResource(int32_t id, const char* type, uint32_t* size) = 0;

  // ---- BASS ----
  // Loads bass.dll from the executable's folder, initialises (device -1, 44100 Hz, the
  // user-interface thread's main window) and starts it. 0 when there is no bass.dll or it
  // cannot be loaded; *older tells the older API generation (the one with BASS_SamplePlayEx).
  virtual intptr_t LoadBass(bool* older) = 0;
  // BASS_Stop, BASS_Free, then the library is unloaded.
  virtual void UnloadBass() = 0;
  // BASS_SampleLoad from a file (data is the path, length 0) or from memory; 0 on failure.
  virtual uint32_t BassSampleLoad(bool memory, const void* data, uint32_t length, uint32_t max,
                                  uint32_t flags) = 0;
  // Older generation: BASS_SamplePlayEx (sample, 0, default frequency, volume, default pan,
  // default loop); newer: a channel of the sample (BASS_SampleGetChannel), played from its
  // start (BASS_ChannelPlay with restart).
  virtual void BassPlaySample(uint32_t sample, bool older, int32_t volume) = 0;
};

// The build's own platform (never null); a platform installed with SetSoundPlatform replaces it
// (null restores the build's). Returns the previous one.
SoundPlatform* GetSoundPlatform();
SoundPlatform* SetSoundPlatform(SoundPlatform* platform);
// The build's default: the windows build's multimedia calls, or the native build's silence.
SoundPlatform* DefaultSoundPlatform();
