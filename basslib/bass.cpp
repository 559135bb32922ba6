// Our own audio library, bass.dll beside dovi.exe, in place of the platform's: the newer of its
// two interfaces (no BASS_SamplePlayEx). It holds samples read from PCM wave files and mixes every
// playing channel into one output stream of the system's waveOut device: 16-bit stereo at the
// rate BASS_Init asks for (44100 Hz from the engine), in buffers of 5 ms, so that any number of
// sounds overlap. One thread of the library's own refills each buffer as the device hands it
// back. Ten buffers are queued at first: a sound starts about 50 ms after it is asked for. Less
// is not enough under Wine, whose own output path holds about that much (with less the stream
// falls silent for a moment every few buffers). When the thread finds all buffers but one handed
// back, it came late for the device (a busy machine): it queues two more from then on, up to
// 120 ms. Once nothing has played for a second the output rests: the thread closes the device
// and waits for the next channel to be played, then opens it again (well under a millisecond
// once the system's output is set up), so that an idle program does not feed the device silence
// 200 times a second: under Wine each buffer is several calls into the Wine server, and the
// system's own output thread runs as long as a device is open.
//
// The program calls BASS_Init, BASS_Start, BASS_SampleLoad (from a file or from memory),
// BASS_SampleGetChannel, BASS_ChannelPlay, BASS_Stop and BASS_Free; BASS_SampleFree and the
// channel's pause, stop and state answer as well. The other calls the program looks up answer as a
// library with nothing of that kind would: there are no streams, no attributes and no positions.
//
// Nothing outlives BASS_Free: it ends the output thread, closes the device and frees every sample
// with its channels; handles kept from before are refused afterwards. The output thread holds a
// reference to the library, so the code it runs stays loaded until it has ended even when the
// library is unloaded without BASS_Free.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/sound/sample_mixer.h"
#include "engine/sound/wave_reader.h"

#define BASS_EXPORT extern "C" __declspec(dllexport)

using QWORD = uint64_t;

namespace {

constexpr DWORD kVersion = 0x02040000;
constexpr int kBuffersPerSecond = 200;  // 5 ms each
constexpr int kFirstBuffers = 10;        // 50 ms queued
constexpr int kBuffers = 24;             // at most 120 ms
constexpr QWORD kMaxFileBytes = 256u << 20;  // larger files are no effects (the reader's limit)
constexpr int kQuietBeforeRest = kBuffersPerSecond;  // a second of silence, then the output rests

// The open output: the device, its buffers and the thread that fills them.
struct Output {
  SampleMixer* mixer = nullptr;
  UINT deviceId = WAVE_MAPPER;
  std::mutex deviceLock;  // over device and paused: the thread closes and opens the device
  HWAVEOUT device = nullptr;  // null while the output rests
  bool paused = false;        // by BASS_Stop, until BASS_Start
  HANDLE returned = nullptr;  // set by the device when it hands a buffer back
  HANDLE stop = nullptr;
  HANDLE played = nullptr;  // set when a channel is played: wakes a resting output
  HANDLE thread = nullptr;
  HMODULE self = nullptr;  // the thread's reference to this library
  size_t frames = 0;       // per buffer
  std::vector<int16_t> memory;
  WAVEHDR headers[kBuffers] = {};
};

// Opens the device with every buffer prepared and with this thread (marked done); paused when the
// program paused the output. False, with no device, when the system refuses.
bool OpenDevice(Output* output) {
  const DWORD rate = output->mixer->Rate();
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = rate * 4;
  std::lock_guard<std::mutex> hold(output->deviceLock);
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, output->deviceId, &format, reinterpret_cast<DWORD_PTR>(output->returned), 0,
                  CALLBACK_EVENT) != MMSYSERR_NOERROR)
    return false;
  for (WAVEHDR& header : output->headers) {
    header.dwFlags = 0;
    if (waveOutPrepareHeader(device, &header, sizeof header) != MMSYSERR_NOERROR) {
      for (WAVEHDR& prepared : output->headers)
        if (prepared.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(device, &prepared, sizeof prepared);
      waveOutClose(device);
      return false;
    }
    header.dwFlags |= WHDR_DONE;  // the thread fills and writes every buffer first
  }
  if (output->paused) waveOutPause(device);
  output->device = device;
  return true;
}

