// The table's rectangles as a player sees them: the places of cards (turned with their seats),
// the strip at the top of a card that shows its index, and the laid-out frames and pictures;
// and the pairs of them that overlap.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/graphic_item.h"
#include "engine/render/render_geometry.h"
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

}  // namespace scenetest
