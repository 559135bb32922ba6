// The player list pane's portable share: its columns, what a row shows, the players' values
// after a round, the texts and switches of the context menu, which row a context menu is for,
// and where the card-view request pops up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/userinfo.h"

extern const char kColumnName[];     // "用户名"
extern const char kColumnLevel[];    // "级别"
extern const char kColumnScore[];    // "积分"
extern const char kColumnSilver[];   // "银子"
extern const char kColumnWatched[];  // "旁观对象"

// The column layout: silver second in rooms whose flags word has bit 2.
const char* PlayerColumnLayout(bool silverFirst);

// A record makes a row when it has a user id and a name.
bool IsListedUser(const GameUserInfo& record);

struct PlayerRowCells {
    std::string name, level, score, silver, watched;
    bool looker;
};
// The cells of a record's row; `watchedName` is the name of the chair a looker watches.
PlayerRowCells PlayerRowOf(const GameUserInfo& record, const std::string& watchedName);

// The values of one chair after a round (the settlement record's copy).
struct RoundUpdate {
    int chair;
    int32_t level;
    char levelText[16];  // always terminated
    int32_t score;
    int32_t silver;
};
constexpr size_t kSettlementRecordSize = 560;
// The chairs below the record's player count (int at 8), but never more than the table's chairs
// nor than the record holds: level at 384 + 4i, level text at 416 + 16i, score the sum of the
// ints at 160 + 4i and 288 + 4i, silver of those at 192 + 4i and 320 + 4i (sums kept within 32
// bits).
std::vector<RoundUpdate> ReadRoundUpdates(const uint8_t* record, size_t length, int tableChairs);

// Context menu of the list (menu resource 130).
constexpr int kPlayerMenuResource = 130;
enum : int {
    kCmdAddressUser = 1900,
    kCmdUserDetails = 1901,
    kCmdShowLevel = 1902,
    kCmdShowScore = 1903,
    kCmdShowSilver = 1904,
    kCmdCallPlayer = 1905,
    kCmdCardViewPermission = 32782,
};
std::string LevelMenuText(const std::string& level);    // "级别：%s"
std::string ScoreMenuText(const std::string& score);    // "积分：%s分"
std::string SilverMenuText(const std::string& silver);  // "银子：%s两"
// The call item works for a player who calls another player only.
bool CallItemEnabled(int32_t selectedUserId, int32_t ownUserId, bool ownIsLooker, bool selectedIsLooker);

// Which row a context menu is for. The menu key gives (-1, -1): the selected row, if any.
// Otherwise a point outside the list clears the selection and shows nothing; in report view a
// point on the header or on no row shows nothing; in other views a row must be hit and selected.
struct ContextMenuPoint {
    bool fromKeyboard;
    int selectedRow;  // -1 none
    bool insideList;
    bool reportView;
    bool onHeader;
    int hitRow;  // -1 none
    bool hitRowSelected;
};
struct ContextMenuTarget {
    int row;  // -1: no menu
    bool deselectAll;
};
ContextMenuTarget ContextMenuTargetOf(const ContextMenuPoint& point);

// The card-view request pop-up: 160 x 80 design units scaled to the screen, its left edge 170
// units left of the main window's right edge, its bottom 10 units above the main window's
// bottom (raised from the work area's bottom by that much more).
struct CardViewPopupPlace {
    int width, height, left, raise;
};
CardViewPopupPlace PlaceCardViewPopup(int mainRight, int mainBottom, int workBottom, int dpi);