// Closes the device, in the order that leaves no buffer with it.
void CloseDevice(Output* output) {
  std::lock_guard<std::mutex> hold(output->deviceLock);
  if (!output->device) return;
  waveOutReset(output->device);
  for (WAVEHDR& header : output->headers) {
    if (header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(output->device, &header, sizeof header);
  }
  waveOutClose(output->device);
  output->device = nullptr;
}

std::mutex g_lock;  // over g_mixer and g_output, for calls from several threads
std::unique_ptr<SampleMixer> g_mixer;
std::unique_ptr<Output> g_output;

DWORD WINAPI OutputThread(void* argument) {
  Output* output = static_cast<Output*>(argument);
  SampleMixer* mixer = output->mixer;  // lives until this thread has ended
  const HANDLE wake[2] = {output->stop, output->returned};
  const HANDLE resting[2] = {output->stop, output->played};
  int queued = kFirstBuffers;
  int quiet = 0;      // buffers of silence written since a channel last played
  bool whole = true;  // every buffer is with this thread (the device has just been opened)
  for (;;) {
    // All buffers but one handed back at once: this thread came late (a busy machine), and the
    // device was about to run dry, or did, and the output fell silent for a moment. Two more
    // buffers keep it fed from then on.
    int done = 0;
    for (int i = 0; i < queued; ++i) done += (output->headers[i].dwFlags & WHDR_DONE) != 0;
    if (!whole && done >= queued - 1 && queued < kBuffers) queued = std::min(kBuffers, queued + 2);
    whole = false;
    for (int i = 0; i < queued; ++i) {
      WAVEHDR& header = output->headers[i];
      if (!(header.dwFlags & WHDR_DONE)) continue;
      header.dwFlags &= ~WHDR_DONE;
      quiet = mixer->PlayingCount() ? 0 : quiet + 1;
      mixer->Mix(reinterpret_cast<int16_t*>(header.lpData), output->frames);
      waveOutWrite(output->device, &header, sizeof header);
    }
    if (quiet >= kQuietBeforeRest) {
      quiet = 0;
      // A channel played from here on sets the event, so that none is missed between the
      // question and the wait.
      ResetEvent(output->played);
      if (mixer->PlayingCount() == 0) {
        CloseDevice(output);
        // A device that the system refuses is asked for again at the next channel played.
        bool opened = false;
        while (!opened && WaitForMultipleObjects(2, resting, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
          ResetEvent(output->returned);
          opened = OpenDevice(output);
        }
        if (!opened) break;
        whole = true;
        continue;
      }
    }
    if (WaitForMultipleObjects(2, wake, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
  }
  FreeLibraryAndExitThread(output->self, 0);
}

// Closes what Open made, in the order that leaves no buffer with the device.
void Close(Output* output) {
  if (output->thread) {
    SetEvent(output->stop);
    WaitForSingleObject(output->thread, INFINITE);
    CloseHandle(output->thread);
  }
  CloseDevice(output);
  if (output->returned) CloseHandle(output->returned);
  if (output->stop) CloseHandle(output->stop);
  if (output->played) CloseHandle(output->played);
}

std::unique_ptr<Output> Open(SampleMixer* mixer, UINT device) {
  const DWORD rate = mixer->Rate();
  auto output = std::make_unique<Output>();
  output->mixer = mixer;
  output->deviceId = device;
  output->returned = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  output->stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  output->played = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!output->returned || !output->stop || !output->played) {
    Close(output.get());
    return nullptr;
  }
  output->frames = (rate + kBuffersPerSecond - 1) / kBuffersPerSecond;
  output->memory.assign(output->frames * 2 * kBuffers, 0);
  for (int i = 0; i < kBuffers; ++i) {
    WAVEHDR& header = output->headers[i];
    header.lpData = reinterpret_cast<LPSTR>(output->memory.data() + i * output->frames * 2);
    header.dwBufferLength = DWORD(output->frames * 4);
  }
  if (!OpenDevice(output.get())) {
    Close(output.get());
    return nullptr;
  }
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCSTR>(&OutputThread), &output->self)) {
    Close(output.get());
    return nullptr;
  }
  output->thread = CreateThread(nullptr, 0, OutputThread, output.get(), 0, nullptr);
  if (!output->thread) {
    FreeLibrary(output->self);
    Close(output.get());
    return nullptr;
  }
  SetThreadPriority(output->thread, THREAD_PRIORITY_TIME_CRITICAL);
  return output;
}

// The bytes of a file from offset, length of them (0: to its end); false when it cannot be read,
// the range lies beyond its end or it is too large for an effect.
bool ReadFileRange(const char* path, QWORD offset, DWORD length, std::vector<uint8_t>* bytes) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(file, &size) && QWORD(size.QuadPart) >= offset;
  const QWORD available = ok ? QWORD(size.QuadPart) - offset : 0;
  const QWORD wanted = length ? length : available;
  ok = ok && wanted <= available && wanted <= kMaxFileBytes;
  LARGE_INTEGER from;
  from.QuadPart = LONGLONG(offset);
  ok = ok && SetFilePointerEx(file, from, nullptr, FILE_BEGIN);
  if (ok) bytes->resize(size_t(wanted));
  size_t done = 0;
  while (ok && done < bytes->size()) {
    DWORD n = 0;
    ok = ReadFile(file, bytes->data() + done, DWORD(bytes->size() - done), &n, nullptr) && n > 0;
    done += n;
  }
  CloseHandle(file);
  return ok;
}

}  // namespace

