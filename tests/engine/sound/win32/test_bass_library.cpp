// Our own audio library, bass.dll, loaded from this program's folder as dovi.exe loads it: its
// exports, the samples it takes and refuses (never reading past the bytes it is given), that no
// thread or handle of it outlives BASS_Free, and that channels played together all reach the
// output (the run's ALSA device writes it into a capture file, cmake/alsa-capture.conf).
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/util/paths.h"
#include "tests/common/win32/sound_capture.h"

namespace {

using namespace soundcapture;

using Init = BOOL(WINAPI*)(int, DWORD, DWORD, HWND, const GUID*);
using NoArgs = BOOL(WINAPI*)();
using Version = DWORD(WINAPI*)();
using SampleLoad = DWORD(WINAPI*)(BOOL, const void*, ULONGLONG, DWORD, DWORD, DWORD);
using SampleFree = BOOL(WINAPI*)(DWORD);
using GetChannel = DWORD(WINAPI*)(DWORD, BOOL);
using ChannelPlay = BOOL(WINAPI*)(DWORD, BOOL);
using ChannelOne = DWORD(WINAPI*)(DWORD);

constexpr DWORD kOverPos = 0x20000;

std::string WaveFolder() { return std::string(GetModuleFolder()) + "..\\testwaves\\"; }

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return bytes;
}

// The threads of this process that started in the module's code.
int ThreadsOf(HMODULE module) {
  using QueryThread = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<QueryThread>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
  if (!query || !module) return -1;
  // The image's extent from its own headers.
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const uint8_t*>(module) + dos->e_lfanew);
  const uintptr_t from = reinterpret_cast<uintptr_t>(module), to = from + nt->OptionalHeader.SizeOfImage;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  int n = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
    void* start = nullptr;
    // 9: the thread's start address as the program gave it.
    if (thread && query(thread, 9, &start, sizeof start, nullptr) == 0) {
      const uintptr_t at = reinterpret_cast<uintptr_t>(start);
      n += at >= from && at < to;
    }
    if (thread) CloseHandle(thread);
  }
  CloseHandle(snapshot);
  return n;
}

// The library's calls, loaded from beside this program.
struct Bass {
  HMODULE module = nullptr;
  Init init = nullptr;
  NoArgs start = nullptr, stop = nullptr, free = nullptr;
  SampleLoad load = nullptr;
  SampleFree sampleFree = nullptr;
  GetChannel channel = nullptr;
  ChannelPlay play = nullptr;
  ChannelOne isActive = nullptr, channelStop = nullptr;

  bool Load() {
    module = LoadLibraryA(ModuleFilePath("bass.dll"));
    if (!module) return false;
    init = Get<Init>("BASS_Init");
    start = Get<NoArgs>("BASS_Start");
    stop = Get<NoArgs>("BASS_Stop");
    free = Get<NoArgs>("BASS_Free");
    load = Get<SampleLoad>("BASS_SampleLoad");
    sampleFree = Get<SampleFree>("BASS_SampleFree");
    channel = Get<GetChannel>("BASS_SampleGetChannel");
    play = Get<ChannelPlay>("BASS_ChannelPlay");
    isActive = Get<ChannelOne>("BASS_ChannelIsActive");
    channelStop = Get<ChannelOne>("BASS_ChannelStop");
    return init && start && stop && free && load && sampleFree && channel && play && isActive && channelStop;
  }
  template <typename F>
  F Get(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
  DWORD LoadFile(const std::string& path, DWORD max = 3) { return load(FALSE, path.c_str(), 0, 0, max, kOverPos); }
  // A channel of the sample, played from its start.
  DWORD Play(DWORD sample) {
    const DWORD c = channel(sample, FALSE);
    return c && play(c, TRUE) ? c : 0;
  }
};

class BassLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_bass.Load()) << "bass.dll beside the test: " << GetLastError();
  }
  void TearDown() override {
    if (m_bass.free) m_bass.free();
    if (m_bass.module) FreeLibrary(m_bass.module);
  }
  Bass m_bass;
};

