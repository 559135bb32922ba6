// A sound platform for the tests that records every call (one line each) and answers MCI
// commands from a table of replies by command prefix.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/sound/sound_platform.h"

namespace soundtest {

class RecordingPlatform : public SoundPlatform {
 public:
  bool PlaySoundFile(const char* path, uint32_t flags) override {
    Note("file " + std::string(path) + " " + Hex(flags));
    return true;
  }
  bool PlaySoundResource(int32_t id, const char* type, uint32_t flags) override {
    Note("resource " + std::to_string(id) + " " + type + " " + Hex(flags));
    return true;
  }
  uint32_t SendMciString(const char* command, char* reply, uint32_t replySize) override {
    Note("mci " + std::string(command));
    std::string answer;
    for (const auto& r : replies) {
      if (std::strncmp(command, r.first.c_str(), r.first.size()) == 0) answer = r.second;
    }
    std::snprintf(reply, replySize, "%s", answer.c_str());
    return 0;
  }
  void ToShortPath(char* path, uint32_t) override {
    // Stands for GetShortPathName: the long folder name gets its short form.
    std::string p(path);
    const std::string longName = "Long Folder\\";
    const size_t at = p.find(longName);
    if (at != std::string::npos) p.replace(at, longName.size(), "LONGFO~1\\");
    std::snprintf(path, 260, "%s", p.c_str());
  }
  const void* FindModuleResource(int32_t id, const char* type, uint32_t* size) override {
    Note("find " + std::to_string(id) + " " + type);
    *size = sizeof m_wave;
    return m_wave;
  }
  intptr_t LoadBass(bool* older) override {
    Note("bass load");
    *older = olderBass;
    return 0x5000;
  }
  void UnloadBass() override { Note("bass unload"); }
  uint32_t BassSampleLoad(bool memory, const void* data, uint32_t length, uint32_t max,
                          uint32_t flags) override {
    Note(std::string("sample ") + (memory ? "memory " + std::to_string(length)
                                          : "file " + std::string(static_cast<const char*>(data))) +
         " " + std::to_string(max) + " " + Hex(flags));
    return failLoads ? 0 : ++m_samples;
  }
  void BassPlaySample(uint32_t sample, bool older, int32_t volume) override {
    Note("play " + std::to_string(sample) + (older ? " older " + std::to_string(volume) : ""));
  }

  std::vector<std::string> calls;
  std::map<std::string, std::string> replies;
  bool olderBass = false;
  bool failLoads = false;  // every sample load fails, as for a damaged file

 private:
  void Note(const std::string& call) { calls.push_back(call); }
  static std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%#x", v);
    return b;
  }
  uint8_t m_wave[44] = {'R', 'I', 'F', 'F'};
  uint32_t m_samples = 0;
};

}  // namespace soundtest
