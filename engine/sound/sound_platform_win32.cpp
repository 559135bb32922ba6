// The sound player's platform on Windows: sndPlaySound and PlaySound, MCI string commands,
// short path names, the executable's resources, and bass.dll loaded at run time when it lies
// beside the executable.
#include <windows.h>
#include <mmsystem.h>

#include <cstring>

#include "engine/sound/sound_platform.h"
#include "engine/util/paths.h"

namespace {

// The two generations of the BASS interface differ in these calls.
using BassInitOld = BOOL(WINAPI*)(int device, DWORD freq, DWORD flags, HWND window);
using BassInitNew = BOOL(WINAPI*)(int device, DWORD freq, DWORD flags, HWND window,
                                  const GUID* clsid);
using BassVoid = BOOL(WINAPI*)();
using BassSampleLoadOld = DWORD(WINAPI*)(BOOL memory, const void* file, DWORD offset,
                                         DWORD length, DWORD max, DWORD flags);
using BassSampleLoadNew = DWORD(WINAPI*)(BOOL memory, const void* file, ULONGLONG offset,
                                         DWORD length, DWORD max, DWORD flags);
using BassSamplePlayEx = DWORD(WINAPI*)(DWORD sample, DWORD start, int freq, int volume, int pan,
                                        BOOL loop);
using BassSampleGetChannel = DWORD(WINAPI*)(DWORD sample, BOOL onlyNew);
using BassChannelPlay = BOOL(WINAPI*)(DWORD channel, BOOL restart);

// An export of the library as the function type it has.
template <typename Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// The first visible top-level window of the calling thread without owner: the main window.
BOOL CALLBACK FindMainWindow(HWND window, LPARAM found) {
  if (::IsWindowVisible(window) && !::GetWindow(window, GW_OWNER)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

class Win32SoundPlatform : public SoundPlatform {
 public:
  bool PlaySoundFile(const char* path, uint32_t flags) override {
    return ::sndPlaySoundA(path, flags) != FALSE;
  }

  // PlaySound looks for SND_RESOURCE sounds among the "WAVE" resources only; the program's
  // sounds are "SOUND" resources, which are found here and played from memory (resource memory
  // lives as long as the module, so asynchronous play may go on after the call).
  bool PlaySoundResource(int32_t id, const char* type, uint32_t flags) override {
    HMODULE module = ::GetModuleHandleA(nullptr);
    const char* name = MAKEINTRESOURCEA(id);
    if (::FindResourceA(module, name, "WAVE")) {
      return ::PlaySoundA(name, module, flags) != FALSE;
    }
    uint32_t size = 0;
    const void* data = FindModuleResource(id, type, &size);
    if (!data) return false;
    const DWORD memoryFlags = (flags & ~static_cast<DWORD>(kSndResource)) | kSndMemory;
    return ::PlaySoundA(static_cast<const char*>(data), nullptr, memoryFlags) != FALSE;
  }

  uint32_t SendMciString(const char* command, char* reply, uint32_t replySize) override {
    if (reply && replySize) reply[0] = 0;
    const MCIERROR error = ::mciSendStringA(command, reply, replySize, nullptr);
    if (reply && replySize) reply[replySize - 1] = 0;
    return error;
  }

  void ToShortPath(char* path, uint32_t size) override {
    char shorter[MAX_PATH];
    const DWORD n = ::GetShortPathNameA(path, shorter, sizeof shorter);
    if (n == 0 || n >= sizeof shorter || n >= size) return;
    std::memcpy(path, shorter, n + 1);
  }

  const void* FindModuleResource(int32_t id, const char* type, uint32_t* size) override {
    if (size) *size = 0;
    HMODULE module = ::GetModuleHandleA(nullptr);
    HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(id), type ? type : "SOUND");
    if (!found) return nullptr;
    HGLOBAL loaded = ::LoadResource(module, found);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (data && size) *size = ::SizeofResource(module, found);
    return data;
  }

  intptr_t LoadBass(bool* older) override {
    if (older) *older = false;
    // Only the library beside the executable: never one found elsewhere on the search path.
    HMODULE module = ::LoadLibraryA(ModuleFilePath("bass.dll"));
    if (!module) return 0;
    HWND window = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindMainWindow, reinterpret_cast<LPARAM>(&window));
    m_older = ::GetProcAddress(module, "BASS_SamplePlayEx") != nullptr;
    m_start = Export<BassVoid>(module, "BASS_Start");
    m_stop = Export<BassVoid>(module, "BASS_Stop");
    m_free = Export<BassVoid>(module, "BASS_Free");
    if (m_older) {
      m_playEx = Export<BassSamplePlayEx>(module, "BASS_SamplePlayEx");
      m_loadOld = Export<BassSampleLoadOld>(module, "BASS_SampleLoad");
      if (auto init = Export<BassInitOld>(module, "BASS_Init")) init(-1, 44100, 0, window);
    } else {
      m_getChannel = Export<BassSampleGetChannel>(module, "BASS_SampleGetChannel");
      m_channelPlay = Export<BassChannelPlay>(module, "BASS_ChannelPlay");
      m_loadNew = Export<BassSampleLoadNew>(module, "BASS_SampleLoad");
      if (auto init = Export<BassInitNew>(module, "BASS_Init")) init(-1, 44100, 0, window, nullptr);
    }
    if (m_start) m_start();
    m_module = module;
    if (older) *older = m_older;
    return reinterpret_cast<intptr_t>(module);
  }

  void UnloadBass() override {
    if (!m_module) return;
    if (m_stop) m_stop();
    if (m_free) m_free();
    ::FreeLibrary(m_module);
    *this = Win32SoundPlatform();
  }

  uint32_t BassSampleLoad(bool memory, const void* data, uint32_t length, uint32_t max,
                          uint32_t flags) override {
    if (!m_module) return 0;
    if (m_older) return m_loadOld ? m_loadOld(memory, data, 0, length, max, flags) : 0;
    return m_loadNew ? m_loadNew(memory, data, 0, length, max, flags) : 0;
  }

  void BassPlaySample(uint32_t sample, bool older, int32_t volume) override {
    if (!m_module) return;
    if (older) {
      if (m_playEx) m_playEx(sample, 0, -1, volume, -101, -1);
      return;
    }
    if (m_getChannel && m_channelPlay) m_channelPlay(m_getChannel(sample, FALSE), TRUE);
  }

 private:
  HMODULE m_module = nullptr;
  bool m_older = false;
  BassVoid m_start = nullptr;
  BassVoid m_stop = nullptr;
  BassVoid m_free = nullptr;
  BassSampleLoadOld m_loadOld = nullptr;
  BassSampleLoadNew m_loadNew = nullptr;
  BassSamplePlayEx m_playEx = nullptr;
  BassSampleGetChannel m_getChannel = nullptr;
  BassChannelPlay m_channelPlay = nullptr;
};

}  // namespace

SoundPlatform* DefaultSoundPlatform() {
  static Win32SoundPlatform platform;
  return &platform;
}
