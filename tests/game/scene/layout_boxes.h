// The table's rectangles as a player sees them: the places of cards (turned with their seats),
// the strip at the top of a card that shows its index, and the laid-out frames and pictures;
// and the pairs of them that overlap.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/controls/button_frame.h"
#include "engine/core/graphic_item.h"
#include "engine/render/item_kinds.h"
#include "engine/render/render_geometry.h"
#include "game/scene/cardgamescene.h"
#include "game/scene/cardsprite.h"
#include "game/scene/seatpanel.h"

namespace scenetest {

struct Box {
    std::string name;
    RectI r;
};

inline bool Turned(double angle)
{
    const double a = std::fmod(std::fabs(angle), 180.0);
    return std::fabs(a - 90.0) < 1.0;
}

// A w x h thing centred at (x, y), turned by the angle (a quarter turn swaps its sides).
inline RectI CentredRect(int32_t x, int32_t y, int32_t w, int32_t h, double angle = 0.0)
{
    if (Turned(angle)) std::swap(w, h);
    return RectI{x - w / 2, y - h / 2, x + (w + 1) / 2, y + (h + 1) / 2};
}

inline RectI ItemRect(const GraphicItem* item)
{
    return CentredRect(item->GetX(), item->GetY(), item->GetWidth(), item->GetHeight(), item->placement.angle);
}

// A card at a place, at its seat's angle or upright.
inline RectI CardRect(SeatPoint p, double angle)
{
    return CentredRect(p.x, p.y, kCardWidth, kCardHeight, angle);
}

// The top of an upright card: where its index is read.
inline RectI IndexStrip(SeatPoint p)
{
    return RectI{p.x - kCardWidth / 2, p.y - kCardHeight / 2, p.x + kCardWidth / 2, p.y - kCardHeight / 2 + 30};
}

inline bool Overlap(const RectI& a, const RectI& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

inline std::string Text(const Box& b)
{
    return b.name + " (" + std::to_string(b.r.left) + "," + std::to_string(b.r.top) + ")-(" +
           std::to_string(b.r.right) + "," + std::to_string(b.r.bottom) + ")";
}

// Every pair of a box of `a` and a box of `b` that overlap, as text.
inline std::vector<std::string> Overlaps(const std::vector<Box>& a, const std::vector<Box>& b)
{
    std::vector<std::string> found;
    for (const Box& x : a)
        for (const Box& y : b)
            if (Overlap(x.r, y.r)) found.push_back(Text(x) + " over " + Text(y));
    return found;
}

inline std::vector<Box> One(const std::string& name, const RectI& r)
{
    return {Box{name, r}};
}

// What a player must see on the table, in groups. The frames come from the scene as it laid them
// out; the cards from the caller (the cards a round lays, or the places of the fullest state).
struct TableBoxes {
    std::vector<Box> claim, banner, bubble;  // the claim frame, the auto-play banner, the own bubble
    std::vector<Box> hints;                  // the waiting and cover-hint pictures
    std::vector<Box> ownIndex;               // the top of each card of the user's columns
    std::vector<Box> ownCards;               // the user's melds, discards and card in play
    std::vector<Box> sideMelds, sideDiscards, sideHands;
    std::vector<Box> inPlay;                 // the other seats' cards in play
    std::vector<Box> others;                 // the top seat's melds and discards
    std::vector<Box> clock;
    std::vector<Box> middle;                 // the pile and the clock
};

inline void AddFrames(CCardGameScene* scene, TableBoxes* t)
{
    t->claim = One("claim frame", ItemRect(scene->m_ClaimFrame->GetFrameItem()));
    t->banner = One("auto-play banner", ItemRect(scene->m_AutoPlayBanner));
    t->hints = {Box{"waiting picture", ItemRect(scene->m_WaitingPicture)},
                Box{"cover hint", ItemRect(scene->m_CoverHintPicture)}};
    int32_t b[4];
    scene->GetChatBubbleRect(3, b);
    t->bubble = One("own chat bubble", RectI{b[0], b[1], b[2], b[3]});
    t->clock = One("clock", ItemRect(scene->m_ClockFace));
    t->middle.push_back(t->clock[0]);
}

// The pairs that must not overlap: the banner, the claim frame and the own bubble with each
// other and with the user's columns and the side seats' melds and discards (the banner and the
// claim frame also with the user's other cards); the side seats' discards also with the other
// cards and the middle of the table; the other seats' cards in play with every card, the clock
// and the frames; the waiting and cover-hint pictures with the cards and the claim frame; the
// user's card in play with the user's columns.
inline std::vector<std::string> TableOverlaps(const TableBoxes& t)
{
    std::vector<std::string> found;
    auto check = [&](const std::vector<Box>& a, std::initializer_list<const std::vector<Box>*> others) {
        for (const std::vector<Box>* b : others)
            for (const std::string& o : Overlaps(a, *b)) found.push_back(o);
    };
    check(t.banner, {&t.claim, &t.sideMelds, &t.sideDiscards, &t.ownIndex, &t.bubble, &t.ownCards});
    check(t.claim, {&t.sideMelds, &t.sideDiscards, &t.ownIndex, &t.bubble, &t.ownCards});
    check(t.bubble, {&t.ownIndex, &t.sideMelds, &t.sideDiscards});
    check(t.sideDiscards, {&t.sideMelds, &t.sideHands, &t.middle, &t.others, &t.ownCards});
    check(t.inPlay, {&t.sideMelds, &t.sideDiscards, &t.sideHands, &t.others, &t.clock, &t.claim, &t.banner,
                         &t.hints, &t.ownIndex, &t.ownCards});
    check(t.hints, {&t.sideMelds, &t.sideDiscards, &t.ownIndex, &t.ownCards, &t.claim, &t.others});
    check(t.ownCards, {&t.ownIndex});
    return found;
}

}  // namespace scenetest
