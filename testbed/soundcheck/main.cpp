// dovi_soundcheck: sets the effects and voices a client asked for beside what its output held.
//
//   dovi_soundcheck --log <client's daily log> --captures <folder> --resources <folder> [--list]
//
// The log's "播放音效:" lines name each sound the engine's player was asked for (a path under
// Z:\, or 系统音效<id> for a sound resource of the program, found as sound<id>.wav in the
// resources folder), its "game sound <id>" lines the program's own wave sounds. The captures are
// the cap.wav* files that the run's ALSA file device wrote (one per opening of the device). Every
// sound is counted in every capture; the checker prints, per sound, how often it was asked for and
// how often heard, and exits 0 when each was heard at least as often as asked, 1 when one was not,
// 2 when its input cannot be read.
#include <dirent.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/sound/wave_reader.h"
#include "testbed/soundcheck/sound_counter.h"

namespace {

bool ReadBytes(const std::string& path, std::string* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  out->clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  std::fclose(f);
  return true;
}

std::string GbkToUtf8(const std::string& gbk) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd == iconv_t(-1)) return gbk;
  std::string out(gbk.size() * 3 + 1, '\0');
  char* in = const_cast<char*>(gbk.data());
  size_t inLeft = gbk.size(), outLeft = out.size();
  char* at = &out[0];
  const size_t r = iconv(cd, &in, &inLeft, &at, &outLeft);
  iconv_close(cd);
  if (r == size_t(-1)) return gbk;
  out.resize(out.size() - outLeft);
  return out;
}

