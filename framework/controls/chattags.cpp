#include "framework/controls/chattags.h"

#include <cstring>

#include "framework/freefuncs.h"
#include "framework/gbktext.h"

namespace {

// The first occurrence of the key, when it stands after '<', ',' or a blank; else npos.
size_t FindKey(const std::string& tag, const char* key)
{
    size_t at = tag.find(key);
    if (at == std::string::npos || at == 0) return std::string::npos;
    char before = tag[at - 1];
    return before == '<' || before == ',' || before == ' ' ? at + 2 : std::string::npos;
}

// The value of a text key: up to the next ',' after it, or up to the '>' without one.
std::string TextValue(const std::string& tag, size_t from)
{
    size_t end = tag.find(',', from);
    if (end == std::string::npos) end = tag.find('>', from);
    if (end == std::string::npos) end = tag.size();
    return tag.substr(from, end - from);
}

}  // namespace

std::vector<std::string> SplitChatPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t at = text.find('<');
    pieces.push_back(text.substr(0, at));
    while (at != std::string::npos) {
        size_t next = text.find('<', at + 1);
        pieces.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return pieces;
}

bool SplitChatTag(const std::string& piece, std::string* tag, std::string* text)
{
    size_t close = piece.find('>');
    if (piece.empty() || piece[0] != '<' || close == std::string::npos) {
        tag->clear();
        *text = piece;
        return false;
    }
    *tag = piece.substr(0, close + 1);
    *text = piece.substr(close + 1);
    return true;
}

void ParseChatTag(const std::string& tag, int32_t maxHeight, bool linksEnabled, ChatTagFormat* f)
{
    *f = ChatTagFormat();
    size_t at = FindKey(tag, "s=");
    if (at != std::string::npos) {
        f->height = LeadingNumber(tag.c_str() + at);
        if (f->height > maxHeight) f->height = maxHeight;
    }
    at = FindKey(tag, "c=");
    if (at != std::string::npos) f->color = static_cast<uint32_t>(LeadingNumber(tag.c_str() + at));
    at = FindKey(tag, "f=");
    if (at != std::string::npos) CopyGbkText(f->face, sizeof f->face, TextValue(tag, at).c_str());
    at = FindKey(tag, "l=");
    if (at != std::string::npos) CopyGbkText(f->link, sizeof f->link, TextValue(tag, at).c_str());
    at = FindKey(tag, "e=");
    if (at != std::string::npos) {
        for (char c : TextValue(tag, at)) {
            switch (c) {
            case 'u': f->effects |= kChatUnderline; break;
            case 'b': f->effects |= kChatBold; break;
            case 'i': f->effects |= kChatItalic; break;
            case 'l':
                if (linksEnabled) f->effects |= kChatLink;
                break;
            case 'p': f->signedOpen = 1; break;
            default: break;
            }
        }
    }
    at = FindKey(tag, "z=");
    if (at != std::string::npos) f->faceNumber = LeadingNumber(tag.substr(at, 3).c_str());
}
