// The chat pane's portable share: the lines it writes into the chat (each begins with a blank
// and carries the chat's tag markup), what other people's texts may carry into those lines, the
// two-second gate of sending, the phrases file, the face files and the pane's layout.
//
// Markup of texts that come from outside (other users' chat, names, the server's messages): a
// line is cut into pieces at every '<' byte and a piece that begins with '<' and holds a '>' is
// read as a tag, so any '<' that reaches the chat from such a text could format, link or forge a
// whole line. Users may send faces only: "<>" (back to the default format) and "<z=N>" with a
// face number N of 1 to 256, the two tags that the face code "<><z=N>" is made of. Every other
// '<' of a user's text, and every '<' of a name, becomes the full-width "＜"; line breaks and
// other control characters become blanks, so no text starts a line of its own. The server's own
// notices (type 2) keep their formatting tags but no link.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

constexpr uint32_t ChatRgb(int r, int g, int b)
{
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

constexpr uint32_t kChatSayColor = ChatRgb(64, 128, 128);
constexpr uint32_t kChatCallColor = ChatRgb(0, 128, 0);
constexpr uint32_t kChatLookerColor = ChatRgb(88, 88, 44);
constexpr uint32_t kChatPlayerColor = ChatRgb(255, 0, 0);
constexpr uint32_t kChatWelcomeColor = ChatRgb(92, 131, 163);

constexpr uint32_t kChatSendGapMs = 2000;
constexpr size_t kChatInputMax = 61;  // bytes of one chat send
constexpr int kMaxFaces = 256;
constexpr int kFaceCell = 24;
constexpr int kFacesPerRow = 10;
constexpr size_t kPhraseLineMax = 1023;

// ---- what outside texts may carry ----------------------------------------------------------------

// Invalid GBK bytes dropped (a lead byte without a proper second byte, 0x80, 0xFF), control
// characters and DEL made blanks, every '<' made "＜".
std::string EscapeChatText(const std::string& text);
// As EscapeChatText, but the face tags "<>" and "<z=N>" (N of 1 to 256 in at most three digits)
// stay.
std::string FilterUserChatText(const std::string& text);
// A notice of the server: tags whose keys are only s=, c=, f=, z= and e= with the letters b, i
// and u stay; a tag with anything else (a link, an unknown key) is escaped like user text.
// Line breaks stay (a notice may have several lines); other control characters become blanks.
std::string FilterServerChatText(const std::string& text);

// ---- the lines ---------------------------------------------------------------------------------

// "<c=%d>" with the decimal colour value.
std::string ChatColorTag(uint32_t color);
// The face code a user sends: "<><z=%d>".
std::string ChatFaceCode(int face);

// " 我说：<c=..>%s<>\r\n": the own chat echo (the text is the user's own, sent as typed, and is
// filtered as any user text).
std::string OwnChatEchoLine(const std::string& text);
// " 我说：<><z=%d>\r\n".
std::string OwnFaceEchoLine(int face);
// " %s说：<c=..>%s\r\n"; empty when the speaker has no name.
std::string UserChatLine(const std::string& speaker, const std::string& text);
// A server message of type 2 (the notice, filtered) or 8 (" %s说：%s\r\n", the speaker "我" when
// it is this user); empty for other types and for a type 8 without a speaker's name.
std::string ServerMessageLine(int32_t type, const std::string& speaker, const std::string& text);
// " %s呼叫 <c=..>%s\r\n".
std::string CallLine(const std::string& caller, const std::string& called);
std::string LookerEnterLine(const std::string& name);
std::string LookerLeaveLine(const std::string& name);
// The table numbers are the records' own (shown plus 1).
std::string PlayerEnterLine(const std::string& name, int32_t tableNo);
std::string PlayerLeaveLine(const std::string& name, int32_t tableNo);
std::string RandomTableLine(int32_t tableNo);
std::string WelcomeLine(const std::string& area, const std::string& room, int32_t tableNo);

// ---- sending -------------------------------------------------------------------------------------

// At most one send every two seconds: the chat, the relayed chat and the face share one gate, the
// tick count of the last send (0 before the first). The tick count wraps at 32 bits; the
// difference is taken unsigned.
inline bool ChatSendAllowed(uint32_t lastSendTick, uint32_t now)
{
    return lastSendTick == 0 || now - lastSendTick >= kChatSendGapMs;
}

// The input's text as it is sent: at most 61 bytes, never cut inside a character.
std::string ChatInputText(const std::string& text);

// The lines of a phrases file: each stripped of its line end and of blanks at both ends, cut to
// 1023 bytes (on a character boundary; the rest of a longer line is skipped); empty lines are
// left out. A missing file gives none.
std::vector<std::string> ReadPhraseLines(const char* path);

// ---- faces ---------------------------------------------------------------------------------------

// The face number of a file name ("12.bmp" is 12): the decimal number at its start; 0 when there
// is none or it lies outside 1 to 256 (the picker has 256 buttons and forwards commands 1 to 256).
int FaceNumberOfFileName(const char* name);

struct PaneRect {
    int x, y, width, height;
};
// The picker: ten 24-pixel cells a row, as many rows as the faces start.
PaneRect FacePickerSize(int faceCount);
// Cell k of the picker (counted from 0).
PaneRect FaceCellRect(int index);

// ---- layout --------------------------------------------------------------------------------------

struct ChatPaneLayout {
    PaneRect text, input, faceButton;
};
// The chat text above, the input below with the face button, a square, at its right (when
// shown). inputHeight 0 counts as 20. False (nothing to lay out) for a zero size.
bool LayOutChatPane(int width, int height, int inputHeight, bool showFaceButton, ChatPaneLayout* out);

// The address a clicked link opens: its stored target, or the link's own text when it has none;
// blanks at both ends stripped.
std::string ChatLinkAddress(const std::string& storedTarget, const std::string& linkText);

// ---- what the chat text keeps ----------------------------------------------------------------------

// The chat text keeps the newest texts it was given, a text being what one append brought (a
// line, or a notice of several). Once it holds kChatTrimAt of them the oldest go, whole and from
// the start, down to kChatKeptTexts: the table alone gives the chat about eight lines a round
// (some 25 rounds are kept), and every line held costs the rich edit several kilobytes under
// Wine, so an evening at one table would otherwise grow the client without end.
constexpr size_t kChatKeptTexts = 200;
constexpr size_t kChatTrimAt = 220;

// The lengths of the texts the chat holds, oldest first, in the characters that the control
// counts (a line end is one, a face picture one).
class ChatScrollback {
public:
    // Before an append: `length` is what the control holds now. When that is not what the texts
    // add up to (the pane emptied the chat, or the control refused text), they are counted again
    // from it as one text (none when it is empty).
    void Check(int64_t length);
    // A text of `characters` was appended (nothing is counted for an empty one).
    void Appended(int64_t characters);
    // The characters to take from the start of the control now: 0 within the bound; else the
    // oldest texts down to kChatKeptTexts, which are forgotten.
    int64_t TakeTrim();
    size_t Texts() const { return m_lengths.size(); }
    int64_t Characters() const { return m_characters; }

private:
    std::deque<int64_t> m_lengths;
    int64_t m_characters = 0;
};
