#include "framework/noticetext.h"

#include <cstdio>

#include "framework/freefuncs.h"
#include "framework/weburl.h"

namespace {
const char kMarker[] = "<notify>";
const size_t kMarkerLength = 8;
}  // namespace

std::string NoticeAddress(const std::string& webRoot, int32_t gameId)
{
    char path[48];
    snprintf(path, sizeof path, "/notify/game/%d.txt", gameId);
    std::string address = webRoot + "/" + path;
    EnsureHttpPrefix(address);
    return IsWebAddress(address) ? address : std::string();
}

std::string NoticeFileName(const std::string& tempDir, int32_t fileKey, int32_t gameId)
{
    char name[48];
    snprintf(name, sizeof name, "%d_%d.txt", fileKey, gameId);
    return tempDir + name;
}

int32_t ClampNoticePeriod(int32_t seconds)
{
    if (seconds <= 0) return 0;
    if (seconds < kNoticePeriodMin) return kNoticePeriodMin;
    return seconds > kNoticePeriodMax ? kNoticePeriodMax : seconds;
}

NoticeCollector::State NoticeCollector::Add(const char* piece, size_t length)
{
    if (m_state == kRejected || !piece || length == 0) return m_state;
    if (length > kNoticeMaxBytes - m_text.size()) {
        m_state = kRejected;
        m_reason = "too large";
        m_text.clear();
        return m_state;
    }
    m_text.append(piece, length);
    if (m_state == kUndecided && m_text.size() >= kMarkerLength) {
        for (size_t i = 0; i < kMarkerLength; ++i) {
            char c = m_text[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != kMarker[i]) {
                m_state = kRejected;
                m_reason = "no marker";
                m_text.clear();
                return m_state;
            }
        }
        m_state = kNotice;
    }
    return m_state;
}

NoticeCollector::State NoticeCollector::Finish()
{
    if (m_state == kUndecided) {
        m_state = kRejected;
        m_reason = "too short";
        m_text.clear();
    }
    return m_state;
}