// A Windows path of the Wine run (Z:\ is the Unix root) as a Unix path; empty for other drives.
std::string UnixPath(const std::string& windowsGbk) {
  std::string p = GbkToUtf8(windowsGbk);
  if (p.size() < 3 || (p[0] != 'Z' && p[0] != 'z') || p[1] != ':') return "";
  p = p.substr(2);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

struct Asked {
  std::string file;  // Unix path of the wave
  int count = 0;
  std::map<std::string, int> bySecond;  // requests by the log line's time
  // Requests beyond the three channels a sample plays at once, asked in the same second as three
  // others: the library lets each replace the one that has played longest.
  int Beyond() const {
    int n = 0;
    for (const auto& s : bySecond) n += std::max(0, s.second - 3);
    return n;
  }
};

uint32_t Word(const std::string& b, size_t at) {
  return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// One capture (16-bit PCM, as the device writes what it is given), channel 0, and its rate. Not
// the effects' reader: a capture runs for minutes. The device writes its header's lengths when it
// closes: a capture of a process that did not close it claims other lengths, so the data runs to
// the file's end.
bool ReadCapture(const std::string& path, std::vector<float>* samples, uint32_t* rate) {
  std::string bytes;
  if (!ReadBytes(path, &bytes) || bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return false;
  uint32_t channels = 0, bits = 0, format = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t length = Word(bytes, at + 4);
    if (bytes.compare(at, 4, "fmt ") == 0 && length >= 16 && at + 24 <= bytes.size()) {
      format = uint8_t(bytes[at + 8]) | uint8_t(bytes[at + 9]) << 8;
      channels = uint8_t(bytes[at + 10]) | uint8_t(bytes[at + 11]) << 8;
      *rate = Word(bytes, at + 12);
      bits = uint8_t(bytes[at + 22]) | uint8_t(bytes[at + 23]) << 8;
    } else if (bytes.compare(at, 4, "data") == 0) {
      if (format != 1 || bits != 16 || channels == 0 || *rate == 0) return false;
      const size_t frames = (bytes.size() - at - 8) / (2 * channels);
      samples->resize(frames);
      for (size_t i = 0; i < frames; ++i) {
        const size_t p = at + 8 + i * 2 * channels;
        (*samples)[i] = int16_t(uint8_t(bytes[p]) | uint8_t(bytes[p + 1]) << 8) / 32768.0f;
      }
      return true;
    }
    if (length > bytes.size() - at - 8) return false;
    at += 8 + length + (length & 1);
  }
  return false;
}

bool ReadSound(const std::string& path, uint32_t rate, std::vector<float>* samples) {
  std::string bytes;
  PcmSound sound;
  if (!ReadBytes(path, &bytes) || ReadWave(bytes.data(), bytes.size(), rate, &sound) != WaveError::kNone) return false;
  samples->resize(sound.Frames());
  for (size_t i = 0; i < samples->size(); ++i) (*samples)[i] = sound.samples[i * sound.channels] / 32768.0f;
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: dovi_soundcheck --log <file> --captures <folder> --resources <folder> [--list]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string logPath, captures, resources;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--list") {
      list = true;
    } else if (i + 1 < argc && a == "--log") {
      logPath = argv[++i];
    } else if (i + 1 < argc && a == "--captures") {
      captures = argv[++i];
    } else if (i + 1 < argc && a == "--resources") {
      resources = argv[++i];
    } else {
      return Usage();
    }
  }
  if (logPath.empty() || captures.empty() || resources.empty()) return Usage();

  // What was asked for, by file.
  std::string log;
  if (!ReadBytes(logPath, &log)) {
    std::fprintf(stderr, "soundcheck: cannot read %s\n", logPath.c_str());
    return 2;
  }
  const std::string effect = "播放音效:", resource = "系统音效", gameSound = "game sound ";
  std::map<std::string, Asked> asked;  // by its name in the log
  std::vector<std::string> order;
  auto ask = [&](const std::string& name, const std::string& file, const std::string& when) {
    Asked& a = asked[name];
    if (a.count++ == 0) order.push_back(name);
    a.file = file;
    ++a.bySecond[when];
  };
  size_t from = 0;
  while (from < log.size()) {
    size_t end = log.find('\n', from);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(from, end - from);
    from = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    const size_t e = line.find(effect);
    if (e != std::string::npos) {
      const std::string what = line.substr(e + effect.size()), stamp = line.substr(0, e);
      if (what.compare(0, resource.size(), resource) == 0) {
        const std::string id = what.substr(resource.size());
        ask(GbkToUtf8(what), resources + "/sound" + id + ".wav", stamp);
      } else {
        // Named from the sound folder on: the rest of the path is the program's folder.
        const std::string path = GbkToUtf8(what);
        const size_t folder = path.rfind("\\sound\\");
        ask(folder == std::string::npos ? path : path.substr(folder + 7), UnixPath(what), stamp);
      }
      continue;
    }
    const size_t g = line.find(gameSound);
    if (g != std::string::npos && line.find("sound effects off") == std::string::npos) {
      const int id = std::atoi(line.c_str() + g + gameSound.size());
      if (id > 0) ask("game sound " + std::to_string(id), resources + "/sound" + std::to_string(id) + ".wav", line.substr(0, g));
    }
  }

  // What was heard: each capture on its own.
  std::vector<std::string> files;
  if (DIR* dir = opendir(captures.c_str())) {
    while (dirent* d = readdir(dir)) {
      if (std::strncmp(d->d_name, "cap.wav", 7) == 0) files.push_back(captures + "/" + d->d_name);
    }
    closedir(dir);
  }
  std::sort(files.begin(), files.end());
  std::map<std::string, int> heard, broken;
  double seconds = 0;
  int unreadable = 0, overlapping = 0;
  for (const std::string& file : files) {
    std::vector<float> capture;
    uint32_t rate = 0;
    if (!ReadCapture(file, &capture, &rate)) {
      std::fprintf(stderr, "soundcheck: %s is no capture it reads\n", file.c_str());
      ++unreadable;
      continue;
    }
    seconds += double(capture.size()) / rate;
    std::vector<soundcheck::Sound> sounds;
    std::vector<std::string> names;
    std::vector<int> expected;
    for (const std::string& name : order) {
      soundcheck::Sound s{name, {}};
      if (!ReadSound(asked[name].file, rate, &s.samples)) continue;
      sounds.push_back(std::move(s));
      names.push_back(name);
      expected.push_back(asked[name].count - heard[name]);
    }
    const auto found = soundcheck::FindSounds(capture, sounds, expected);
    // Sounds that began while another still played.
    std::vector<std::pair<size_t, size_t>> spans;
    for (size_t i = 0; i < found.size(); ++i) {
      for (const soundcheck::Found& f : found[i]) {
        heard[names[i]] += f.copies;
        broken[names[i]] += f.dropouts > 0;
        spans.push_back({f.at, f.at + sounds[i].samples.size()});
        if (list) {
          std::printf("  %8.3f s  %s x%d (gain %.2f, share %.2f%s)\n", double(f.at) / rate, names[i].c_str(), f.copies,
                      f.gain, f.share, f.dropouts ? ", with a dropout" : "");
        }
      }
    }
    std::sort(spans.begin(), spans.end());
    size_t reach = 0;
    for (const auto& s : spans) {
      overlapping += s.first < reach;
      reach = std::max(reach, s.second);
    }
  }

  int askedTotal = 0, heardTotal = 0, replacedTotal = 0, missing = 0, brokenTotal = 0;
  for (const std::string& name : order) {
    const Asked& a = asked[name];
    const int h = heard[name], beyond = a.Beyond();
    askedTotal += a.count;
    heardTotal += std::min(h, a.count);
    std::string file, note;
    if (!ReadBytes(a.file, &file)) {
      note = "  (its file cannot be read)";
    } else if (h + beyond < a.count) {
      note = "  MISSING";
    } else if (h < a.count) {
      note = "  (" + std::to_string(a.count - h) + " asked beyond three at once)";
      replacedTotal += a.count - h;
    } else if (h > a.count) {
      note = "  (more than asked)";
    }
    if (broken[name]) note += "  (" + std::to_string(broken[name]) + " with a dropout)";
    brokenTotal += broken[name];
    if (h + beyond < a.count) ++missing;
    std::printf("  asked %3d, heard %3d: %s%s\n", a.count, h, name.c_str(), note.c_str());
  }
  std::printf("soundcheck: %d sounds asked for, %d of them heard (%d more asked beyond the three channels a sound "
              "plays at once), in %zu captures of %.1f s; %d began while another played, %d had a moment of "
              "silence in them; %d missing\n",
              askedTotal, heardTotal, replacedTotal, files.size() - unreadable, seconds, overlapping, brokenTotal, missing);
  if (files.empty() || unreadable) return 2;
  return missing ? 1 : 0;
}
