#include "game/viewcards.h"

#include <cstring>

ViewCardsItem ViewCardsItemFor(bool selectedIsLooker, bool ownIsPlayer, int32_t watchedChair, int32_t ownChair,
                               bool alreadyAllowed, const std::string& rowName)
{
    ViewCardsItem item;
    item.enabled = selectedIsLooker && ownIsPlayer && watchedChair == ownChair;
    item.retitled = selectedIsLooker && ownIsPlayer;
    if (item.retitled) item.text = (alreadyAllowed ? "禁止" : "允许") + rowName + "看牌";
    return item;
}

void BuildViewCardsAnswerRecord(uint8_t out[kViewCardsAnswerSize], int32_t ownUserId, int32_t room, int32_t table,
                                int32_t chair, int32_t lookerUserId, int32_t allow)
{
    memset(out, 0, kViewCardsAnswerSize);
    const int32_t words[6] = {ownUserId, room, table, chair, lookerUserId, allow};
    memcpy(out, words, sizeof words);
}
