// Shared by the scene's files of the round's play: the data store as the scene reads it, and
// small checks. Not part of the scene's interface.
#pragma once

#include <cstdint>

#include "game/gamedata_layout.h"
#include "game/scene/cardgamescene.h"
#include "game/scene/sceneapp.h"

namespace sceneround {

// Colours of the scene's chat lines (decimal Windows colours in the tags).
constexpr uint32_t kSystemRed = 255;
constexpr uint32_t kSystemBlue = 0xFF0000;  // 16711680

// The store's blocks; a zero store while the scene has no application (built alone in tests).
inline GameDataBlocks& Store(CCardGameScene* scene)
{
    static GameDataBlocks empty{};
    GameDataBlocks* blocks = scene->GetApp() ? scene->GetApp()->GetStoreBlocks() : nullptr;
    return blocks ? *blocks : empty;
}
inline TileStatusRecord& Tile(CCardGameScene* scene)
{
    return Store(scene).m_Start.m_Status.m_Tile;
}
inline int32_t OwnChair(CCardGameScene* scene)
{
    return scene->GetApp() ? scene->GetApp()->GetChairNo() : 0;
}
inline bool IsChair(int32_t chair)
{
    return chair >= 0 && chair < 4;
}
inline bool IsCard(int32_t id)
{
    return id >= 0 && id < kCardCount;
}
// A count from the store, held to what the field can hold.
inline int32_t Clamp(int32_t value, int32_t most)
{
    return value < 0 ? 0 : value > most ? most : value;
}
// The seconds of a decision as the store gives them, within what the two-digit clock shows.
inline int32_t DecisionSeconds(CCardGameScene* scene)
{
    return Clamp(Tile(scene).m_ThrowWait, 99);
}
inline int32_t ReportSeconds(CCardGameScene* scene)
{
    return Clamp(Tile(scene).m_ResponseWait, 99);
}

}  // namespace sceneround
