#include "game/gamechat.h"

#include <cstring>

#include "framework/chatlines.h"
#include "framework/gbktext.h"
#include "zel/zelutil.h"

const char kHighlightedChatTag[] = "<c=255,e=b,s=300>";

namespace {
const char kFilePrefix[] = "file:///";
const size_t kFilePrefixLength = sizeof kFilePrefix - 1;

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal without regard to the case of ASCII letters; the second byte of a GBK character is
// compared as it is (it may look like a letter).
bool SameTextIgnoringCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (IsGbkLead(static_cast<unsigned char>(a[i])) && i + 1 < length) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}
}  // namespace

GameChatCommand ClassifyChatCommand(const std::string& text)
{
    if (text.empty() || text[0] != '/') return GameChatCommand::None;
    if (text == "/clear") return GameChatCommand::Clear;
    if (text == "/check online") return GameChatCommand::CheckOnline;
    return GameChatCommand::Echo;
}

std::string ChatCommandEcho(const std::string& text)
{
    return (text.empty() ? std::string() : text.substr(1)) + "\r\n";
}

std::string PlayerStartedLine(const std::string& displayName)
{
    return ChatColorTag(kPlayerStartedColor) + " " + EscapeChatText(displayName) + " 已经开始\r\n";
}

std::string ViewCardsPermissionLine(const std::string& player, bool allow, const std::string& looker)
{
    return " " + ChatColorTag(kGameNoticeColor) + EscapeChatText(player) + (allow ? "允许" : "禁止") +
           EscapeChatText(looker) + "看牌 \r\n";
}

std::string LeaveRequestLine(const std::string& requester)
{
    return " " + ChatColorTag(kGameNoticeColor) + EscapeChatText(requester) + "请求退出 \r\n";
}

std::string LeaveAnswerLine(const std::string& answerer, bool agree, const std::string& requester)
{
    return " " + ChatColorTag(kGameNoticeColor) + EscapeChatText(answerer) + (agree ? "答应" : "拒绝") +
           EscapeChatText(requester) + "的退出请求 \r\n";
}

std::string GameOwnChatEchoLine(const std::string& text, bool highlighted)
{
    const std::string tag = highlighted ? std::string(kHighlightedChatTag) : ChatColorTag(kOwnChatColor);
    return " 我说: " + tag + FilterUserChatText(text) + "<>\r\n";
}

std::string ChatBubbleText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // '<' and '>' are never the second byte of a GBK character.
        if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '>') {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out.substr(0, GbkWholeLength(out.data(), out.size(), kChatBubbleTextField - 1));
}

void BuildChatBubbleRecord(uint8_t out[kChatBubbleRecordSize], int32_t chair, const std::string& bubbleText)
{
    memset(out, 0, kChatBubbleRecordSize);
    memcpy(out + 12, &chair, sizeof chair);
    const size_t n = GbkWholeLength(bubbleText.data(), bubbleText.size(), kChatBubbleTextField - 1);
    memcpy(out + kChatBubbleTextOffset, bubbleText.data(), n);
}

bool IsFileLink(const std::string& link)
{
    return link.size() > kFilePrefixLength && SameTextIgnoringCase(link.c_str(), kFilePrefix, kFilePrefixLength);
}

std::set<std::string> FileLinksOf(const std::string& text)
{
    std::set<std::string> links;
    for (size_t i = 0; i + kFilePrefixLength <= text.size(); ++i) {
        if (IsGbkLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
            ++i;
            continue;
        }
        if (!SameTextIgnoringCase(text.c_str() + i, kFilePrefix, kFilePrefixLength)) continue;
        size_t end = i;
        while (end < text.size() && text[end] != '<' && text[end] != '\r' && text[end] != '\n') {
            if (IsGbkLead(static_cast<unsigned char>(text[end])) && end + 1 < text.size()) ++end;
            ++end;
        }
        if (end > text.size()) end = text.size();
        links.insert(text.substr(i, end - i));
        i = end - 1;
    }
    return links;
}

bool FileLinkInFolder(const std::string& link, const std::string& folder)
{
    if (!IsFileLink(link) || folder.empty()) return false;
    std::string path;
    for (size_t i = kFilePrefixLength; i < link.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(link[i]);
        if (IsGbkLead(c) && i + 1 < link.size()) {
            path += link[i];
            path += link[++i];
            continue;
        }
        // An escape could spell a way out of the folder; a control character has no place in a
        // path.
        if (c == '%' || c < 0x20) return false;
        path += c == '/' ? '\\' : static_cast<char>(c);
    }
    if (path.size() < folder.size() || !SameTextIgnoringCase(path.c_str(), folder.c_str(), folder.size())) return false;
    // No ".." step anywhere behind the folder, and no second drive or stream (':').
    const std::string rest = path.substr(folder.size());
    size_t start = 0;
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && IsGbkLead(static_cast<unsigned char>(rest[i])) && i + 1 < rest.size()) {
            ++i;
            continue;
        }
        if (i == rest.size() || rest[i] == '\\') {
            const std::string step = rest.substr(start, i - start);
            if (step.find_first_not_of('.') == std::string::npos && !step.empty()) return false;
            start = i + 1;
        } else if (rest[i] == ':') {
            return false;
        }
    }
    return true;
}
