#include "framework/chatlines.h"

#include <cstdarg>
#include <cstring>

#include "framework/freefuncs.h"
#include "zel/zelutil.h"

namespace {

const char kWideLess[] = "\xA3\xBC";  // "＜"

bool IsGbkTrail(unsigned char c)
{
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

// Appends the text with bytes that are no GBK text dropped and control characters made blanks
// (line breaks kept when asked). '<' is left to the caller.
void AppendCleanRun(std::string& out, const std::string& text, size_t from, size_t to, bool keepLineBreaks)
{
    for (size_t i = from; i < to; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsGbkLead(c)) {
            if (i + 1 < to && IsGbkTrail(static_cast<unsigned char>(text[i + 1]))) {
                out += text[i];
                out += text[++i];
            }
            continue;
        }
        if (c >= 0x80) continue;  // 0x80 and 0xFF stand for nothing
        if (c == '\r' || c == '\n') {
            out += keepLineBreaks ? static_cast<char>(c) : ' ';
        } else if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == '<') {
            out += kWideLess;
        } else {
            out += static_cast<char>(c);
        }
    }
}

// The tag that starts at `at` (a '<'): its length up to and including the first '>' before the
// next '<', 0 when the piece holds none.
size_t TagLength(const std::string& text, size_t at)
{
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '>') return i - at + 1;
        if (text[i] == '<') return 0;
    }
    return 0;
}

bool IsFaceTag(const std::string& tag)
{
    if (tag == "<>") return true;
    if (tag.size() < 5 || tag.size() > 7 || tag.compare(0, 3, "<z=") != 0) return false;
    int n = 0;
    for (size_t i = 3; i + 1 < tag.size(); ++i) {
        if (tag[i] < '0' || tag[i] > '9') return false;
        n = n * 10 + (tag[i] - '0');
    }
    return n >= 1 && n <= kMaxFaces;
}

// A formatting tag of the server: every comma-separated part is empty or one of s=, c=, f=, z=,
// e= (with the letters b, i, u only), and no link key stands anywhere in it.
bool IsFormatTag(const std::string& tag)
{
    if (tag.find("l=") != std::string::npos) return false;
    std::string body = tag.substr(1, tag.size() - 2);
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find(',', start);
        if (end == std::string::npos) end = body.size();
        std::string part = body.substr(start, end - start);
        size_t lead = part.find_first_not_of(' ');
        part = lead == std::string::npos ? std::string() : part.substr(lead);
        if (!part.empty()) {
            if (part.size() < 2 || part[1] != '=') return false;
            char key = part[0];
            if (key == 'e') {
                if (part.find_first_not_of("biu ", 2) != std::string::npos) return false;
            } else if (key != 's' && key != 'c' && key != 'f' && key != 'z') {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

enum class Policy { kNoTags, kFaces, kServer };

std::string Filter(const std::string& text, Policy policy)
{
    std::string out;
    out.reserve(text.size() + 16);
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsGbkLead(c)) {  // a '<' is never the second byte of a character; skip the pair
            ++i;
            continue;
        }
        if (c != '<' || policy == Policy::kNoTags) continue;
        size_t length = TagLength(text, i);
        if (!length) continue;
        std::string tag = text.substr(i, length);
        bool keep = policy == Policy::kFaces ? IsFaceTag(tag) : IsFaceTag(tag) || IsFormatTag(tag);
        if (!keep) continue;
        AppendCleanRun(out, text, run, i, policy == Policy::kServer);
        out += tag;
        i += length - 1;
        run = i + 1;
    }
    AppendCleanRun(out, text, run, text.size(), policy == Policy::kServer);
    return out;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&out[0], out.size(), format, again);
        out.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

std::string Trimmed(const std::string& text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return TrimBlanks(buffer.data());
}

std::string Name(const std::string& name)
{
    return EscapeChatText(name);
}

}  // namespace

std::string EscapeChatText(const std::string& text)
{
    return Filter(text, Policy::kNoTags);
}

std::string FilterUserChatText(const std::string& text)
{
    return Filter(text, Policy::kFaces);
}

std::string FilterServerChatText(const std::string& text)
{
    return Filter(text, Policy::kServer);
}

std::string ChatColorTag(uint32_t color)
{
    return Format("<c=%d>", static_cast<int>(color));
}

std::string ChatFaceCode(int face)
{
    return Format("<><z=%d>", face);
}

std::string OwnChatEchoLine(const std::string& text)
{
    return " 我说：" + ChatColorTag(kChatSayColor) + FilterUserChatText(text) + "<>\r\n";
}

std::string OwnFaceEchoLine(int face)
{
    return " 我说：" + ChatFaceCode(face) + "\r\n";
}

std::string UserChatLine(const std::string& speaker, const std::string& text)
{
    if (speaker.empty()) return std::string();
    return " " + Name(speaker) + "说：" + ChatColorTag(kChatSayColor) + FilterUserChatText(text) + "\r\n";
}

