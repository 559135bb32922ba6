#include "framework/cmdline.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/freefuncs.h"
#include "framework/gbktext.h"
#include "zel/zellog.h"

namespace {

// A number field as the hall writes it: blanks and a sign, then decimal digits up to the first
// other character. The magnitude is kept modulo 2^32; *over tells whether it ever passed `limit`.
uint32_t ReadMagnitude(const char* text, uint32_t limit, bool* negative, bool* over)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    *negative = false;
    *over = false;
    if (*p == '-' || *p == '+') {
        *negative = *p == '-';
        ++p;
    }
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10u + static_cast<uint32_t>(*p - '0');
        if (value > limit) *over = true;
    }
    return value;
}

// The port field: 0 when it is absent or 0 (the default port is meant), the port when it lies in
// 1..65535, -1 for anything else (a value read modulo 2^32 could land on some other port).
int32_t ReadPortField(const char* text)
{
    bool negative, over;
    const uint32_t value = ReadMagnitude(text, 65535u, &negative, &over);
    if (over || (negative && value != 0)) return -1;
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t ReadRecordNumber(const char* text)
{
    if (!text) return 0;
    bool negative, over;
    uint32_t value = ReadMagnitude(text, UINT32_MAX, &negative, &over);
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

int ParseCommandLineRecord(const char* line, int defaultPort, GameCommandLine& record)
{
    std::string text = line ? line : "";
    if (!text.empty() && text[0] == '"') {
        text.erase(0, 1);
        if (!text.empty()) text.erase(text.size() - 1);
    }
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    char* fields[kCmdLineMaxFields] = {};
    char* rest = nullptr;
    int count = SplitByBar(buffer.data(), fields, kCmdLineMaxFields, &rest);
    if (count < kCmdLineMinFields) return count;

    record.gameId = ReadRecordNumber(fields[0]);
    CopyGbkText(record.serverHost, sizeof record.serverHost, fields[1]);
    record.roomId = ReadRecordNumber(fields[2]);
    record.hallWnd = ReadRecordNumber(fields[3]);
    record.passThrough4 = ReadRecordNumber(fields[4]);
    record.userId = ReadRecordNumber(fields[5]);
    record.tableNo = ReadRecordNumber(fields[6]);
    record.chairNo = ReadRecordNumber(fields[7]);
    record.looker = ReadRecordNumber(fields[8]);
    if (count > 9) record.restarted = ReadRecordNumber(fields[9]);
    if (count > 10) CopyGbkText(record.windowTitle, sizeof record.windowTitle, fields[10]);
    if (count > 11) {
        const int32_t port = ReadPortField(fields[11]);
        if (port < 0)
            ZelLog::Printf("command line: server port \"%.32s\" is outside 1..65535; the default port %d is used",
                           fields[11], defaultPort);
        record.serverPort = port > 0 ? port : 0;
    }
    if (record.serverPort == 0) record.serverPort = defaultPort;
    if (count > 12) record.roomFlagsA = ReadRecordNumber(fields[12]);
    if (count > 13) record.roomFlagsB = ReadRecordNumber(fields[13]);
    if (count > 14) record.passThrough14 = ReadRecordNumber(fields[14]);
    return count;
}

std::string FormatRelaunchRecord(const GameCommandLine& r, int portInUse)
{
    char line[512];
    snprintf(line, sizeof line, "\"%d|%s|%d|%d|%d|%d|%d|%d|%d|%d|%s|%d|%d|%d|%d\"", r.gameId, r.serverHost, r.roomId,
             r.hallWnd, r.passThrough4, r.userId, r.tableNo, r.chairNo, 0, 1, r.windowTitle, portInUse, r.roomFlagsA,
             r.roomFlagsB, r.passThrough14);
    return line;
}
