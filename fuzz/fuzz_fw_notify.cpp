// The framework's readers of server notifications, web addresses and notice answers on arbitrary
// bytes. The first byte chooses the reader: 0 every notification record reader (on a heap copy of
// exactly the rest, so that a read past its end is seen), 1 the web-address check and the signed
// query, 2 the notice collector fed in pieces, 3 the hall's player-exit record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/framelogic.h"
#include "framework/noticetext.h"
#include "framework/notifyrecords.h"
#include "framework/weburl.h"

namespace {

void Records(const uint8_t* b, size_t n)
{
    RecordReader r(b, n);
    for (const ScoreItem& item : ReadScoreItems(r))
        if (item.levelText.size() > 15) std::abort();
    if (ReadScoreItems(r).size() > static_cast<size_t>(kMaxScoreItems)) std::abort();
    PlayerLeaveRecord leave;
    ReadPlayerLeave(r, &leave);
    OpenHours hours;
    if (ReadOpenHours(r, &hours) && (hours.windows < 0 || hours.windows > 8 || OpenHoursText(hours).size() > 800))
        std::abort();
    if (ReadServerNotice(r).size() > kBoxTextMax) std::abort();
    std::string shown, address;
    ReadShowResults(r, &shown, &address);
    if (shown.size() + address.size() > 2 * kBoxTextMax) std::abort();
    RecordReader data = RandomTableGameData(r);
    if (data.Length() > n || (data.Length() && (data.At(0) < b || data.At(0) + data.Length() > b + n))) std::abort();
    for (size_t off = 0; off < n + 8; off += 7) r.Text(off, 64);
}

void Address(const uint8_t* b, size_t n)
{
    std::string text(reinterpret_cast<const char*>(b), n);
    WebAddress a{};
    if (ParseWebAddress(text, &a)) {
        if (a.host.empty() || a.port < 0 || a.port > 65535 || text.find_first_of(" \"\\") != std::string::npos)
            std::abort();
        std::string signed_ = AppendSignedQuery(text, 1001, text);
        if (signed_.find_first_of(" \"\\") != std::string::npos) std::abort();
    }
    IsListedHost(a.host, ParseHostList(text));
    if (BrowserBlockAddress(text).size() > kBrowserAddressMax || OpeningPageText(text).size() > 32 + 16) std::abort();
    NoticeAddress(text, 7);
}

void Notice(const uint8_t* b, size_t n)
{
    NoticeCollector c;
    size_t at = 0;
    while (at < n) {
        size_t piece = 1 + b[at] % 64;
        if (piece > n - at) piece = n - at;
        c.Add(reinterpret_cast<const char*>(b + at), piece);
        at += piece;
    }
    c.Finish();
    if (c.Text().size() > kNoticeMaxBytes || (c.GetState() == NoticeCollector::kNotice && c.Text().size() < 8))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 256 * 1024) return 0;
    size_t n = size - 1;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[n ? n : 1]);
    if (n) memcpy(exact.get(), data + 1, n);
    const uint8_t* b = n ? exact.get() : nullptr;
    switch (data[0] % 4) {
    case 0: Records(b, n); break;
    case 1: Address(b, n); break;
    case 2: Notice(b, n); break;
    default: {
        HallPlayerExit out;
        AcceptHallPlayerExit(RecordReader(b, n), true, 3, 0, &out);
        break;
    }
    }
    return 0;
}
