// Card viewing on the player pane: the context-menu item with which a player allows or forbids a
// looker-on to see his cards, and the record of an answer that
// the chat's permission line reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct ViewCardsItem {
    bool enabled;
    bool retitled;  // the text below replaces the menu's own
    std::string text;
};
// The item is offered only to a player for a looker-on who watches the player's own chair; its
// text names the looker-on ("允许%s看牌", or "禁止%s看牌" when already allowed) whenever the
// selected user is a looker-on and this client a player.
ViewCardsItem ViewCardsItemFor(bool selectedIsLooker, bool ownIsPlayer, int32_t watchedChair, int32_t ownChair,
                               bool alreadyAllowed, const std::string& rowName);

// The answer's record as the chat's permission line reads it (and as 221160 relays it): the
// player, room, table, chair, then the looker-on at 16 and the answer at 20; 40 bytes.
constexpr size_t kViewCardsAnswerSize = 40;
void BuildViewCardsAnswerRecord(uint8_t out[kViewCardsAnswerSize], int32_t ownUserId, int32_t room, int32_t table,
                                int32_t chair, int32_t lookerUserId, int32_t allow);
