#include "game/scoreboard.h"

#include <cstdio>
#include <cstring>

const char kScoreNameColumnLayout[] = "用户名|110|0|";
const char kScoreTotalCaption[] = "总成绩";
const char kWebTabTitle[] = "澜桥网";
const char kScoreTabTitle[] = "战绩榜";

std::string RoundColumnCaption(int32_t round)
{
    char text[32];
    snprintf(text, sizeof text, "第%d局", static_cast<int>(round));
    return text;
}

namespace {
int32_t ReadInt(const uint8_t* p)
{
    int32_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

// Sums kept within 32 bits: a hostile record cannot make the totals wrap.
int32_t AddClamped(int32_t a, int32_t b)
{
    const int64_t s = static_cast<int64_t>(a) + b;
    if (s > INT32_MAX) return INT32_MAX;
    if (s < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(s);
}

bool IsChair(int32_t chair)
{
    return chair >= 0 && chair < kScoreChairs;
}
}  // namespace

ScoreBoardModel::ScoreBoardModel() : runningTotals{} {}

int ScoreBoardModel::FindRow(int32_t userId) const
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].userId == userId) return static_cast<int>(i);
    return -1;
}

void ScoreBoardModel::InsertRoundColumn(int32_t round, const int32_t amounts[kScoreChairs])
{
    roundColumns.insert(roundColumns.begin(), RoundColumnCaption(round));
    for (Row& row : rows) {
        if (IsChair(row.chair)) {
            row.total = std::to_string(runningTotals[row.chair]);
            row.rounds.insert(row.rounds.begin(), std::to_string(amounts[row.chair]));
        } else {
            row.rounds.insert(row.rounds.begin(), std::string());
        }
    }
}

void ScoreBoardModel::OnTableEntered(int32_t roundsPlayed, const int32_t totals[kScoreChairs],
                                     const int32_t latest[kScoreChairs])
{
    if (roundsPlayed <= 0) return;
    for (int c = 0; c < kScoreChairs; ++c) runningTotals[c] = totals[c];
    InsertRoundColumn(roundsPlayed, latest);
}

bool ScoreBoardModel::AddRoundResult(int32_t round, const uint8_t* record, size_t length)
{
    if (round <= 0 || !record || length < kRoundAmountsEnd) return false;
    RoundResult result = {round, {}};
    for (int c = 0; c < kScoreChairs; ++c) {
        result.amounts[c] = ReadInt(record + kRoundAmountsOffset + 4 * c);
        runningTotals[c] = AddClamped(runningTotals[c], result.amounts[c]);
    }
    results.push_back(result);
    InsertRoundColumn(round, result.amounts);
    return true;
}

void ScoreBoardModel::ClearRounds()
{
    results.clear();
    roundColumns.clear();
    for (Row& row : rows) {
        row.rounds.clear();
        row.total = "0";
    }
}

void ScoreBoardModel::AddPlayerRow(const GameUserInfo& record)
{
    if (record.userId == 0) return;
    std::string name(record.name, strnlen(record.name, sizeof record.name));
    if (name.empty()) return;
    const int existing = FindRow(record.userId);
    if (existing >= 0) rows.erase(rows.begin() + existing);
    Row row = {record.userId, record.chair, name, "0", std::vector<std::string>(roundColumns.size())};
    rows.push_back(row);
}

void ScoreBoardModel::RemovePlayerRow(int32_t userId)
{
    ClearRounds();
    const int existing = FindRow(userId);
    if (existing >= 0) rows.erase(rows.begin() + existing);
}

void ScoreBoardModel::ResetPlayerRows(const GameUserInfo* players, int count)
{
    ClearRounds();
    rows.clear();
    for (int i = 0; i < count; ++i) AddPlayerRow(players[i]);
}

// ---- tabs --------------------------------------------------------------------------------------------

int32_t ScoreTabLeft(const std::vector<ScoreTab>& tabs, int index, int32_t height)
{
    int32_t x = height / 2;
    for (int i = 0; i < index && i < static_cast<int>(tabs.size()); ++i) x += tabs[i].width + height / 2;
    return x;
}

std::vector<TabPoint> ScoreTabOutline(const std::vector<ScoreTab>& tabs, int index, int32_t height)
{
    if (index < 0 || index >= static_cast<int>(tabs.size())) return {};
    const int32_t left = ScoreTabLeft(tabs, index, height);
    const int32_t right = left + tabs[index].width;
    const int32_t slant = height / 2;
    return {{left - slant, height}, {left, 0}, {right, 0}, {right + slant, height}};
}

int ScoreTabHit(const std::vector<ScoreTab>& tabs, int current, int32_t height, int32_t x, int32_t y)
{
    const int count = static_cast<int>(tabs.size());
    if (current >= 0 && current < count && OutlineContains(ScoreTabOutline(tabs, current, height), x, y))
        return current;
    for (int i = count - 1; i >= 0; --i)
        if (i != current && OutlineContains(ScoreTabOutline(tabs, i, height), x, y)) return i;
    return -1;
}

ScoreTabSwitch::ScoreTabSwitch(int32_t seconds, int32_t hoverRestarts)
    : current(kScoreTab), returnSeconds(seconds), restartsLeft(hoverRestarts)
{
}

ScoreTabSwitch::Hover ScoreTabSwitch::OnHover(int tab)
{
    Hover h = {false, false};
    if (tab < 0 || tab == current) return h;
    current = tab;
    h.changed = true;
    if (tab > 0 && restartsLeft > 0) {
        --restartsLeft;
        h.restartTimer = true;
    }
    return h;
}

ScoreTabSwitch::Tick ScoreTabSwitch::OnReturnTimer(bool pageLoaded, bool mouseInsidePane)
{
    if (current == kWebTab) return {false, true};
    if (!pageLoaded || mouseInsidePane) return {false, false};
    current = kWebTab;
    return {true, true};
}
