/*
 * Small text and number helpers that share no changing state. LeadingNumber is the base of the
 * colour parsing, and the wealth titles come from one ordered table. TrimBlanks and SplitByBar
 * edit the caller's buffer in place and return pointers into it, so that buffer must be writable
 * and outlive the results.
 */
#include "framework/freefuncs.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "zel/zelutil.h"

int32_t LeadingNumber(const char* p)
{
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    // Once past the limit the value is held at 2147483648, so any number of digits fits in 64
    // bits. Being one above INT32_MAX, it lets "-2147483648" come out exactly, while "2147483648"
    // is cut to 2147483647 below.
    for (; *p >= '0' && *p <= '9'; ++p)
        if ((value = value * 10 + (*p - '0')) > INT32_MAX) value = static_cast<int64_t>(INT32_MAX) + 1;
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

namespace {

const char* SkipBlanks(const char* p)
{
    while (*p == ' ') ++p;
    return p;
}

struct WealthRow {
    int64_t from;
    const char* title;
};
// Must stay in ascending order and start at 0, because the lookup keeps the last row whose limit
// is reached.
const WealthRow kWealth[] = {
    {0, "待业"},          {100, "临时工"},      {200, "合同工"},      {400, "正式工"},
    {800, "副主管"},      {1600, "主管"},       {3200, "副经理"},     {6400, "经理"},
    {12800, "副总经理"},  {25600, "总经理"},    {51200, "副总裁"},    {102400, "总裁"},
    {204800, "董事"},     {409600, "副董事长"}, {819200, "董事长"},   {1638400, "富豪"},
    {3276800, "大富豪"},  {6553600, "超级富豪"}, {13107200, "超级大富豪"}, {26214400, "世界首富"},
};

}  // namespace

char* TrimBlanks(char* text)
{
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    text[n] = '\0';
    size_t lead = 0;
    while (lead < n && text[lead] == ' ') ++lead;
    // The extra byte moves the terminating zero along with the text.
    if (lead > 0) std::memmove(text, text + lead, n - lead + 1);
    return text;
}

int SplitByBar(char* text, char** fields, int maxCount, char** rest)
{
    if (rest) *rest = nullptr;
    if (!text || !fields || maxCount <= 0) return 0;
    int count = 0;
    char* start = text;
    for (char* p = text;;) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0) {
            // There is room for this field: the loop returns as soon as count reaches maxCount, so
            // count is still below it here.
            fields[count++] = start;
            return count;
        }
        // Both bytes are skipped, as the second may equal '|'. A lead byte right before the
        // terminator is taken as a single byte, so the scan can't step over the end.
        if (IsGbkLead(c) && p[1] != 0) {
            p += 2;
            continue;
        }
        if (c == '|') {
            *p = '\0';
            fields[count++] = start;
            start = p + 1;
            // With maxCount 2, "a|b|c" gives "a" and "b" with rest at "c", while "a|b" ends at the
            // zero and leaves rest null.
            if (count == maxCount) {
                if (rest) *rest = start;
                return count;
            }
        }
        ++p;
    }
}

const char* WealthTitleOf(int64_t amount)
{
    if (amount < 0) return "负债";
    const char* title = kWealth[0].title;
    // An amount of 300 passes the rows 0, 100 and 200 and stops matching at 400, so it gets the
    // title of 200.
    for (const WealthRow& row : kWealth)
        if (amount >= row.from) title = row.title;
    return title;
}

void GetWealthTitle(int64_t amount, char* out, size_t outSize)
{
    if (!out || outSize == 0) return;
    const char* title = WealthTitleOf(amount);
    // One byte of the buffer is held back for the zero; a title that doesn't fit is shortened.
    size_t n = ZelGbkCutLength(title, std::strlen(title), outSize - 1);
    std::memcpy(out, title, n);
    out[n] = '\0';
}

uint32_t ParseRgbText(const char* text, uint32_t defaultColour)
{
    if (!text || !*SkipBlanks(text)) return defaultColour;
    int32_t red = LeadingNumber(text);
    int32_t green = red;
    int32_t blue = red;
    if (const char* blank = std::strchr(text, ' ')) {
        const char* greenText = SkipBlanks(blank + 1);
        if (*greenText) {
            // Blue follows green until a third number is found, so "10 20" gives 10, 20, 20.
            green = blue = LeadingNumber(greenText);
            if (const char* next = std::strchr(greenText, ' ')) {
                const char* blueText = SkipBlanks(next + 1);
                if (*blueText) blue = LeadingNumber(blueText);
            }
        }
    }
    // Parts are masked, not clamped: 256 becomes 0 and -1 becomes 255. "1 2 3" gives 1 + 512 +
    // 196608 = 197121.
    return (static_cast<uint32_t>(red) & 0xFF) | ((static_cast<uint32_t>(green) & 0xFF) << 8) |
           ((static_cast<uint32_t>(blue) & 0xFF) << 16);
}

std::string IntToText(int value)
{
    // The longest value, "-2147483648", takes 11 characters and the zero.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return buf;
}

void EnsureHttpPrefix(std::string& address)
{
    // An https address keeps its own scheme: "http://" in front of it would make no address.
    auto startsWith = [&](const char* prefix) {
        size_t i = 0;
        for (; prefix[i]; ++i) {
            if (i >= address.size())
                return false;
            char c = address[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i])
                return false;
        }
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://"))
        address.insert(0, "http://");
}

int ScaleForDpi(int value, int dpi)
{
    if (dpi <= 0) return value;
    // Widened before multiplying so the product can't overflow. 10 at 120 dpi is 12.5 and gives
    // 12; -10 gives -12, as the division truncates toward zero.
    int64_t scaled = static_cast<int64_t>(value) * dpi / 96;
    if (scaled > INT_MAX) return INT_MAX;
    if (scaled < INT_MIN) return INT_MIN;
    return static_cast<int>(scaled);
}

std::string ChannelFilePath(const char* systemFolder)
{
    std::string path = systemFolder ? systemFolder : "";
    path += "\\brnq.ini";
    return path;
}

std::string HallDirFromExePath(const char* exePath)
{
    if (!exePath || !*exePath) return std::string();
    char dir[kZelMaxPath];
    GetPathParts(exePath, kPathDrive | kPathDir, dir, sizeof dir);
    return dir;
}

std::string AdvertDomainFileFor(const std::string& hallDir)
{
    // No separator is added, so a folder that isn't empty must already end in a backslash.
    return hallDir + "Share\\advert\\domain.dat";
}
