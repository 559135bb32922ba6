// Private-profile settings files.
#include "rules/rulesprofile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "zel/zelutil.h"

namespace {

// Settings files are small; a larger one is not a settings file and is left alone.
constexpr size_t kMaxProfileBytes = 1 << 20;

// Cuts the text at '\n' and drops one '\r' before it, so CRLF and LF files give the same lines. A
// final newline adds no empty line: "a\r\n\r\n" gives "a" and "", and "a" without a newline still
// gives "a".
void SplitLines(const std::string& text, std::vector<std::string>* lines)
{
    lines->clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines->push_back(line);
        start = end + 1;
    }
}

// Reads in binary mode, leaving line ends to SplitLines. On failure the list is empty, since it is
// cleared before the open.
bool ReadLines(const std::string& path, std::vector<std::string>* lines)
{
    lines->clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        text.append(buf, n);
        // Stops as soon as the limit is passed, so a huge file costs at most one buffer more than
        // the limit in memory; the test after the close then rejects it.
        if (text.size() > kMaxProfileBytes) break;
    }
    std::fclose(f);
    if (text.size() > kMaxProfileBytes) return false;
    SplitLines(text, lines);
    return true;
}

std::string Trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

// Compares byte by byte after a length check. The casts matter: tolower is undefined for negative
// char values, which double-byte text can produce.
bool SameName(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t k = 0; k < n; ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

// The section's name when the line is a section line.
bool SectionOf(const std::string& line, std::string* name)
{
    const std::string t = Trim(line);
    // Text after the ']' is ignored, so "[Deal] x" still opens the section "Deal".
    if (t.size() < 2 || t[0] != '[') return false;
    const size_t close = t.find(']');
    if (close == std::string::npos) return false;
    *name = Trim(t.substr(1, close - 1));
    return true;
}

// Splits at the first '=', so a value may itself contain '=': "a = b=c" gives key "a" and value
// "b=c". A line with an empty key is no key line.
bool KeyOf(const std::string& line, std::string* key, std::string* value)
{
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    *key = Trim(line.substr(0, eq));
    if (value) *value = Trim(line.substr(eq + 1));
    return !key->empty();
}

// Index of the key's line inside the section, -1 when missing; *sectionEnd is the line after the
// section's last line (-1 when the section is missing).
int FindKey(const std::vector<std::string>& lines, const char* section, const char* key,
            int* sectionEnd, std::string* value)
{
    *sectionEnd = -1;
    bool inSection = false;
    int found = -1;
    for (size_t k = 0; k < lines.size(); ++k) {
        std::string name;
        if (SectionOf(lines[k], &name)) {
            // The next section line ends the search, so a second section of the same name further
            // down is not looked at.
            if (inSection) return found;
            inSection = SameName(name, section);
            if (inSection) *sectionEnd = static_cast<int>(k) + 1;
            continue;
        }
        if (!inSection) continue;
        // Blank lines do not move the end, so a key added there lands before the blank lines that
        // separate this section from the next. For "[A]", "x=1", "", "[B]" the end is 2.
        if (!Trim(lines[k]).empty()) *sectionEnd = static_cast<int>(k) + 1;
        std::string k2, v;
        // The first of two equal keys wins. The scan goes on after a hit because *sectionEnd still
        // has to reach the section's last line.
        if (found < 0 && KeyOf(lines[k], &k2, &v) && SameName(k2, key)) {
            found = static_cast<int>(k);
            if (value) *value = v;
        }
    }
    return found;
}

}  // namespace

bool LookupProfileValue(const std::string& text, const char* section, const char* key,
                        std::string* value)
{
    if (!section || !key || text.size() > kMaxProfileBytes) return false;
    std::vector<std::string> lines;
    SplitLines(text, &lines);
    int end;
    std::string found;
    if (FindKey(lines, section, key, &end, &found) < 0) return false;
    if (value) *value = found;
    return true;
}

// Reads "-12abc" as -12 and "abc" as 0. Results outside the 32-bit range are clamped to its
// nearest end.
int32_t ParseProfileInt(const std::string& value)
{
    size_t k = 0;
    bool negative = false;
    if (k < value.size() && (value[k] == '-' || value[k] == '+')) negative = value[k++] == '-';
    int64_t v = 0;
    for (; k < value.size() && std::isdigit(static_cast<unsigned char>(value[k])); ++k) {
        v = v * 10 + (value[k] - '0');
        // Holding v at 2147483648, one above INT32_MAX, keeps long digit runs from overflowing.
        // Negated it is exactly INT32_MIN; left positive, the clamp below brings it to INT32_MAX.
        if (v > INT32_MAX) v = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t ReadProfileInt(const std::string& path, const char* section, const char* key,
                       int32_t defaultValue)
{
    std::vector<std::string> lines;
    if (!section || !key || !ReadLines(path, &lines)) return defaultValue;
    int end;
    std::string value;
    if (FindKey(lines, section, key, &end, &value) < 0) return defaultValue;
    return ParseProfileInt(value);
}

std::string ReadProfileString(const std::string& path, const char* section, const char* key,
                              const char* defaultValue, size_t maxLength)
{
    // A null default counts as the empty string. The default goes through the same length cut as a
    // value found in the file.
    std::string value = defaultValue ? defaultValue : "";
    std::vector<std::string> lines;
    if (section && key && ReadLines(path, &lines)) {
        int end;
        std::string found;
        if (FindKey(lines, section, key, &end, &found) >= 0) value = found;
    }
    value.resize(ZelGbkCutLength(value.data(), value.size(), maxLength));
    return value;
}

// Rewrites the whole file from its lines: replaces the key's line, else inserts one at the
// section's end, else appends a new section. A missing file gives no lines and so takes the last
// way.
bool WriteProfileString(const std::string& path, const char* section, const char* key,
                        const char* value)
{
    if (!section || !key || !value) return false;
    std::vector<std::string> lines;
    ReadLines(path, &lines);
    int end;
    const int at = FindKey(lines, section, key, &end, nullptr);
    const std::string line = std::string(key) + "=" + value;
    if (at >= 0) {
        lines[static_cast<size_t>(at)] = line;
    } else if (end >= 0) {
        lines.insert(lines.begin() + end, line);
    } else {
        // One blank line sets the new section apart from the text before it, unless there is one
        // already.
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
        lines.push_back(std::string("[") + section + "]");
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (const std::string& l : lines) {
        // Once a write fails, ok stays false and the remaining writes are skipped.
        ok = ok && std::fwrite(l.data(), 1, l.size(), f) == l.size();
        ok = ok && std::fwrite("\r\n", 1, 2, f) == 2;
    }
    // The close comes first in the test so that it runs even after a failed write. Its result
    // counts because buffered bytes may not reach the disk until then.
    return std::fclose(f) == 0 && ok;
}