TEST_F(BassLibraryTest, ItExportsEveryCallOfTheNewerInterface) {
  const char* names[] = {
      "BASS_GetVersion", "BASS_Init", "BASS_SampleGetChannel", "BASS_StreamCreateFile", "BASS_StreamFree",
      "BASS_ChannelGetInfo", "BASS_ChannelFlags", "BASS_ChannelSetAttribute", "BASS_ChannelGetAttribute",
      "BASS_ChannelIsSliding", "BASS_ChannelGetData", "BASS_ChannelPlay", "BASS_ChannelPause", "BASS_ChannelStop",
      "BASS_ChannelIsActive", "BASS_ChannelGetLength", "BASS_ChannelGetPosition", "BASS_ChannelSetPosition",
      "BASS_ChannelSeconds2Bytes", "BASS_ChannelBytes2Seconds", "BASS_Start", "BASS_SampleLoad",
      "BASS_SampleFree", "BASS_Stop", "BASS_Free",
  };
  for (const char* name : names) EXPECT_NE(GetProcAddress(m_bass.module, name), nullptr) << name;
  // The export that would make the player take it for the older interface is not there.
  EXPECT_EQ(GetProcAddress(m_bass.module, "BASS_SamplePlayEx"), nullptr);
  EXPECT_EQ(m_bass.Get<Version>("BASS_GetVersion")() >> 16, 0x0204u);
  // The calls the player never makes answer as for nothing of their kind.
  using StreamCreate = DWORD(WINAPI*)(BOOL, const void*, ULONGLONG, ULONGLONG, DWORD);
  using Length = ULONGLONG(WINAPI*)(DWORD, DWORD);
  using Seconds = double(WINAPI*)(DWORD, ULONGLONG);
  EXPECT_EQ(m_bass.Get<StreamCreate>("BASS_StreamCreateFile")(FALSE, "x.wav", 0, 0, 0), 0u);
  EXPECT_EQ(m_bass.Get<Length>("BASS_ChannelGetLength")(1, 0), ~0ull);
  EXPECT_LT(m_bass.Get<Seconds>("BASS_ChannelBytes2Seconds")(1, 100), 0);
}

