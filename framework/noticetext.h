// The downloaded notice: its address and local file, the check that an answer really is a notice
// (it begins with "<notify>", case ignored) with a bound on its size, and the period of the
// frame's notice timer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Largest notice accepted; a longer answer is no notice of ours.
constexpr size_t kNoticeMaxBytes = 64 * 1024;
// The period of the room block is clamped to this range (seconds); 0 or less starts no timer.
constexpr int32_t kNoticePeriodMin = 60;
constexpr int32_t kNoticePeriodMax = 24 * 60 * 60;

// The web root and "/notify/game/%d.txt" joined with "%s/%s" (two slashes there), with
// "http://" in front when the root has no scheme. Empty when the result is no http or https
// address (the root comes from the hall's block).
std::string NoticeAddress(const std::string& webRoot, int32_t gameId);
// The temp folder + "%s%d_%d.txt" with the notice file key and the game id.
std::string NoticeFileName(const std::string& tempDir, int32_t fileKey, int32_t gameId);
// The timer period in seconds for the room block's value: 0 for none, else clamped.
int32_t ClampNoticePeriod(int32_t seconds);

// Collects an answer piece by piece and decides once its first 8 bytes are in.
class NoticeCollector {
public:
    enum State { kUndecided, kNotice, kRejected };
    // Appends a piece; returns the state after it. A rejected answer stays rejected.
    State Add(const char* piece, size_t length);
    // The answer has ended: an answer shorter than the marker is rejected.
    State Finish();
    State GetState() const { return m_state; }
    const std::string& Text() const { return m_text; }
    // Why the answer was rejected ("no marker", "too large", "too short"), empty otherwise.
    const char* Reason() const { return m_reason; }

private:
    State m_state = kUndecided;
    std::string m_text;
    const char* m_reason = "";
};
