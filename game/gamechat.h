// The game chat's portable share: the "/" commands of the input, the lines the game writes into
// the chat (a player has started, card-view permissions, leave requests and answers, the own chat
// echo), the record that puts the user's words into the chat bubble over his seat, and which
// "file:///" links of the chat may be opened.
//
// Names in these lines are outside texts: they carry no tag into the chat (EscapeChatText).
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

enum class GameChatCommand {
    None,         // not a command: the line is chat
    Clear,        // "/clear": the chat text is emptied
    CheckOnline,  // "/check online": the scene's online check
    Echo,         // any other "/" line: shown in the chat without its slash
};
// Exact and case-sensitive; the engine's console has had its chance before.
GameChatCommand ClassifyChatCommand(const std::string& text);
// The tagged text an Echo command writes: the line without its first character, then "\r\n".
std::string ChatCommandEcho(const std::string& text);

constexpr uint32_t kPlayerStartedColor = 8421504;
constexpr uint32_t kGameNoticeColor = 2906200;
constexpr uint32_t kOwnChatColor = 8421440;
// The own echo of a highlighted user.
extern const char kHighlightedChatTag[];  // "<c=255,e=b,s=300>"

// "<c=%d> %s 已经开始\r\n".
std::string PlayerStartedLine(const std::string& displayName);
// " <c=%d>%s%s%s看牌 \r\n": the player, "允许" or "禁止", the looker-on.
std::string ViewCardsPermissionLine(const std::string& player, bool allow, const std::string& looker);
// " <c=%d>%s请求退出 \r\n".
std::string LeaveRequestLine(const std::string& requester);
// " <c=%d>%s%s%s的退出请求 \r\n": who answered, "答应" or "拒绝", whose request.
std::string LeaveAnswerLine(const std::string& answerer, bool agree, const std::string& requester);
// " 我说: %s%s<>\r\n": the colour tag (or the highlighted user's), the text as the user may send
// it (faces only).
std::string GameOwnChatEchoLine(const std::string& text, bool highlighted);

// The chat record the scene's bubble reads: 32 ints, the chair at 12, the text from 48 (64 bytes
// with its terminator).
constexpr size_t kChatBubbleRecordSize = 128;
constexpr size_t kChatBubbleTextOffset = 48;
constexpr size_t kChatBubbleTextField = 64;
// The text the bubble shows: every "<>" taken out, at most 63 bytes, never cut inside a character.
std::string ChatBubbleText(const std::string& text);
void BuildChatBubbleRecord(uint8_t out[kChatBubbleRecordSize], int32_t chair, const std::string& bubbleText);

// "file:///" links. The chat opens one only when the client itself wrote it (the screenshot line)
// and it names the program's screenshot folder or something inside it, without ".." or escapes
// that could lead out of it. Anything else in the chat that looks like a file link is opened as
// an address would be, or not at all.
bool IsFileLink(const std::string& link);
// The "file:///" links of a tagged text the client writes (a link ends at the next tag or line).
std::set<std::string> FileLinksOf(const std::string& taggedText);
// The link's path (slashes made backslashes) lies in `folder` (ending in a backslash).
bool FileLinkInFolder(const std::string& link, const std::string& folder);
