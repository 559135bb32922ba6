// The framework's server notifications: their codes, the dispatch table (one row per code, each
// naming its handler and the bytes the framework reads of its record), the readers of their
// records and the texts of the end-of-table boxes. The sink (framework/win32/notifysink.h) acts
// on them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/recordreader.h"

enum : int32_t {
    kNotifyCallPlayer = 201200,
    kNotifyChat = 201210,
    kNotifyPlayerQuit = 211000,
    kNotifyPlayerLeave = 211010,
    kNotifyPlayerEnter = 211011,
    kNotifyLookerLeave = 211020,
    kNotifyPassToHall = 211025,
    kNotifyRandomTable = 211028,
    kNotifyScoreUpdate = 211030,
    kNotifySilverTooLow = 211110,
    kNotifyScoreTooLow = 211130,
    kNotifyScoreTooHigh = 211132,
    kNotifyUserRoundLimit = 211134,
    kNotifyTableRoundLimit = 211136,
    kNotifyOutsideOpenHours = 211137,
    kNotifyServerNotice = 211138,
    kNotifySystemMessage = 211200,
    kNotifyShowResults = 211410,
};

enum class NotifyHandler {
    ScoreUpdate,
    PlayerQuit,
    Chat,
    SystemMessage,
    CallPlayer,
    PassToHall,
    LookerLeave,
    SilverTooLow,
    ScoreTooLow,
    ScoreTooHigh,
    UserRoundLimit,
    TableRoundLimit,
    OutsideOpenHours,
    ServerNotice,
    ShowResults,
    PlayerEnter,
    PlayerLeave,
    RandomTable,
};

struct NotifyRow {
    int32_t code;
    NotifyHandler handler;
    // Bytes of the record that its handler needs before it reads anything.
    int32_t minimum;
    const char* name;  // the handler's name, for the log
};

// The row of a framework code, null for any other code.
const NotifyRow* FindNotifyRow(int32_t code);
// Every row, in the table's order (count in *count).
const NotifyRow* NotifyRows(size_t* count);

// Record offsets and sizes that more than one reader shares.
constexpr size_t kScoreItemsOffset = 20;
constexpr size_t kScoreItemSize = 52;
// At most one item per person at the table.
constexpr int32_t kMaxScoreItems = 8 + 64;
constexpr size_t kOpenHoursWindows = 8;
constexpr size_t kRandomTablePlayersOffset = 64;
// Longest server text shown in a box.
constexpr size_t kBoxTextMax = 1024;

// 211030: one item of the score update.
struct ScoreItem {
    int32_t userId;
    int32_t score;
    int32_t silver;
    int32_t level;
    std::string levelText;  // cut to 15 bytes on a character boundary
};
// The items that the record really holds: the count is clamped to what its length carries and to
// one item per person at the table (a negative count reads none).
std::vector<ScoreItem> ReadScoreItems(const RecordReader& record);

// 211010: the leaving player.
struct PlayerLeaveRecord {
    int32_t userId, chair, tableNo;
};
bool ReadPlayerLeave(const RecordReader& record, PlayerLeaveRecord* out);

// 211137: the open hours; n is clamped to 0..8.
struct OpenHours {
    int32_t windows;
    int32_t starts[kOpenHoursWindows];
    int32_t ends[kOpenHoursWindows];
};
bool ReadOpenHours(const RecordReader& record, OpenHours* out);
std::string OpenHoursText(const OpenHours& hours);

// 211138: the server's text from offset 8, bounded; it is shown as data, never as a format.
std::string ReadServerNotice(const RecordReader& record);

// 211410: the text from offset 32 split at its first '|' into the text shown and the address
// (blanks around the address removed; without '|' the whole text is the address).
void ReadShowResults(const RecordReader& record, std::string* shown, std::string* address);

// 211028: the game's data that follows the block's player records (offset 64 + n x 136), as far
// as the record reaches; empty when the count is out of range or the record ends before it.
RecordReader RandomTableGameData(const RecordReader& record);

// The texts of the end-of-table boxes (211110, 211130, 211132, 211134, 211136) with the user's
// name and the limit where the box names one.
std::string EndOfTableText(NotifyHandler handler, const std::string& name, int32_t limit);
// 211010 seen by a looker of that chair.
std::string LookerEndText(const std::string& chairName);
