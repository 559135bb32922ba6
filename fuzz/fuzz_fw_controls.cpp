// The window controls' readers of outside input, chosen by the first byte: 0 an address for the
// navigation filter, 1 a host list file, 2 a chat line with its tags, 3 a menu template, 4 a
// column layout. None may read beyond its input or produce out-of-bounds results.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/controls/chattags.h"
#include "framework/controls/columnlayout.h"
#include "framework/controls/hostfilter.h"
#include "framework/controls/menulayout.h"

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

void Address(const std::string& text)
{
    ParsedUrl u = ParseUrlForFilter(text.c_str());
    if (u.kind != UrlKind::Web) return;
    Check(!u.host.empty());
    for (char c : u.host)
        Check((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':');
    // The host the filter judges appears in the address as it was written (case aside).
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    Check(lower.find(u.host) != std::string::npos);
    IsHostInList(u.host, {u.host});
}

void HostList(const uint8_t* data, size_t size)
{
    uint8_t key[kHostListKeySize];
    BuildDefaultHostListKey(key);
    std::vector<std::string> list;
    size_t n = DecodeHostList(key, data, size, list);
    Check(n == size / kHostListRecordSize && list.size() == n);
    for (const std::string& h : list) Check(h.size() <= kHostListRecordSize && h.find('\0') == std::string::npos);
}

void ChatLine(const std::string& text)
{
    std::string joined;
    for (const std::string& piece : SplitChatPieces(text)) {
        joined += piece;
        std::string tag, rest;
        if (SplitChatTag(piece, &tag, &rest)) {
            ChatTagFormat f;
            ParseChatTag(tag, 300, true, &f);
            Check(f.height <= 300);
            Check(strnlen(f.face, sizeof f.face) < sizeof f.face);
            Check(strnlen(f.link, sizeof f.link) < sizeof f.link);
            Check(f.faceNumber >= -99 && f.faceNumber <= 999);
        }
    }
    Check(joined == text);
}

void Menu(const uint8_t* data, size_t size)
{
    std::vector<MenuTemplateItem> items;
    ParseMenuTemplate(data, size, items);
    Check(items.size() <= size / 4 + 1);
}

void Columns(const std::string& text)
{
    std::vector<ColumnEntry> cols = ParseColumnLayout(text);
    Check(cols.size() <= static_cast<size_t>(kColumnLayoutMaxFields / 3));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192) return 0;
    const uint8_t* body = data + 1;
    size_t n = size - 1;
    std::string text(reinterpret_cast<const char*>(body), n);
    std::string cText = text.c_str();
    switch (data[0] % 5) {
    case 0: Address(cText); break;
    case 1: HostList(body, n); break;
    case 2: ChatLine(text); break;
    case 3: Menu(body, n); break;
    case 4: Columns(cText); break;
    }
    return 0;
}
