// The table view's hooks on the players at the table, as the scene sees them: a player who sits
// down or leaves changes his seat's name plate; a random table seats all four chairs anew with
// their voice folders. Each lays the table out again.
#pragma once
#include <cstdint>
#include <string>

#include "framework/userinfo.h"

class CCardGameScene;

constexpr int32_t kNamePlateWidth = 200;
constexpr int32_t kNamePlateHeight = 32;

// Chair c's seat panel gets the name (empty when the player left). False, and nothing done, for a
// chair outside the table's four or before the scene has built its seats.
bool SeatPlayer(CCardGameScene* scene, int32_t chair, const char* name);

// Every chair's seat panel from the player records of chairs 0 to 3, with the sound base
// <program folder>sound\ and the voice folder of the player's voice flag in the scene's language.
// False, and nothing done, before the scene has built its seats.
bool SeatRandomTable(CCardGameScene* scene, const std::string& exeDir, const GameUserInfo players[4]);