BASS_EXPORT DWORD WINAPI BASS_GetVersion() { return kVersion; }

// device -1 (or 1) is the system's default output; freq the output's rate (0: 44100 Hz). False
// when the library is already initialised or the device cannot be opened.
BASS_EXPORT BOOL WINAPI BASS_Init(int device, DWORD freq, DWORD flags, HWND window, const void* clsid) {
  if (device != -1 && device != 1) return FALSE;
  if (freq == 0) freq = 44100;
  if (freq < kMinWaveRate || freq > kMaxWaveRate) return FALSE;
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_mixer) return FALSE;
  g_mixer = std::make_unique<SampleMixer>(freq);
  g_output = Open(g_mixer.get(), WAVE_MAPPER);
  if (!g_output) {
    g_mixer.reset();
    return FALSE;
  }
  return TRUE;
}

BASS_EXPORT BOOL WINAPI BASS_Start() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_output) return FALSE;
  std::lock_guard<std::mutex> device(g_output->deviceLock);
  g_output->paused = false;
  return !g_output->device || waveOutRestart(g_output->device) == MMSYSERR_NOERROR;
}

// Pauses the output: every channel holds its place until BASS_Start (a resting output opens its
// device paused).
BASS_EXPORT BOOL WINAPI BASS_Stop() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_output) return FALSE;
  std::lock_guard<std::mutex> device(g_output->deviceLock);
  g_output->paused = true;
  return !g_output->device || waveOutPause(g_output->device) == MMSYSERR_NOERROR;
}

BASS_EXPORT BOOL WINAPI BASS_Free() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_mixer) return FALSE;
  Close(g_output.get());
  g_output.reset();
  g_mixer.reset();
  return TRUE;
}