std::string ServerMessageLine(int32_t type, const std::string& speaker, const std::string& text)
{
    if (type == 2) return FilterServerChatText(text);
    if (type == 8 && !speaker.empty()) return " " + Name(speaker) + "说：" + FilterUserChatText(text) + "\r\n";
    return std::string();
}

std::string CallLine(const std::string& caller, const std::string& called)
{
    return " " + Name(caller) + "呼叫 " + ChatColorTag(kChatCallColor) + Name(called) + "\r\n";
}

std::string LookerEnterLine(const std::string& name)
{
    return " " + ChatColorTag(kChatLookerColor) + Name(name) + "进入旁观 \r\n";
}

std::string LookerLeaveLine(const std::string& name)
{
    return " " + ChatColorTag(kChatLookerColor) + Name(name) + "退出旁观 \r\n";
}

std::string PlayerEnterLine(const std::string& name, int32_t tableNo)
{
    return " " + ChatColorTag(kChatPlayerColor) + Name(name) + Format("进入第%d桌 \r\n", tableNo + 1);
}

std::string PlayerLeaveLine(const std::string& name, int32_t tableNo)
{
    return " " + ChatColorTag(kChatPlayerColor) + Name(name) + Format("离开第%d桌 \r\n", tableNo + 1);
}

std::string RandomTableLine(int32_t tableNo)
{
    return Format(" <c=255>您已经被随机分配到第%d桌\r\n", tableNo + 1);
}

std::string WelcomeLine(const std::string& area, const std::string& room, int32_t tableNo)
{
    return Format(" 欢迎来到<s=180,c=%d,e=b>", static_cast<int>(kChatWelcomeColor)) + Name(area) + "\r\n<> 您的位置：" +
           Name(room) + Format(" 第%d桌\r\n", tableNo + 1);
}

std::string ChatInputText(const std::string& text)
{
    return text.substr(0, ZelGbkCutLength(text.data(), text.size(), kChatInputMax));
}

std::vector<std::string> ReadPhraseLines(const char* path)
{
    std::vector<std::string> lines;
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return lines;
    std::string line;
    auto finish = [&]() {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kPhraseLineMax) line.resize(ZelGbkCutLength(line.data(), line.size(), kPhraseLineMax));
        std::string trimmed = Trimmed(line);
        if (!trimmed.empty()) lines.push_back(trimmed);
        line.clear();
    };
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\n') finish();
        else if (line.size() < kPhraseLineMax + 2)  // room for the cut and a '\r'; the rest is skipped
            line += static_cast<char>(c);
    }
    if (!line.empty()) finish();
    std::fclose(file);
    return lines;
}

int FaceNumberOfFileName(const char* name)
{
    if (!name) return 0;
    int n = 0;
    const char* p = name;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > kMaxFaces) return 0;
    }
    return p == name ? 0 : n;
}

PaneRect FacePickerSize(int faceCount)
{
    if (faceCount < 0) faceCount = 0;
    if (faceCount > kMaxFaces) faceCount = kMaxFaces;
    int rows = (faceCount + kFacesPerRow - 1) / kFacesPerRow;
    return {0, 0, kFacesPerRow * kFaceCell, rows * kFaceCell};
}

PaneRect FaceCellRect(int index)
{
    return {index % kFacesPerRow * kFaceCell, index / kFacesPerRow * kFaceCell, kFaceCell, kFaceCell};
}

bool LayOutChatPane(int width, int height, int inputHeight, bool showFaceButton, ChatPaneLayout* out)
{
    if (width <= 0 || height <= 0) return false;
    int h = inputHeight > 0 ? inputHeight : 20;
    out->text = {0, 0, width, height - h};
    if (showFaceButton) {
        out->input = {0, height - h, width - h, h};
        out->faceButton = {width - h, height - h, h, h};
    } else {
        out->input = {0, height - h, width, h};
        out->faceButton = {width, height, 0, 0};
    }
    return true;
}

std::string ChatLinkAddress(const std::string& storedTarget, const std::string& linkText)
{
    return Trimmed(storedTarget.empty() ? linkText : storedTarget);
}

void ChatScrollback::Check(int64_t length)
{
    if (length == m_characters) return;
    m_lengths.clear();
    m_characters = length > 0 ? length : 0;
    if (m_characters > 0) m_lengths.push_back(m_characters);
}

void ChatScrollback::Appended(int64_t characters)
{
    if (characters <= 0) return;
    m_lengths.push_back(characters);
    m_characters += characters;
}

int64_t ChatScrollback::TakeTrim()
{
    if (m_lengths.size() < kChatTrimAt) return 0;
    int64_t front = 0;
    while (m_lengths.size() > kChatKeptTexts) {
        front += m_lengths.front();
        m_lengths.pop_front();
    }
    m_characters -= front;
    return front;
}