TEST_F(BassLibraryTest, SamplesLoadFromFilesAndFromMemoryAndDamagedOnesAreRefused) {
  const std::string tone = WaveFolder() + "tone440.wav";
  EXPECT_EQ(m_bass.LoadFile(tone), 0u);  // not initialised
  ASSERT_TRUE(m_bass.init(-1, 44100, 0, nullptr, nullptr));
  EXPECT_FALSE(m_bass.init(-1, 44100, 0, nullptr, nullptr));
  EXPECT_TRUE(m_bass.start());

  EXPECT_NE(m_bass.LoadFile(tone), 0u);
  for (const char* wave : {"tone880s8.wav", "tone1500s48.wav"}) EXPECT_NE(m_bass.LoadFile(WaveFolder() + wave), 0u) << wave;
  const std::vector<uint8_t> bytes = FileBytes(tone);
  ASSERT_GT(bytes.size(), 44u);
  std::vector<uint8_t> padded(100, 0xEE);
  padded.insert(padded.end(), bytes.begin(), bytes.end());
  EXPECT_NE(m_bass.load(TRUE, padded.data(), 100, DWORD(bytes.size()), 3, kOverPos), 0u);
  EXPECT_EQ(m_bass.load(TRUE, bytes.data(), 0, 0, 3, kOverPos), 0u);  // a block without a length
  EXPECT_EQ(m_bass.load(TRUE, bytes.data(), 0, DWORD(bytes.size()), 0, kOverPos), 0u);  // no channels

  struct Refused {
    const char* what;
    DWORD sample;
  } refused[] = {
      {"a file cut short", m_bass.LoadFile(WaveFolder() + "cut.wav")},
      {"a program", m_bass.LoadFile(ModuleFilePath("bass.dll"))},
      {"a missing file", m_bass.LoadFile(WaveFolder() + "none.wav")},
      {"a folder", m_bass.LoadFile(WaveFolder())},
      {"an offset past the end", m_bass.load(FALSE, tone.c_str(), bytes.size() + 1, 0, 3, 0)},
      {"a length past the end", m_bass.load(FALSE, tone.c_str(), 1, DWORD(bytes.size()), 3, 0)},
  };
  for (const Refused& r : refused) EXPECT_EQ(r.sample, 0u) << r.what;

  // Every cut of the file, placed at the very end of readable memory: a read past it would fault.
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const size_t page = system.dwPageSize, span = (bytes.size() + page - 1) / page * page;
  uint8_t* region = static_cast<uint8_t*>(VirtualAlloc(nullptr, span + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(region, nullptr);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(region + span, page, PAGE_NOACCESS, &old));
  for (size_t n = 1; n <= bytes.size(); ++n) {
    uint8_t* at = region + span - n;
    std::memcpy(at, bytes.data(), n);
    const DWORD sample = m_bass.load(TRUE, at, 0, DWORD(n), 3, 0);
    ASSERT_EQ(sample != 0, n == bytes.size()) << n << " bytes";
  }
  VirtualFree(region, 0, MEM_RELEASE);
}

TEST_F(BassLibraryTest, NoThreadOrHandleOutlivesFree) {
  EXPECT_EQ(ThreadsOf(m_bass.module), 0);
  ASSERT_TRUE(m_bass.init(-1, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(ThreadsOf(m_bass.module), 1);  // the output's
  const DWORD sample = m_bass.LoadFile(WaveFolder() + "tone440.wav");
  const DWORD channel = m_bass.Play(sample);
  ASSERT_NE(channel, 0u);
  EXPECT_EQ(m_bass.isActive(channel), 1u);
  ASSERT_TRUE(m_bass.free());
  EXPECT_FALSE(m_bass.free());
  EXPECT_EQ(ThreadsOf(m_bass.module), 0);
  EXPECT_EQ(m_bass.channel(sample, FALSE), 0u);
  EXPECT_FALSE(m_bass.play(channel, TRUE));

  // Initialised again, the old handles still answer nothing.
  ASSERT_TRUE(m_bass.init(-1, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(m_bass.channel(sample, FALSE), 0u);
  EXPECT_FALSE(m_bass.sampleFree(sample));
  EXPECT_EQ(m_bass.isActive(channel), 0u);
  const DWORD fresh = m_bass.LoadFile(WaveFolder() + "tone440.wav");
  EXPECT_NE(fresh, sample);
  ASSERT_TRUE(m_bass.sampleFree(fresh));
  EXPECT_EQ(m_bass.channel(fresh, FALSE), 0u);

  // Unloaded without BASS_Free, the library stays in memory while its output thread runs, so
  // that thread never runs code that is gone; BASS_Free then ends both.
  ASSERT_TRUE(FreeLibrary(m_bass.module));
  EXPECT_NE(GetModuleHandleA("bass.dll"), nullptr);
  EXPECT_EQ(ThreadsOf(GetModuleHandleA("bass.dll")), 1);
  ASSERT_TRUE(m_bass.Load());
  ASSERT_TRUE(m_bass.free());
  EXPECT_EQ(ThreadsOf(m_bass.module), 0);
  ASSERT_TRUE(FreeLibrary(m_bass.module));
  m_bass = Bass();
  EXPECT_EQ(GetModuleHandleA("bass.dll"), nullptr);
}

class BassCaptureTest : public BassLibraryTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(CaptureFolder().empty()) << "DOVI_SOUND_CAPTURE is not set";
    ClearCaptures();
    BassLibraryTest::SetUp();
  }
  void TearDown() override {
    BassLibraryTest::TearDown();
    ClearCaptures();
  }
  // The library opened and the three tones loaded: 440 Hz for 0.3 s, 1000 Hz for 0.2 s, 660 Hz
  // for 0.4 s.
  void OpenWithTones() {
    ASSERT_TRUE(m_bass.init(-1, 44100, 0, nullptr, nullptr));
    m_low = m_bass.LoadFile(WaveFolder() + "tone440.wav");
    m_high = m_bass.LoadFile(WaveFolder() + "tone1000.wav");
    m_middle = m_bass.LoadFile(WaveFolder() + "tone660.wav");
    ASSERT_TRUE(m_low && m_high && m_middle);
  }
  DWORD m_low = 0, m_high = 0, m_middle = 0;
};

TEST_F(BassCaptureTest, ChannelsPlayedTogetherAllReachTheOutput) {
  ASSERT_NO_FATAL_FAILURE(OpenWithTones());
  ASSERT_NE(m_bass.Play(m_low), 0u);
  ASSERT_NE(m_bass.Play(m_high), 0u);
  ASSERT_NE(m_bass.Play(m_middle), 0u);
  ASSERT_TRUE(WaitForSounds(1));
  const std::vector<Heard> heard = Sounds();
  ASSERT_EQ(heard.size(), 1u);
  // Each tone (at 12000 of 32768) for as long as it lasts, all three at once for most of that;
  // they start within a few milliseconds of each other, or more when this thread was held up.
  const Heard& h = heard[0];
  const size_t window = h.rate / 50;
  std::vector<int> together(h.samples.size() / window, 0);
  for (auto tone : {std::make_pair(440.0, 0.3), std::make_pair(1000.0, 0.2), std::make_pair(660.0, 0.4)}) {
    int windows = 0;
    for (size_t w = 0; w < together.size(); ++w) {
      const bool on = ToneLevel(h, tone.first, w * window, window) > 0.25;
      windows += on;
      together[w] += on;
    }
    EXPECT_NEAR(windows * 0.02, tone.second, 0.045) << tone.first << " Hz";
  }
  EXPECT_GE(std::count(together.begin(), together.end(), 3) * 0.02, 0.1);
}

TEST_F(BassCaptureTest, EightBitStereoAndOtherRatesKeepTheirPitchAndLength) {
  ASSERT_TRUE(m_bass.init(-1, 44100, 0, nullptr, nullptr));
  struct Case {
    const char* file;
    double hz, seconds;
  } cases[] = {{"tone880s8.wav", 880, 0.25}, {"tone1500s48.wav", 1500, 0.2}};
  // One after the other into the one capture of the open output.
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_NE(m_bass.Play(m_bass.LoadFile(WaveFolder() + cases[i].file)), 0u) << cases[i].file;
    ASSERT_TRUE(WaitForSounds(i + 1)) << cases[i].file;
  }
  const std::vector<Heard> heard = Sounds();
  ASSERT_EQ(heard.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(heard[i].Frequency(), cases[i].hz, cases[i].hz * 0.02) << cases[i].file;
    EXPECT_NEAR(heard[i].SoundSeconds(), cases[i].seconds, 0.02) << cases[i].file;
  }
}

// A second after its last sound the output closes its device (its capture ends), and the next
// channel played opens it again and is heard whole; one played while the resting output is
// paused is heard after BASS_Start.
TEST_F(BassCaptureTest, AQuietOutputRestsAndTheNextSoundWakesIt) {
  ASSERT_NO_FATAL_FAILURE(OpenWithTones());
  ASSERT_NE(m_bass.Play(m_low), 0u);
  // The capture stops growing: the device is closed, where it was fed silence before.
  ASSERT_TRUE(WaitForCaptures(1));
  EXPECT_EQ(CaptureFiles().size(), 1u);
  EXPECT_EQ(ThreadsOf(m_bass.module), 1);  // the output's, waiting
  ASSERT_NE(m_bass.Play(m_high), 0u);
  ASSERT_TRUE(WaitForCaptures(2));
  ASSERT_TRUE(m_bass.stop());
  ASSERT_NE(m_bass.Play(m_middle), 0u);
  ASSERT_TRUE(m_bass.start());
  ASSERT_TRUE(WaitForSounds(3));
  const std::vector<Heard> heard = Sounds();
  ASSERT_EQ(heard.size(), 3u);
  const struct {
    double hz, seconds;
  } expected[] = {{440, 0.3}, {1000, 0.2}, {660, 0.4}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(heard[i].Frequency(), expected[i].hz, expected[i].hz * 0.02) << i;
    EXPECT_NEAR(heard[i].SoundSeconds(), expected[i].seconds, 0.02) << i;
  }
}

}  // namespace
