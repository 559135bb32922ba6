/*
 * Turns one user's record into the strings the detail dialog shows. PlayerDetailTextsOf takes the
 * game counts through the Detail accessors and hands them to Rate for the two percentages. Nothing
 * is kept between calls, so the result does not follow later changes of the record.
 */
#include "game/playerdetail.h"

#include <cstdio>
#include <cstring>

#include "framework/freefuncs.h"

int32_t DetailWins(const GameUserInfo& r)
{
    return r.carried120[0];
}
int32_t DetailLosses(const GameUserInfo& r)
{
    return r.carried120[1];
}
int32_t DetailDraws(const GameUserInfo& r)
{
    return r.carried120[2];
}
int32_t DetailDisconnects(const GameUserInfo& r)
{
    return r.carried120[3];
}

namespace {
// strnlen stops at the field's size, so a field filled to its last byte without a terminator is
// not read past its end.
std::string FieldText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

std::string Rate(int64_t count, int64_t games, const char* none)
{
    // This also keeps a negative sum and a division by zero out of the formula.
    if (games <= 0) return none;
    char text[48];
    snprintf(text, sizeof text, "%.2f%%", static_cast<double>(count) * 100.0 / static_cast<double>(games));
    return text;
}
}  // namespace

PlayerDetailTexts PlayerDetailTextsOf(const GameUserInfo& r, const std::string& watchedName)
{
    PlayerDetailTexts t;
    t.name = FieldText(r.name, sizeof r.name);
    t.secondName = FieldText(r.secondName, sizeof r.secondName);
    char title[kWealthTitleSize];
    GetWealthTitle(r.silver, title, sizeof title);
    t.wealthTitle = title;
    t.silver = std::to_string(r.silver) + "两";
    t.level = FieldText(r.levelText, sizeof r.levelText);
    t.score = std::to_string(r.score);
    t.experience = std::to_string(r.carried112);
    t.netSpeed = std::to_string(r.carried116);
    t.wins = std::to_string(DetailWins(r));
    t.losses = std::to_string(DetailLosses(r));
    t.draws = std::to_string(DetailDraws(r));
    // Counts of a hostile record could sum past 32 bits.
    const int64_t games = static_cast<int64_t>(DetailWins(r)) + DetailLosses(r) + DetailDraws(r);
    // Disconnects are not added to games: 3 wins, 1 loss and 1 disconnect give 25.00% here and a
    // win rate of 75.00%.
    t.disconnectRate = Rate(DetailDisconnects(r), games, "0.00%");
    t.winRate = Rate(DetailWins(r), games, "100%");
    t.friendMark = r.friendMark ? "是" : "";
    t.unwelcomeMark = r.unwelcomeMark ? "是" : "";
    t.watched = watchedName;
    return t;
}
