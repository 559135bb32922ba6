// The panes' readers of outside input on arbitrary bytes, the first byte choosing one: what other
// people's chat, names and the server's notices may carry into the chat (only the tags the policy
// allows, never a line of their own), the settlement record of the player list's round update,
// and the face number of a file name. Each reads only within what it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/chatlines.h"
#include "framework/playerrows.h"

namespace {

// Every '<' of the text starts a tag that the check allows; no line break unless allowed.
template <typename Allowed>
void CheckTags(const std::string& s, bool lineBreaks, Allowed allowed)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (!lineBreaks && (s[i] == '\r' || s[i] == '\n')) std::abort();
        if (s[i] != '<') continue;
        size_t close = s.find_first_of("<>", i + 1);
        if (close == std::string::npos || s[close] != '>' || !allowed(s.substr(i, close - i + 1))) std::abort();
        i = close;
    }
}

bool IsFace(const std::string& tag)
{
    if (tag == "<>") return true;
    if (tag.size() < 5 || tag.size() > 7 || tag.compare(0, 3, "<z=") != 0) return false;
    int n = std::atoi(tag.c_str() + 3);
    return n >= 1 && n <= kMaxFaces && tag.find_first_not_of("0123456789", 3) == tag.size() - 1;
}

void Chat(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    CheckTags(FilterUserChatText(text), false, IsFace);
    CheckTags(EscapeChatText(text), false, [](const std::string&) { return false; });
    CheckTags(FilterServerChatText(text), true,
              [](const std::string& tag) { return tag.find("l=") == std::string::npos; });
    // A line of another user: one line, ending where the pane ends it.
    size_t half = size / 2;
    std::string line = UserChatLine(text.substr(0, half), text.substr(half));
    if (!line.empty()) {
        if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) std::abort();
        if (line.substr(0, line.size() - 2).find_first_of("\r\n") != std::string::npos) std::abort();
    }
}

void RoundRecord(const uint8_t* data, size_t size)
{
    if (size < 1) return;
    int chairs = data[0] % 12;
    // Exactly the record's bytes, so that the sanitizer sees any read past them.
    std::unique_ptr<uint8_t[]> record(new uint8_t[size > 1 ? size - 1 : 1]);
    if (size > 1) std::memcpy(record.get(), data + 1, size - 1);
    std::vector<RoundUpdate> updates = ReadRoundUpdates(record.get(), size - 1, chairs);
    if (updates.size() > static_cast<size_t>(chairs < kMaxPlayers ? chairs : kMaxPlayers)) std::abort();
    for (const RoundUpdate& u : updates)
        if (u.chair < 0 || u.chair >= kMaxPlayers || std::strlen(u.levelText) > 15) std::abort();
}

void FaceName(const uint8_t* data, size_t size)
{
    std::string name(reinterpret_cast<const char*>(data), size);
    int n = FaceNumberOfFileName(name.c_str());
    if (n < 0 || n > kMaxFaces) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024) return 0;
    switch (data[0] % 3) {
    case 0: Chat(data + 1, size - 1); break;
    case 1: RoundRecord(data + 1, size - 1); break;
    default: FaceName(data + 1, size - 1); break;
    }
    return 0;
}