// A sample from a wave file (memory FALSE: file is its path) or from memory (file points at the
// bytes, length of them from offset). At most max channels of it play at once; flags 0x20000
// lets a channel asked for beyond that replace the one that has played longest. 0 when the
// library is not initialised or the bytes are no PCM wave file it reads.
BASS_EXPORT DWORD WINAPI BASS_SampleLoad(BOOL memory, const void* file, QWORD offset, DWORD length, DWORD max,
                                         DWORD flags) {
  uint32_t rate = 0;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_mixer || !file) return 0;
    rate = g_mixer->Rate();
  }
  std::vector<uint8_t> bytes;
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (memory) {
    if (length == 0) return 0;  // a block of unknown length is not read
    data = static_cast<const uint8_t*>(file) + offset;
    size = length;
  } else {
    if (!ReadFileRange(static_cast<const char*>(file), offset, length, &bytes)) return 0;
    data = bytes.data();
    size = bytes.size();
  }
  PcmSound sound;
  if (ReadWave(data, size, rate, &sound) != WaveError::kNone) return 0;
  std::lock_guard<std::mutex> hold(g_lock);
  return g_mixer && g_mixer->Rate() == rate ? g_mixer->AddSample(std::move(sound), max, flags) : 0;
}

BASS_EXPORT BOOL WINAPI BASS_SampleFree(DWORD sample) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_mixer && g_mixer->FreeSample(sample);
}

BASS_EXPORT DWORD WINAPI BASS_SampleGetChannel(DWORD sample, BOOL onlyNew) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_mixer ? g_mixer->GetChannel(sample, onlyNew != FALSE) : 0;
}

BASS_EXPORT BOOL WINAPI BASS_ChannelPlay(DWORD channel, BOOL restart) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_mixer || !g_mixer->Play(channel, restart != FALSE)) return FALSE;
  if (g_output) SetEvent(g_output->played);
  return TRUE;
}

BASS_EXPORT BOOL WINAPI BASS_ChannelPause(DWORD channel) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_mixer && g_mixer->Pause(channel);
}

BASS_EXPORT BOOL WINAPI BASS_ChannelStop(DWORD channel) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_mixer && g_mixer->Stop(channel);
}

// 0 stopped (or unknown), 1 playing, 3 paused.
BASS_EXPORT DWORD WINAPI BASS_ChannelIsActive(DWORD channel) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_mixer ? DWORD(g_mixer->State(channel)) : 0;
}

// ---- looked up by the program, never called: no streams, attributes, data or positions -------

BASS_EXPORT DWORD WINAPI BASS_StreamCreateFile(BOOL, const void*, QWORD, QWORD, DWORD) { return 0; }
BASS_EXPORT BOOL WINAPI BASS_StreamFree(DWORD) { return FALSE; }
BASS_EXPORT BOOL WINAPI BASS_ChannelGetInfo(DWORD, void*) { return FALSE; }
BASS_EXPORT DWORD WINAPI BASS_ChannelFlags(DWORD, DWORD, DWORD) { return DWORD(-1); }
BASS_EXPORT BOOL WINAPI BASS_ChannelSetAttribute(DWORD, DWORD, float) { return FALSE; }
BASS_EXPORT BOOL WINAPI BASS_ChannelGetAttribute(DWORD, DWORD, float*) { return FALSE; }
BASS_EXPORT BOOL WINAPI BASS_ChannelIsSliding(DWORD, DWORD) { return FALSE; }
BASS_EXPORT DWORD WINAPI BASS_ChannelGetData(DWORD, void*, DWORD) { return DWORD(-1); }
BASS_EXPORT QWORD WINAPI BASS_ChannelGetLength(DWORD, DWORD) { return QWORD(-1); }
BASS_EXPORT QWORD WINAPI BASS_ChannelGetPosition(DWORD, DWORD) { return QWORD(-1); }
BASS_EXPORT BOOL WINAPI BASS_ChannelSetPosition(DWORD, QWORD, DWORD) { return FALSE; }
BASS_EXPORT QWORD WINAPI BASS_ChannelSeconds2Bytes(DWORD, double) { return QWORD(-1); }
BASS_EXPORT double WINAPI BASS_ChannelBytes2Seconds(DWORD, QWORD) { return -1.0; }
