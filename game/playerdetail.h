// The player detail dialog's portable share: the texts its fields show for a user's record.
//
// The hall's record carries the user's game counts in ints the framework only carries along:
// the experience at 112, the network speed at 116, and from 120 the wins, losses, draws and
// disconnects.
#pragma once
#include <cstdint>
#include <string>

#include "framework/userinfo.h"

struct PlayerDetailTexts {
    std::string name, secondName, wealthTitle, silver, level, score, experience, disconnectRate, netSpeed, wins, losses,
        draws, winRate, friendMark, unwelcomeMark, watched;
};

int32_t DetailWins(const GameUserInfo& r);
int32_t DetailLosses(const GameUserInfo& r);
int32_t DetailDraws(const GameUserInfo& r);
int32_t DetailDisconnects(const GameUserInfo& r);

// Rates are "%.2f%%" of the count per game played; with no game played the disconnect rate is
// "0.00%" and the win rate "100%". The watched player's name is the record's own field, which the
// main frame fills for a looker-on.
PlayerDetailTexts PlayerDetailTextsOf(const GameUserInfo& record, const std::string& watchedName);
