// The score board's portable share: what its list shows (one row per player with the running
// total and one column per round played, newest first), the two tabs over it (the web page and the
// score board) with their outlines and hit test, and when the pane returns to the web page.
//
// The list's contents are kept here as the list shows them, so the window only copies them. Rows
// carry their player's chair: a round's amounts go to the row of the chair they belong to, whatever
// order the rows came in (a free chair at the table's entry, a player who came later).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/controls/tabstripmodel.h"
#include "framework/userinfo.h"

constexpr int kScoreChairs = 4;
constexpr int kScoreRoundColumnWidth = 50;
constexpr int kScoreNameColumnWidth = 110;
// The round-end record's four silver changes of the round, by chair.
constexpr size_t kRoundAmountsOffset = 320;
constexpr size_t kRoundAmountsEnd = kRoundAmountsOffset + 4 * kScoreChairs;

extern const char kScoreNameColumnLayout[];  // "用户名|110|0|"
extern const char kScoreTotalCaption[];    // "总成绩"
extern const char kWebTabTitle[];          // "澜桥网"
extern const char kScoreTabTitle[];        // "战绩榜"

// "第%d局".
std::string RoundColumnCaption(int32_t round);

class ScoreBoardModel {
public:
    struct Row {
        int32_t userId;
        int32_t chair;
        std::string name;
        std::string total;                // column 1
        std::vector<std::string> rounds;  // columns 2 on, as roundColumns
    };
    struct RoundResult {
        int32_t round;
        int32_t amounts[kScoreChairs];
    };

    ScoreBoardModel();

    // The table was entered with `roundsPlayed` rounds behind it: one column for the latest round,
    // the totals and the latest amounts of the game-start block (by chair).
    void OnTableEntered(int32_t roundsPlayed, const int32_t totals[kScoreChairs], const int32_t latest[kScoreChairs]);
    // A round ended: the record's silver changes (offset 320, by chair) go onto the totals and into
    // a new column at the front. False (nothing changed) for round 0 or a record too short.
    bool AddRoundResult(int32_t round, const uint8_t* record, size_t length);
    // Every round column goes, the totals column shows 0; the running totals themselves stay.
    void ClearRounds();
    // Nothing for a record without user id or name; an existing row of the user goes first, the
    // new one is appended.
    void AddPlayerRow(const GameUserInfo& record);
    // ClearRounds, then the user's row goes (when there is one).
    void RemovePlayerRow(int32_t userId);
    // ClearRounds, every row goes, then a row for each of the player records.
    void ResetPlayerRows(const GameUserInfo* players, int count);

    int FindRow(int32_t userId) const;

    std::vector<std::string> roundColumns;  // captions of columns 2 on, newest first
    std::vector<Row> rows;
    int32_t runningTotals[kScoreChairs];
    std::vector<RoundResult> results;

private:
    void InsertRoundColumn(int32_t round, const int32_t amounts[kScoreChairs]);
};

// The two tabs over the pane: tab 0 the web page, tab 1 the score board.
constexpr int kWebTab = 0;
constexpr int kScoreTab = 1;
constexpr int32_t kScoreTabStripHeight = 24;

struct ScoreTab {
    std::string title;
    int32_t width;  // of its top edge: the title in the bold font plus 10
};

// The tabs stand left to right from half the strip's height; each top edge spans its width and
// the slanted sides reach half the strip's height further out at the bottom, so neighbours
// overlap at the bottom. The outline of each tab in strip coordinates.
std::vector<TabPoint> ScoreTabOutline(const std::vector<ScoreTab>& tabs, int index, int32_t height);
// The left end of a tab's top edge.
int32_t ScoreTabLeft(const std::vector<ScoreTab>& tabs, int index, int32_t height);
// The tab under the point, or -1: the current tab lies on top of the others, and of two others the
// later one covers the earlier (which has its corner cut there).
int ScoreTabHit(const std::vector<ScoreTab>& tabs, int current, int32_t height, int32_t x, int32_t y);

// When the pane shows which tab: hovering selects a tab; the score board returns to the web page
// after the return seconds, but only once the page has loaded and the mouse is outside the pane.
class ScoreTabSwitch {
public:
    ScoreTabSwitch(int32_t returnSeconds, int32_t hoverRestarts);

    struct Hover {
        bool changed;       // the pane is drawn again
        bool restartTimer;  // the return timer starts again
    };
    // The tab under the mouse (-1 for none: the current one stays).
    Hover OnHover(int tab);
    struct Tick {
        bool switchedToWeb;  // the pane is drawn again
        bool stopTimer;
    };
    Tick OnReturnTimer(bool pageLoaded, bool mouseInsidePane);

    int current;
    int32_t returnSeconds;
    int32_t restartsLeft;
};
