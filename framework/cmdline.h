// The command-line record with which the game hall starts the client: one line, fields separated
// by '|', the whole line optionally in double quotes. Parsing and writing it back for a relaunch.
#pragma once
#include <cstdint>
#include <string>

// Fields of the record, counted from 0.
struct GameCommandLine {
    int32_t gameId = 0;          // 0
    char serverHost[32] = {};    // 1, at most 31 characters
    int32_t roomId = 0;          // 2
    int32_t hallWnd = 0;         // 3, window handle of the hall
    int32_t passThrough4 = 0;    // 4, written back on a relaunch
    int32_t userId = 0;          // 5
    int32_t tableNo = -1;        // 6
    int32_t chairNo = -1;        // 7
    int32_t looker = 0;          // 8
    int32_t restarted = 0;       // 9
    char windowTitle[128] = {};  // 10, at most 127 characters
    int32_t serverPort = 0;      // 11, 0 or absent: the default port
    int32_t roomFlagsA = 0;      // 12
    int32_t roomFlagsB = 0;      // 13
    int32_t passThrough14 = 0;   // 14
};

// Fewest fields a usable record has; fewer means the program was not started by the hall.
constexpr int kCmdLineMinFields = 9;
// Most fields the record is split into.
constexpr int kCmdLineMaxFields = 30;

// Reads a number field as the hall writes it: decimal text, optional blanks and sign in front,
// reading stops at the first non-digit (non-numeric text reads as 0). Values beyond 32 bits keep
// their low 32 bits, so a window handle written unsigned still reads back as the same handle.
int32_t ReadRecordNumber(const char* text);

// Parses the whole process command line. Returns the number of fields found; with fewer than
// kCmdLineMinFields the record is left as it was. A server port of 0 or none means the default
// port; one outside 1..65535 is refused with a log line, and the default port is used. A quoted line loses exactly its
// first and its last character. Text fields are cut to their field size, never inside a double-byte character.
int ParseCommandLineRecord(const char* line, int defaultPort, GameCommandLine& record);

// The record as a relaunch writes it: quoted, all 15 fields, field 8 as 0, field 9 as 1 and field
// 11 the given port.
std::string FormatRelaunchRecord(const GameCommandLine& record, int portInUse);
