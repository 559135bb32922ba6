// What a Windows test heard: the run's ALSA device writes every opening of the sound device into
// a capture file of its own (cmake/alsa-capture.conf, in the folder DOVI_SOUND_CAPTURE names);
// these helpers wait for the files and read back what was played.
#pragma once
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace soundcapture {

// The capture files' folder as a Windows path (the environment holds the Unix one).
inline std::string CaptureFolder()
{
    char unixPath[MAX_PATH] = "";
    if (!GetEnvironmentVariableA("DOVI_SOUND_CAPTURE", unixPath, sizeof unixPath)) return "";
    std::string path = std::string("Z:") + unixPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path.substr(0, path.rfind('\\') + 1);
}

inline std::vector<std::string> CaptureFiles()
{
    std::vector<std::string> files;
    const std::string folder = CaptureFolder();
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "cap.wav*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    do {
        files.push_back(folder + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return files;
}

inline void ClearCaptures()
{
    for (const std::string& f : CaptureFiles()) DeleteFileA(f.c_str());
}

inline uint64_t SizeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// Waits until at least `count` capture files exist and none has grown for 300 ms (the limit only
// catches a hang).
inline bool WaitForCaptures(size_t count, DWORD limit = 60000)
{
    const DWORD start = GetTickCount();
    uint64_t lastTotal = 0;
    DWORD stableSince = GetTickCount();
    while (GetTickCount() - start < limit) {
        const std::vector<std::string> files = CaptureFiles();
        uint64_t total = 0;
        for (const std::string& f : files) total += SizeOf(f);
        if (total != lastTotal) {
            lastTotal = total;
            stableSince = GetTickCount();
        }
        if (files.size() >= count && total > 0 && GetTickCount() - stableSince >= 300) return true;
        Sleep(20);
    }
    return false;
}

// What one opening of the device played: channel 0 as values from -1 to 1.
struct Played {
    int rate = 0;
    std::vector<double> samples;
    double Seconds() const { return rate ? double(samples.size()) / rate : 0; }
    // From the median distance of upward zero crossings: a short gap that the mixer may leave
    // in the stream under load does not change it.
    double Frequency() const
    {
        std::vector<size_t> periods;
        size_t last = 0;
        for (size_t i = 1; i < samples.size(); ++i) {
            if (samples[i - 1] < 0 && samples[i] >= 0) {
                if (last) periods.push_back(i - last);
                last = i;
            }
        }
        if (periods.empty() || !rate) return 0;
        std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
        return double(rate) / double(periods[periods.size() / 2]);
    }
    // The length of the part that is not silence, in pieces of 2 ms that hold sound: a short
    // silence that the output leaves in a sound on a busy machine (it came too late for the
    // device) does not count, as it does not count in the frequency.
    double SoundSeconds() const
    {
        const size_t piece = static_cast<size_t>(rate / 500);
        if (!piece) return 0;
        size_t sounding = 0;
        for (size_t at = 0; at < samples.size(); at += piece) {
            const size_t end = std::min(samples.size(), at + piece);
            for (size_t i = at; i < end; ++i) {
                if (std::fabs(samples[i]) > 0.01) {
                    sounding += end - at;
                    break;
                }
            }
        }
        return double(sounding) / rate;
    }
};

inline uint32_t Word(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
inline uint16_t Half(const std::string& b, size_t at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

inline bool ReadCapture(const std::string& path, Played* out)
{
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return false;
    int format = 0, channels = 0, bits = 0;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t length = Word(bytes, at + 4);
        const size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            format = Half(bytes, body);
            channels = Half(bytes, body + 2);
            out->rate = static_cast<int>(Word(bytes, body + 4));
            bits = Half(bytes, body + 14);
            if (format == 0xFFFE && body + 26 <= bytes.size()) format = Half(bytes, body + 24);
        } else if (id == "data") {
            // The header's length may not be final: the file's end is the data's end.
            size_t end = bytes.size();
            if (length != 0 && length != 0xFFFFFFFFu && body + length < end) end = body + length;
            const size_t frameBytes = size_t(channels) * bits / 8;
            if (!frameBytes) return false;
            for (size_t p = body; p + frameBytes <= end; p += frameBytes) {
                double v = 0;
                if (format == 1 && bits == 16) v = int16_t(Half(bytes, p)) / 32768.0;
                else if (format == 1 && bits == 8) v = (uint8_t(bytes[p]) - 128) / 128.0;
                else if (format == 1 && bits == 32) v = int32_t(Word(bytes, p)) / 2147483648.0;
                else if (format == 3 && bits == 32) {
                    const uint32_t w = Word(bytes, p);
                    float x;
                    std::memcpy(&x, &w, 4);
                    v = x;
                } else {
                    return false;
                }
                out->samples.push_back(v);
            }
            return true;
        }
        at = body + length + (length & 1);
    }
    return false;
}

// The captures that hold sound (an opening may also have written only silence).
inline std::vector<Played> ReadAll()
{
    std::vector<Played> all;
    for (const std::string& f : CaptureFiles()) {
        Played p;
        if (ReadCapture(f, &p) && p.SoundSeconds() > 0) all.push_back(p);
    }
    return all;
}

// A sound within a capture: where it starts (seconds from the capture's start) and its samples.
// An output that stays open (the audio library's mixer) writes one capture for many sounds.
struct Heard : Played {
    double start = 0;
};

// Silence that parts two sounds: longer than the pauses between the words of a voice.
constexpr double kSoundGap = 0.4;

// The stretches of sound of a capture that at least `gap` seconds of silence part; the seconds
// of silence after the last one in *after.
inline std::vector<Heard> SplitSounds(const Played& p, double gap = kSoundGap, double* after = nullptr)
{
    std::vector<Heard> out;
    const size_t quiet = size_t(gap * p.rate);
    size_t first = 0, last = 0;
    bool in = false;
    auto close = [&] {
        Heard h;
        h.rate = p.rate;
        h.start = double(first) / p.rate;
        h.samples.assign(p.samples.begin() + first, p.samples.begin() + last + 1);
        out.push_back(h);
    };
    for (size_t i = 0; i < p.samples.size(); ++i) {
        if (std::fabs(p.samples[i]) <= 0.01) continue;
        if (in && i - last > quiet) {
            close();
            in = false;
        }
        if (!in) first = i, in = true;
        last = i;
    }
    if (in) close();
    if (after) *after = p.rate ? double(in ? p.samples.size() - last - 1 : p.samples.size()) / p.rate : 0;
    return out;
}

// Every sound heard so far, capture after capture.
inline std::vector<Heard> Sounds()
{
    std::vector<std::string> files = CaptureFiles();
    std::sort(files.begin(), files.end());
    std::vector<Heard> all;
    for (const std::string& f : files) {
        Played p;
        if (!ReadCapture(f, &p)) continue;
        for (const Heard& h : SplitSounds(p)) all.push_back(h);
    }
    return all;
}

// Waits until at least `count` sounds have been heard and each capture has either ended (it has
// not grown for 300 ms) or gone on in silence since its last sound for longer than a gap (the
// limit only catches a hang).
inline bool WaitForSounds(size_t count, DWORD limit = 60000)
{
    const DWORD start = GetTickCount();
    std::map<std::string, std::pair<uint64_t, DWORD>> sizes;  // size and since when
    while (GetTickCount() - start < limit) {
        std::vector<std::string> files = CaptureFiles();
        std::sort(files.begin(), files.end());
        size_t heard = 0;
        bool settled = true;
        for (const std::string& f : files) {
            const uint64_t size = SizeOf(f);
            auto& known = sizes[f];
            if (known.first != size || known.second == 0) known = {size, GetTickCount()};
            Played p;
            if (!ReadCapture(f, &p)) continue;
            double after = 0;
            heard += SplitSounds(p, kSoundGap, &after).size();
            settled = settled && (after > kSoundGap || GetTickCount() - known.second >= 300);
        }
        if (heard >= count && settled) return true;
        Sleep(20);
    }
    return false;
}

// The level (amplitude, 0 to 1) of a tone of `hz` in samples [from, from + n) of a sound.
inline double ToneLevel(const Played& p, double hz, size_t from, size_t n)
{
    if (from >= p.samples.size() || !p.rate) return 0;
    n = std::min(n, p.samples.size() - from);
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
        const double phase = 2 * 3.14159265358979323846 * hz * double(i) / p.rate;
        re += p.samples[from + i] * std::cos(phase);
        im += p.samples[from + i] * std::sin(phase);
    }
    return n ? 2 * std::sqrt(re * re + im * im) / double(n) : 0;
}

}  // namespace soundcapture
