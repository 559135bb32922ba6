// The chat text's tag markup without the rich edit: a line is cut into pieces before every '<',
// a piece that begins with a tag ("<" ... ">") is formatted by it, and a tag is read into a
// format: size s=, colour c=, face f=, link target l=, effects e= and a face picture z=.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Effect bits of a chat format.
enum : uint32_t {
    kChatBold = 1,
    kChatItalic = 2,
    kChatUnderline = 4,
    kChatLink = 8,
};

constexpr size_t kChatFaceNameSize = 32;     // 31 bytes and the terminator
constexpr size_t kChatLinkTargetSize = 256;  // 255 bytes and the terminator
constexpr int32_t kChatDefaultHeight = 180;  // twips
constexpr int32_t kChatNoFace = -1;

struct ChatTagFormat {
    int32_t height = kChatDefaultHeight;  // twips
    uint32_t color = 0;                   // COLORREF
    char face[kChatFaceNameSize] = "宋体";
    char link[kChatLinkTargetSize] = "";
    uint32_t effects = 0;
    int32_t signedOpen = 0;
    int32_t faceNumber = kChatNoFace;  // the picture a z= key asks for
};

// The pieces of a text: the text before the first '<' (possibly empty), then each run from a '<'
// up to the next '<' or the end.
std::vector<std::string> SplitChatPieces(const std::string& text);

// A piece split into its tag (up to and including the first '>', when it begins with '<' and has
// one) and its text. False when the piece has no tag (the whole piece is text).
bool SplitChatTag(const std::string& piece, std::string* tag, std::string* text);

// Reads a tag ("<...>"). A key counts only at its first occurrence and only when '<', ',' or a
// blank stands before it. Sizes above maxHeight become maxHeight; the l effect makes a link only
// when linksEnabled.
void ParseChatTag(const std::string& tag, int32_t maxHeight, bool linksEnabled, ChatTagFormat* format);
