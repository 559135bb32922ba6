// The seat panel's cards: adopting and releasing them, their places by state, the own hand's
// columns, dragging between columns, viewing the discards and the automatic discard.
#include "game/scene/seatpanel.h"

#include <algorithm>
#include <cmath>

#include "engine/controls/digit_display.h"
#include "engine/core/control_record.h"
#include "engine/core/engine_core.h"
#include "engine/core/graphic_item.h"
#include "engine/input/input_manager.h"
#include "engine/render/item_kinds.h"
#include "engine/resource/resource_manager.h"
#include "engine/util/gamelog.h"
#include "game/scene/cardgamescene.h"
#include "game/scene/cardsprite.h"
#include "game/scene/sceneevents.h"

namespace {

constexpr uint32_t kCardLink = 0x1C06F;  // position, z, clip, size, refresh, alpha, visibility,
                                         // rotation, delete
constexpr int32_t kCardInput[] = {2, 3, 7, 8, 11};
// The level given to StopItemApplies wherever a card's running movement must end: in Layout, in
// SnapCards and at the start of a drag.
constexpr int32_t kMoveLevel = 7;
// The top of the own hand above its anchor: the top edge of a column's fourth card.
constexpr int32_t kHandTop = 30 * 3 + kCardHeight / 2;
// The widest hand the table makes room for, in columns.
constexpr int32_t kWidestHandColumns = 10;
// A side seat's first row of discards stands this far above its anchor: its foot clears the
// hand, also a hand raised above four melds.
constexpr int32_t kSideDiscardLift = 123;
// The cards in play stand clear of the seat's columns of four (the hand's, or its melds'): their
// centre this far from the first card's, two pixels beyond the last card's index. A side seat's
// stands so toward the middle of the table, and low enough that its top clears the top seat's
// fourth row of discards; the user's lies across the table above the hand; the top seat's lies
// across the table below its hand, and beside a fifth meld column, which it would cover, below
// the melds.
constexpr int32_t kBeyondFourCards = kHandTop + 2 + kCardWidth / 2;
constexpr int32_t kSideInPlayDrop = 16;
constexpr int32_t kTopInPlayDrop = 83;
// Compared with m_NextMeldColumn, which is one past the highest meld column, so 5 means that
// column 4 is in use. That column's centre lies at a.x + 184 - 128 = a.x + 56, close enough for a
// card lying across at a.x to cover it.
constexpr int32_t kTopMeldsBesideInPlay = 5;

// Keeps "count - 1" from going negative for an empty hand, so the centring terms built on it
// become 0 instead of shifting the places.
int32_t Max0(int32_t v)
{
    return v > 0 ? v : 0;
}

}  // namespace

// ---- control group ----------------------------------------------------------------------------

void CControlGroup::AppendChild(int32_t controlId)
{
    // The capacity is a number kept beside the vector and raised in steps of four; the storage
    // itself grows through push_back. m_ChildCount must equal the vector's size after each change,
    // since the loops run on the count and index the vector without a further check.
    if (m_ChildCount == m_ChildCapacity) m_ChildCapacity += 4;
    m_ChildIds.push_back(controlId);
    m_ChildCount = static_cast<int32_t>(m_ChildIds.size());
}

// Returns the removed control id, or 0 for an index out of range. The engine's record is not
// touched here. m_Current is an index and not an id, so it goes back to 0 when the list has become
// too short for it.
int32_t CControlGroup::RemoveAt(int32_t index)
{
    if (index < 0 || index >= m_ChildCount) return 0;
    const int32_t id = m_ChildIds[static_cast<size_t>(index)];
    m_ChildIds.erase(m_ChildIds.begin() + index);
    m_ChildCount = static_cast<int32_t>(m_ChildIds.size());
    if (m_Current >= m_ChildCount) m_Current = 0;
    return id;
}

// Links the child in the engine's control tree and lifts its item two z steps above the group's
// own. The id list is not changed here: a caller that wants the child counted also calls
// AppendChild, as Adopt does.
void CControlGroup::AddChildRecord(ControlRecord* child)
{
    if (!child || !m_core || !m_record) return;
    m_core->AddChildControl(m_record, child);
    GraphicItem* own = BoundItem();
    if (own && child->item) {
        child->item->SetZ(own->GetZ() + 2);
        child->item->Refresh();
    }
}

// Keeps one child current. Type 33 makes the reporting child current, sends it 27 and disables it;
// type 34 steps to the next child, wrapping from the last to the first, and sends it 28. Both
// return 0 when handled. The early return for an empty group also keeps the modulo below from
// dividing by zero.
int32_t CControlGroup::OnMessage(EngineMessage* message)
{
    if (!message || !m_core || m_ChildCount == 0) return 1;
    // The child that reports is named by its control id.
    if (message->type == 33) {
        const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(message->data));
        for (int32_t i = 0; i < m_ChildCount; ++i) {
            if (m_ChildIds[static_cast<size_t>(i)] != id) continue;
            m_Current = i;
            if (ControlRecord* child = m_core->FindControl(id)) {
                child->Deliver(27, nullptr);
                // The record is looked up again because the child's handler for 27 may have
                // removed its own control, which would leave the first pointer dangling.
                if ((child = m_core->FindControl(id)) != nullptr) child->SetEnabled(0);
            }
            return 0;
        }
    } else if (message->type == 34) {
        m_Current = (m_Current + 1) % m_ChildCount;
        if (ControlRecord* child = m_core->FindControl(m_ChildIds[static_cast<size_t>(m_Current)])) {
            child->Deliver(28, nullptr);
        }
        return 0;
    }
    return 1;
}

// ---- children ---------------------------------------------------------------------------------

CCardSprite* CSeatPanel::ChildCard(int32_t index) const
{
    // Null for a bad index, for an id whose control no longer exists and for a control whose owner
    // is not a card. The child list may hold such ids, so callers check each result.
    if (index < 0 || index >= m_ChildCount || !m_core) return nullptr;
    ControlRecord* record = m_core->FindControl(m_ChildIds[static_cast<size_t>(index)]);
    return record ? dynamic_cast<CCardSprite*>(record->owner) : nullptr;
}

bool CSeatPanel::HasChild(const CCardSprite* card) const
{
    // Membership goes by control id, so a card without a record belongs to no panel.
    if (!card || !card->m_record) return false;
    return std::find(m_ChildIds.begin(), m_ChildIds.end(), card->m_record->controlId) != m_ChildIds.end();
}

std::vector<CCardSprite*> CSeatPanel::CardsInState(int32_t state) const
{
    // The result is a copy in child order, not a view. Callers depend on that: ShowHandAtEnd and
    // DiscardCardsInPlay change the state of the cards while they walk the list.
    std::vector<CCardSprite*> cards;
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        CCardSprite* card = ChildCard(i);
        if (card && card->m_State == state) cards.push_back(card);
    }
    return cards;
}

int32_t CSeatPanel::PanelZ() const
{
    // The base for the cards' z values: they are computed as offsets from the plate's z, so the
    // cards keep their order among themselves when the plate has another z.
    GraphicItem* item = BoundItem();
    return item ? item->GetZ() : 0;
}

// ---- positions --------------------------------------------------------------------------------

SeatPoint CSeatPanel::GetAnchor() const
{
    // The anchor is the centre of the hand's first card, beyond the plate toward the middle of the
    // table. d is half the plate's height plus half a card's, so that the two touch without
    // overlapping above or below; the side seats go 32 pixels further. View seat 0 has its plate
    // at the left, 1 at the top, 2 at the right and 3, the user, at the bottom. Without a plate
    // the anchor is the origin.
    GraphicItem* plate = BoundItem();
    if (!plate) return SeatPoint{0, 0};
    const int32_t px = plate->GetX(), py = plate->GetY();
    const int32_t d = (plate->GetHeight() + kCardHeight) / 2;
    switch (m_ViewSeat) {
    case 0: return SeatPoint{px + d + 32, py};
    case 1: return SeatPoint{px, py + d};
    case 2: return SeatPoint{px - d - 32, py};
    default: return SeatPoint{px, py - d};
    }
}

// r is the meld's column and k the card's place in it, counted from the seat's side: columns are
// 32 pixels apart, cards 30. The user's columns start at a fixed x of 81 and not at the anchor;
// column 2, card 2 stands at x = 81 + 64 = 145 and y = a.y - 60. The other seats count their
// columns back from 120 or 184 pixels beyond the anchor.
SeatPoint CSeatPanel::GetMeldPosition(int32_t r, int32_t k) const
{
    const SeatPoint a = GetAnchor();
    switch (m_ViewSeat) {
    case 3: return SeatPoint{81 + 32 * r, a.y - 30 * k};
    case 0: return SeatPoint{a.x + 30 * k, a.y + 120 - 32 * r};
    case 1: return SeatPoint{a.x + 184 - 32 * r, a.y + 30 * k};
    case 2: return SeatPoint{a.x - 30 * k, a.y + 120 - 32 * r};
    default: return a;
    }
}

// Computes where a card belongs from its state, row and position; nothing is moved. The result
// also depends on m_ColumnCount, m_HandCount and m_NextMeldColumn, so these must be current first,
// which is why the callers rebuild the columns before they lay out.
SeatPoint CSeatPanel::GetCardPosition(const CCardSprite* card) const
{
    const SeatPoint a = GetAnchor();
    if (!card) return a;
    const int32_t r = card->m_Row, k = card->m_RowPos;
    // n centres the columns on the anchor: they are 32 apart, so half their span is 16 * n. Five
    // columns give n = 4 and centres from a.x - 64 to a.x + 64. m offsets the closed hands of the
    // other seats, whose cards lie only 3 pixels apart.
    const int32_t n = Max0(m_ColumnCount - 1), m = Max0(m_HandCount - 1);
    // A position outside 0 to 3 has no place of its own in a column, so such a card is put at the
    // column's foot.
    const bool column = k >= 0 && k <= 3;
    // From four melds on, a side seat's hand moves up by 32 pixels, one column's width.
    const int32_t raise = m_NextMeldColumn >= 4 ? 32 : 0;
    switch (card->m_State) {
    case kCardInHand:
        switch (m_ViewSeat) {
        case 3: return SeatPoint{a.x + 32 * r - 16 * n, column ? a.y - 30 * k : a.y};
        case 0: return SeatPoint{a.x, a.y + m - 3 * r - raise};
        case 1: return SeatPoint{a.x + 3 * r - m, a.y};
        case 2: return SeatPoint{a.x, a.y + 3 * r - m - raise};
        default: return a;
        }
    case kCardInMeld: return GetMeldPosition(r, k);
    case kCardDiscarded: return GetDiscardPosition(r);
    case kCardInPlay: return GetInPlayPosition();
    case kCardShown:
        switch (m_ViewSeat) {
        case 3: return SeatPoint{a.x + 32 * r - 16 * n, column ? a.y - 30 * k : a.y};
        case 1: return SeatPoint{a.x + 32 * r - 16 * n, column ? a.y + 30 * k : a.y};
        case 0:
        case 2: {
            int32_t y = m_ViewSeat == 0 ? a.y + 32 * r - 16 * n : a.y + 32 * (m_ColumnCount - r - 1) - 16 * n;
            // With melds on the table, a side seat's shown hand continues their columns instead of
            // being centred. After two melds its first column takes the place of meld column 2, 10
            // pixels higher: a.y + 120 - 64 - 10 = a.y + 46.
            if (m_NextMeldColumn > 0) y = GetMeldPosition(r + m_NextMeldColumn, 0).y - 10;
            const int32_t dx = column ? 30 * k : 0;
            return SeatPoint{m_ViewSeat == 0 ? a.x + dx : a.x - dx, y};
        }
        default: return a;
        }
    default: return a;
    }
}

// The discards lie in rows, each card 30 pixels behind the one before so that its index shows.
// The own seat's rows of four rise from its hand at the screen's right. The other seats keep
// theirs in the room above and beside their hands, clear of their melds and of the middle of
// the table (the pile, the clock, the claim frame), also late in a round and on a narrow
// table: the side seats' rows of three rise from above their hands into the top corners, the
// top seat's run down left of its card in play.
SeatPoint CSeatPanel::GetDiscardPosition(int32_t r) const
{
    // r is the running number of the discard, split into a place in the row and a row. For the
    // user, r = 5 gives place 1 of row 1: x = W - 42 - 32 = W - 74 and y = a.y - 30.
    const SeatPoint a = GetAnchor();
    const int32_t W = GetScreenWidth();
    switch (m_ViewSeat) {
    case 3: return SeatPoint{W - 42 - 32 * (r % 4), a.y - 30 * (r / 4)};
    case 0: return SeatPoint{a.x + 10 + 32 * (r % 3), a.y - kSideDiscardLift - 30 * (r / 3)};
    case 1: return SeatPoint{a.x - 83 - 32 * (r % 3), a.y + 30 * (r / 3)};
    case 2: return SeatPoint{a.x + 19 - 32 * (r % 3), a.y - kSideDiscardLift - 30 * (r / 3)};
    default: return a;
    }
}

// Rows that rise put each later card behind the one before, rows that run down in front of it:
// the index at the top of every card stays in sight.
int32_t CSeatPanel::DiscardZ(int32_t r) const
{
    return m_ViewSeat == 1 ? r + 100 : 100 - r;
}

SeatPoint CSeatPanel::GetInPlayPosition() const
{
    const SeatPoint a = GetAnchor();
    switch (m_ViewSeat) {
    case 0: return SeatPoint{a.x + kBeyondFourCards, a.y + kSideInPlayDrop};
    case 1: return SeatPoint{a.x, a.y + (m_NextMeldColumn >= kTopMeldsBesideInPlay ? kBeyondFourCards : kTopInPlayDrop)};
    case 2: return SeatPoint{a.x - kBeyondFourCards, a.y + kSideInPlayDrop};
    default: return SeatPoint{a.x, a.y - kBeyondFourCards};
    }
}

SeatPoint CSeatPanel::GetMeldTopPosition() const
{
    // Position 4 is one step beyond the four cards a column can hold, so the point lies just past
    // the newest column's end.
    return GetMeldPosition(m_NextMeldColumn - 1, 4);
}

SeatPoint CSeatPanel::GetEffectPosition() const
{
    const SeatPoint a = GetAnchor();
    switch (m_ViewSeat) {
    case 0: return SeatPoint{a.x + 118, a.y - 93};
    case 1: return SeatPoint{a.x - 103, a.y + 153};
    case 2: return SeatPoint{a.x - 118, a.y - 93};
    default: return SeatPoint{a.x - 103, a.y - 182};
    }
}

SeatPoint CSeatPanel::GetHuPosition() const
{
    const SeatPoint a = GetAnchor();
    switch (m_ViewSeat) {
    case 0: return SeatPoint{a.x + 118, a.y};
    case 1: return SeatPoint{a.x, a.y + 242};
    case 2: return SeatPoint{a.x - 118, a.y};
    default: return SeatPoint{a.x, a.y - 242};
    }
}

// The place of the i-th dealt card. The offsets equal those GetCardPosition gives for a hand of
// 14: 13 is its m, and 208 is 16 * 13 for 14 columns of one card. Cards dealt this way therefore
// already stand where such a hand lies, apart from the raise above four melds.
SeatPoint CSeatPanel::GetDealPosition(int32_t i) const
{
    const SeatPoint a = GetAnchor();
    switch (m_ViewSeat) {
    case 0: return SeatPoint{a.x, a.y + 13 - 3 * i};
    case 1: return SeatPoint{a.x + 3 * i - 13, a.y};
    case 2: return SeatPoint{a.x, a.y + 3 * i - 13};
    default: return SeatPoint{a.x + 32 * i - 208, a.y};
    }
}

// A w x h thing centred at p, turned a quarter when `turned`.
static RectI CentredRect(SeatPoint p, int32_t w, int32_t h, bool turned)
{
    if (turned) std::swap(w, h);
    // The rounded-up half on the far side keeps odd sizes whole: a width of 5 runs from p.x - 2 to
    // p.x + 3.
    return RectI{p.x - w / 2, p.y - h / 2, p.x + (w + 1) / 2, p.y + (h + 1) / 2};
}

RectI ScreenRectOf(const GraphicItem* item)
{
    if (!item) return RectI{0, 0, 0, 0};
    // Half turns do not change the covered area, so the angle is reduced to 0 to 180 without its
    // sign: 90, -90 and 270 all count as turned. The tolerance of one degree absorbs rounding;
    // other angles are treated as upright.
    const double a = std::fmod(std::fabs(item->placement.angle), 180.0);
    return CentredRect(SeatPoint{item->GetX(), item->GetY()}, item->GetWidth(), item->GetHeight(),
                       std::fabs(a - 90.0) < 1.0);
}

void CSeatPanel::AddReadPlaces(std::vector<RectI>* out) const
{
    // Appends to the caller's list without clearing it, so several panels can collect into one.
    // The rectangles cover what a player reads at this seat: cards, plate, marks that are visible
    // and the score.
    const bool side = m_ViewSeat == 0 || m_ViewSeat == 2;
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        const CCardSprite* card = ChildCard(i);
        if (!card) continue;
        // The place the card is meant to have, not where its picture is now, so a card still
        // gliding already claims its destination.
        const SeatPoint p = GetCardPosition(card);
        switch (card->m_State) {
        case kCardInHand:
            if (m_ViewSeat == 3) out->push_back(CentredRect(p, kCardWidth, kCardHeight, false));
            break;
        case kCardInMeld:
        case kCardShown: out->push_back(CentredRect(p, kCardWidth, kCardHeight, side)); break;
        case kCardDiscarded: out->push_back(CentredRect(p, kCardWidth, kCardHeight, false)); break;
        case kCardInPlay: out->push_back(CentredRect(p, kCardWidth, kCardHeight, !side)); break;
        default: break;
        }
    }
    // The user's hand claims room for the widest hand in addition to its present cards, so the
    // claimed area does not shrink and grow as columns come and go.
    if (m_ViewSeat == 3) {
        const SeatPoint a = GetAnchor();
        const int32_t half = kWidestHandColumns * kCardWidth / 2;
        out->push_back(RectI{a.x - half, a.y - kHandTop, a.x + half, a.y + kCardHeight / 2});
    }
    if (GraphicItem* plate = BoundItem()) out->push_back(ScreenRectOf(plate));
    for (const PictureItem* mark : {m_ReadyMark, m_PointsPicture, m_BankerMark, m_AutoPlayMark, m_OfflineMark}) {
        if (mark && mark->visible) out->push_back(ScreenRectOf(mark));
    }
    if (m_ScoreDisplay) {
        // The loop ends at the first index for which the display has no digit item.
        for (int32_t i = 0; const PictureItem* digit = m_ScoreDisplay->GetDigitItem(i); ++i) {
            if (digit->visible) out->push_back(ScreenRectOf(digit));
        }
        if (const PictureItem* sign = m_ScoreDisplay->GetSignItem(); sign && sign->visible) out->push_back(ScreenRectOf(sign));
    }
}

// ---- adopting cards ---------------------------------------------------------------------------

void CSeatPanel::RemoveCard(CCardSprite* card)
{
    // Undoes Adopt: the id leaves the child list, the picture comes off the plate and the record
    // loses its parent. The card itself lives on with its state, row and position, and the panel's
    // columns and counts are not adjusted here.
    if (!card || !card->m_record) return;
    const int32_t id = card->m_record->controlId;
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        if (m_ChildIds[static_cast<size_t>(i)] == id) {
            RemoveAt(i);
            break;
        }
    }
    GraphicItem* plate = BoundItem();
    if (plate && card->GetPicture()) plate->DetachChild(card->GetPicture()->GetId());
    // Cleared only while it still names this panel, so a link to another parent survives.
    if (card->m_record->parentId == GetControlId()) card->m_record->parentId = 0;
}

// Takes the card from the panel that holds it, links it under this one and attaches its item.
static void Adopt(CSeatPanel* panel, CCardSprite* card, CCardGameScene* scene)
{
    // A card that is already here is left alone, which makes repeated calls harmless. Otherwise
    // the old holder must release it before it is appended, so that its id is not in two panels'
    // lists at once.
    if (!card || !card->m_record || panel->HasChild(card)) return;
    if (scene) {
        if (CSeatPanel* holder = scene->FindPanelOf(card)) holder->RemoveCard(card);
    }
    panel->AppendChild(card->m_record->controlId);
    panel->AddChildRecord(card->m_record);
    GraphicItem* plate = panel->BoundItem();
    if (plate && card->GetPicture()) plate->AttachChild(card->GetPicture(), kCardLink);
}

// Adopts the card and gives it a state and the row that goes with it; the row and position
// arguments count only for a meld. Nothing is placed on the screen here: a later layout or snap
// does that.
void CSeatPanel::AddCard(CCardSprite* card, int32_t state, int32_t row, int32_t position)
{
    if (!card) return;
    Adopt(this, card, m_Scene);
    card->m_OwnerChair = m_Chair;
    card->m_ViewSeat = m_ViewSeat;
    card->m_State = state;
    card->Redraw();
    switch (state) {
    case kCardInHand:
        // The card already has its new state and is already a child, so the count includes it, and
        // count - 1 is the last place of the hand.
        card->m_Row = CountHandCards() - 1;
        card->m_RowPos = 0;
        break;
    case kCardInMeld:
        card->m_Row = row;
        card->m_RowPos = position;
        m_NextMeldColumn = row + 1;
        break;
    case kCardDiscarded:
        // The discard count serves as the next free number: the third discard gets row 2, and the
        // count becomes 3.
        card->m_Row = m_DiscardCount++;
        card->m_RowPos = 0;
        break;
    case kCardInPlay:
        card->m_Row = 0;
        card->m_RowPos = 0;
        break;
    default: break;
    }
}

// Adopts the card in any case, but only a card in the hand state goes on to be placed and moved.
// AddMeld uses this: it sets the meld state first, so here its card is merely adopted.
void CSeatPanel::TakeCard(CCardSprite* card, int32_t how, double speed, int32_t eventId)
{
    if (!card) return;
    Adopt(this, card, m_Scene);
    if (card->m_State != kCardInHand) return;
    card->m_OwnerChair = m_Chair;
    card->m_ViewSeat = m_ViewSeat;
    // One column past the last, while the count stays as it is, so the other columns do not shift
    // yet. In the user's hand with five columns the card goes to a.x + 160 - 64 = a.x + 96, right
    // of the last centre at a.x + 64.
    card->m_Row = m_ColumnCount;
    card->m_RowPos = 0;
    card->Redraw();
    const SeatPoint p = GetCardPosition(card);
    card->MoveCard(p.x, p.y, how, speed, eventId);
    if (GraphicItem* item = card->GetPicture()) {
        // Each column has four z values of its own, with the foot card in front: column 0 uses 104
        // down to 101, column 1 uses 108 down to 105. The index at the top of each card behind
        // thus stays visible.
        item->SetZ(PanelZ() + 4 * card->m_Row + 104 - card->m_RowPos);
        item->Refresh();
    }
}

// Turns up to four cards into one meld column; null entries are skipped, so a meld of three passes
// null for the fourth. A column of -1 means the next free one, any other value names the column to
// fill or to extend.
void CSeatPanel::AddMeld(CCardSprite* c1, CCardSprite* c2, CCardSprite* c3, CCardSprite* c4, int32_t column)
{
    CCardSprite* cards[4] = {c1, c2, c3, c4};
    const int32_t row = column == -1 ? m_NextMeldColumn : column;
    for (int32_t k = 0; k < 4; ++k) {
        CCardSprite* card = cards[k];
        if (!card) continue;
        if (card->m_record) {
            // A laid card no longer answers as a hand card: its messages for these input codes are
            // set to zero.
            for (int32_t code : kCardInput) card->m_record->SetEventMessage(code, 0, 0, nullptr);
        }
        card->m_State = kCardInMeld;
        // Layout passes over a card marked as dragged, so without this reset a card claimed in the
        // middle of a drag would stay where the cursor left it.
        card->m_Dragging = 0;
        card->m_Row = row;
        card->m_RowPos = k;
        if (GraphicItem* item = card->GetPicture()) {
            item->SetZ(PanelZ() + 4 * row + 104 - k);
            item->Refresh();
        }
        card->Redraw();
        if (!HasChild(card)) TakeCard(card, kMoveAtOnce, 0, 0);
    }
    // The next meld goes beyond every column in use, also after a meld laid in a column named
    // by the caller (the opening's 龙 and 坎); a meld that grows stays in its own column.
    if (row + 1 > m_NextMeldColumn) m_NextMeldColumn = row + 1;
    // Cards may have left the hand for the meld, so the columns are read anew before the layout
    // uses their count for centring.
    RebuildColumns();
    Layout(0);
}

void CSeatPanel::ClearCards()
{
    // The bookkeeping is reset first, so no column keeps a pointer to a card that is about to
    // leave. The loop then takes children from the end; an id that no longer leads to a card is
    // dropped by index, since RemoveCard needs a card to work on.
    m_NextMeldColumn = 0;
    m_DiscardCount = 0;
    m_HandCount = 0;
    m_ColumnCount = 0;
    for (HandColumn& c : m_Columns) c = HandColumn{};
    m_DragEvent = InputEvent{};
    while (m_ChildCount > 0) {
        CCardSprite* card = ChildCard(m_ChildCount - 1);
        if (card) {
            RemoveCard(card);
        } else {
            RemoveAt(m_ChildCount - 1);
        }
    }
}

CCardSprite* CSeatPanel::FindCard(int32_t cardId, int32_t state)
{
    CCardSprite* fallback = nullptr;
    int32_t met = 0;
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        CCardSprite* card = ChildCard(i);
        if (!card || card->m_State != state) continue;
        if (card->m_CardId == cardId) return card;
        if (card->m_Row >= met) fallback = card;
        ++met;
    }
    return fallback;
}

// Also refreshes m_HandCount, on which the places of a closed hand depend.
int32_t CSeatPanel::CountHandCards()
{
    m_HandCount = static_cast<int32_t>(CardsInState(kCardInHand).size());
    return m_HandCount;
}

int32_t CSeatPanel::CountInHand(int32_t cardId)
{
    // Cards are compared by index, so different ids with the same face count together. Index 0 is
    // treated as having no face and gives 0.
    const int32_t index = CardIndexOf(cardId);
    if (index == 0) return 0;
    int32_t n = 0;
    for (CCardSprite* card : CardsInState(kCardInHand)) {
        if (CardIndexOf(card->m_CardId) == index) ++n;
    }
    return n;
}

int32_t CSeatPanel::GetHandCards(int32_t ids[kMaxHandIds])
{
    // Unused entries stay -1, and cards beyond kMaxHandIds are left out; the return value tells
    // how many entries were filled.
    for (int32_t i = 0; i < kMaxHandIds; ++i) ids[i] = -1;
    int32_t n = 0;
    for (CCardSprite* card : CardsInState(kCardInHand)) {
        if (n == kMaxHandIds) break;
        ids[n++] = card->m_CardId;
    }
    return n;
}

void CSeatPanel::SetHandCards(const int32_t* ids, int32_t n)
{
    if (!ids) return;
    // The ids go to the hand's cards in child order. With fewer ids than cards, the remaining
    // cards keep what they have. Rows and columns are not touched, so the cards still need
    // arranging afterwards.
    int32_t i = 0;
    for (CCardSprite* card : CardsInState(kCardInHand)) {
        if (i >= n) break;
        card->SetCardId(ids[i++]);
        card->m_FaceUp = 1;
        card->Redraw();
    }
}

bool CSeatPanel::HasPairOfThree(int32_t flag)
{
    const std::vector<CCardSprite*> hand = CardsInState(kCardInHand);
    // A nonzero flag demands a hand of exactly three cards; with 0, a pair in a hand of any size
    // will do. Cards with index 0 never form a pair.
    if (flag && hand.size() != 3) return false;
    for (size_t i = 0; i < hand.size(); ++i) {
        for (size_t j = i + 1; j < hand.size(); ++j) {
            const int32_t a = CardIndexOf(hand[i]->m_CardId);
            if (a != 0 && a == CardIndexOf(hand[j]->m_CardId)) return true;
        }
    }
    return false;
}

void CSeatPanel::PlayFromHand(int32_t cardId)
{
    if (CCardSprite* card = FindCard(cardId, kCardInHand)) PresentCard(card);
}

void CSeatPanel::PresentCard(CCardSprite* card)
{
    if (!card || !HasChild(card)) return;
    // The state changes before the rebuild so that the card no longer counts as part of the hand
    // and the remaining columns close up. Layout(1) also stops cards that are still moving and
    // sends them to their new places.
    card->m_State = kCardInPlay;
    card->m_Row = 0;
    card->m_RowPos = 0;
    card->Redraw();
    RebuildColumns();
    Layout(1);
}

void CSeatPanel::DiscardCardInPlay(CCardSprite* card)
{
    if (!card || !HasChild(card)) return;
    if (GraphicItem* item = card->GetPicture()) {
        item->SetZ(300);
        item->Refresh();
    }
    card->m_State = kCardDiscarded;
    // The next free discard number, as in AddCard. The card is not placed here: Layout moves it to
    // the place this number stands for.
    card->m_Row = m_DiscardCount++;
    card->m_RowPos = 0;
    card->Redraw();
    Layout(0);
}

void CSeatPanel::DiscardCardsInPlay()
{
    for (CCardSprite* card : CardsInState(kCardInPlay)) DiscardCardInPlay(card);
}

void CSeatPanel::RevealMeldTops()
{
    for (CCardSprite* card : CardsInState(kCardInMeld)) {
        // Position 3 is the fourth card of a meld; the three below it are left as they are.
        if (card->m_RowPos == 3 && !card->m_FaceUp) {
            card->m_FaceUp = 1;
            card->Redraw();
        }
    }
}

void CSeatPanel::ShowMeldFaces(int32_t column)
{
    // Sets m_FaceShown and leaves m_FaceUp alone, so HideMeldFaces can take the view back without
    // forgetting which cards lie face up anyway.
    for (CCardSprite* card : CardsInState(kCardInMeld)) {
        if (card->m_Row != column) continue;
        card->m_FaceShown = 1;
        card->Redraw();
    }
}

void CSeatPanel::HideMeldFaces(int32_t column)
{
    for (CCardSprite* card : CardsInState(kCardInMeld)) {
        if (card->m_Row != column) continue;
        card->m_FaceShown = 0;
        card->Redraw();
    }
}

void CSeatPanel::ShowAllMelds()
{
    for (CCardSprite* card : CardsInState(kCardInMeld)) {
        card->m_FaceUp = 1;
        card->Redraw();
    }
}

void CSeatPanel::ShowHandAtEnd(const int32_t* ids, int32_t n)
{
    // Turns the hand into the shown hand, card by card in child order; cards beyond n stay in the
    // hand state. ArrangeShownHand and SnapShownLayout look for the new state, so they come after
    // this call.
    if (!ids) return;
    int32_t i = 0;
    for (CCardSprite* card : CardsInState(kCardInHand)) {
        if (i >= n) break;
        card->SetCardId(ids[i++]);
        card->m_FaceUp = 1;
        card->m_State = kCardShown;
        card->Redraw();
    }
}

// ---- columns ----------------------------------------------------------------------------------

void CSeatPanel::ComputeDragBounds()
{
    // Left, top, right and bottom limits for a dragged card. Sideways they leave room for one new
    // column at either end plus 10 pixels. With five columns b is 96, so the limits are a.x - 106
    // and a.x + 106 around centres that run from a.x - 64 to a.x + 64. DropDraggedCard's offsets
    // rely on these numbers and must change with them.
    const SeatPoint a = GetAnchor();
    const int32_t b = ((m_ColumnCount + 1) * 32) / 2;
    m_DragBounds[0] = a.x - b - 10;
    m_DragBounds[1] = a.y - 100;
    m_DragBounds[2] = a.x + b + 10;
    m_DragBounds[3] = a.y;
}

namespace {

// The own hand's (or the shown hand's) cards sorted into columns of equal faces: for each value,
// the capitals and the small characters share a column unless one of them is held three or more
// times (a kan is a column of its own, locked: its cards may not be played).
void ArrangeColumns(const std::vector<CCardSprite*>& cards, HandColumn* columns, int32_t* count)
{
    // Two groups for each value from 1 to 10, one per class: value 3 of class 1 is group 2 * 2 + 1
    // = 5. Cards with index 0 are skipped, since class and value would not give a valid slot.
    std::vector<CCardSprite*> groups[20];
    for (CCardSprite* card : cards) {
        if (CardIndexOf(card->m_CardId) == 0) continue;
        const int32_t cls = CardClassOf(card->m_CardId), value = CardValueOf(card->m_CardId);
        std::vector<CCardSprite*>& group = groups[2 * (value - 1) + cls];
        if (group.size() < 4) group.push_back(card);
    }
    *count = 0;
    auto place = [&](const std::vector<CCardSprite*>& first, const std::vector<CCardSprite*>& second, bool playable,
                     bool locked) {
        // Cards that find no free column keep the row and position they had before.
        if (*count == kMaxColumns) {
            WriteGameLog("%s", "手牌列数超出,多余的牌不再分列");
            return;
        }
        HandColumn& column = columns[(*count)++];
        column = HandColumn{};
        column.locked = locked ? 1 : 0;
        for (const std::vector<CCardSprite*>* part : {&first, &second}) {
            for (CCardSprite* card : *part) {
                const int32_t k = column.count;
                // The remainders keep the index in 0 to 3 and the count in 0 to 4. They do not
                // take effect here: a shared column gets at most 2 + 2 cards, a single group at
                // most 4.
                column.cards[k % 4] = card;
                column.count = (column.count + 1) % 5;
                card->m_Row = *count - 1;
                card->m_RowPos = k;
                card->SetPlayable(playable ? 1 : 0);
            }
        }
    };
    static const std::vector<CCardSprite*> none;
    for (int32_t value = 1; value <= 10; ++value) {
        const std::vector<CCardSprite*>& S = groups[2 * (value - 1)];
        const std::vector<CCardSprite*>& C = groups[2 * (value - 1) + 1];
        const bool markS = S.size() >= 3, markC = C.size() >= 3;
        // Neither class has three cards, so both share a column with class 1 at the foot: two of
        // class 1 and one of class 0 take positions 0, 1 and 2.
        if (!markS && !markC) {
            if (!S.empty() || !C.empty()) place(C, S, true, false);
            continue;
        }
        // At least one class has three or more, so the two are kept apart. Three cards of class 0
        // and one of class 1 give a locked column that cannot be played from, then a playable
        // column of one card.
        if (!S.empty()) place(S, none, !markS, markS);
        if (!C.empty()) place(C, none, !markC, markC);
    }
}

}  // namespace

// Sorts the hand by face and discards any order the user made by dragging; RebuildColumns is the
// one that keeps it. Only rows, positions and columns change here, so a layout must follow to move
// the pictures.
void CSeatPanel::ArrangeHand()
{
    for (HandColumn& c : m_Columns) c = HandColumn{};
    const std::vector<CCardSprite*> hand = CardsInState(kCardInHand);
    m_HandCount = static_cast<int32_t>(hand.size());
    ArrangeColumns(hand, m_Columns, &m_ColumnCount);
    ComputeDragBounds();
}

void CSeatPanel::ArrangeShownHand()
{
    for (HandColumn& c : m_Columns) c = HandColumn{};
    std::vector<CCardSprite*> shown;
    for (CCardSprite* card : CardsInState(kCardShown)) {
        // Cards whose id was never filled in are left out and get no column.
        if (card->m_CardId >= 0) shown.push_back(card);
    }
    ArrangeColumns(shown, m_Columns, &m_ColumnCount);
}

// Reads the columns back from where the pictures stand, so an order made by dragging survives when
// cards leave the hand. Equal x means the same column, which is why DropDraggedCard sets a dropped
// card to a column's exact x or to an x of its own. The positions are taken as they are at the
// moment of the call.
void CSeatPanel::RebuildColumns()
{
    for (HandColumn& c : m_Columns) c = HandColumn{};
    m_ColumnCount = 0;
    std::vector<CCardSprite*> hand = CardsInState(kCardInHand);
    m_HandCount = static_cast<int32_t>(hand.size());
    if (hand.empty()) return;
    // The other seats have no columns: each card's row is its number in child order, and
    // m_ColumnCount stays 0.
    if (m_ViewSeat != 3) {
        for (size_t i = 0; i < hand.size(); ++i) {
            hand[i]->m_Row = static_cast<int32_t>(i);
            hand[i]->m_RowPos = 0;
        }
        return;
    }
    auto x = [](const CCardSprite* c) { return c->GetPicture() ? c->GetPicture()->GetX() : 0; };
    auto y = [](const CCardSprite* c) { return c->GetPicture() ? c->GetPicture()->GetY() : 0; };
    std::stable_sort(hand.begin(), hand.end(), [&](const CCardSprite* a, const CCardSprite* b) { return x(a) < x(b); });
    std::vector<std::vector<CCardSprite*>> columns;
    for (CCardSprite* card : hand) {
        // The cards are sorted by x, so comparing with the newest column is enough: x values 100,
        // 100 and 132 give a column of two and a column of one. A fifth card at the same x opens
        // another column.
        const bool fresh = columns.empty() || x(columns.back().front()) != x(card) || columns.back().size() >= 4;
        // More columns than the table holds cannot come from a real hand: the rest share the last.
        if (fresh && static_cast<int32_t>(columns.size()) < kMaxColumns) columns.emplace_back();
        columns.back().push_back(card);
    }
    m_ColumnCount = static_cast<int32_t>(columns.size());
    for (int32_t r = 0; r < m_ColumnCount; ++r) {
        std::vector<CCardSprite*>& cards = columns[static_cast<size_t>(r)];
        // The lowest card on the screen has the largest y and becomes position 0, the foot.
        std::stable_sort(cards.begin(), cards.end(),
                         [&](const CCardSprite* a, const CCardSprite* b) { return y(a) > y(b); });
        HandColumn& column = m_Columns[r];
        column.count = static_cast<int32_t>(std::min<size_t>(cards.size(), 4));
        // The same lock as in ArrangeColumns: three or four cards of one face form a locked column
        // that cannot be played from. A column overfull with the surplus cards is not locked.
        bool same = cards.size() >= 3 && cards.size() <= 4;
        for (size_t k = 0; k < cards.size(); ++k) {
            if (k < 4) column.cards[k] = cards[k];
            cards[k]->m_Row = r;
            cards[k]->m_RowPos = static_cast<int32_t>(k);
            if (CardIndexOf(cards[k]->m_CardId) != CardIndexOf(cards[0]->m_CardId)) same = false;
        }
        column.locked = same ? 1 : 0;
        if (same) {
            for (CCardSprite* card : cards) card->SetPlayable(0);
        }
    }
    ComputeDragBounds();
}

void CSeatPanel::DimCardsOfIndex(int32_t index)
{
    // Only sets the flags; the dimmed look appears with the next Layout.
    m_DimMode = 1;
    for (CCardSprite* card : CardsInState(kCardInHand)) {
        if (CardIndexOf(card->m_CardId) == index) card->m_NotPlayable = 1;
    }
}

void CSeatPanel::ClearDim()
{
    m_DimMode = 0;
    for (CCardSprite* card : CardsInState(kCardInHand)) card->m_NotPlayable = 0;
    Layout(0);
}

// ---- layout -----------------------------------------------------------------------------------

void CSeatPanel::SetLook(CCardSprite* card, uint32_t back, double alpha)
{
    GraphicItem* item = card->GetPicture();
    if (!item) return;
    card->SetBackColour(back);
    item->SetAlpha(alpha);
    item->Refresh();
}

void CSeatPanel::PlaceNow(CCardSprite* card, SeatPoint p, double angle, int32_t z)
{
    GraphicItem* item = card->GetPicture();
    if (!item) return;
    item->SetAngle(angle);
    item->MoveTo(p.x, p.y);
    item->SetZ(z);
    item->Refresh();
}

// Brings the cards to the places that their state, row and position call for. Hand, melds and
// discards glide; the card in play and a shown hand are placed at once. With stop at 0 a card
// already moving is left to finish; otherwise its movement is ended and it starts anew from where
// it is.
void CSeatPanel::Layout(int32_t stop)
{
    const int32_t base = PanelZ();
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        CCardSprite* card = ChildCard(i);
        if (!card || !card->GetPicture() || !m_core) continue;
        GraphicItem* item = card->GetPicture();
        if (card->IsMoving()) {
            if (!stop) continue;
            m_core->StopItemApplies(item->GetId(), kMoveLevel, 0);
        }
        // The card under the cursor belongs to the drag; moving it here would pull it away from
        // the user.
        if (card->m_Dragging) continue;
        const int32_t r = card->m_Row, k = card->m_RowPos;
        const SeatPoint p = GetCardPosition(card);
        switch (card->m_State) {
        case kCardInHand: {
            uint32_t back = kNoColour;
            double alpha = 1.0;
            // Dimming goes before hovering, so a card that may not be played does not light up. It
            // also has its message for input code 8 set to zero.
            if (m_DimMode && card->m_NotPlayable) {
                if (card->m_record) card->m_record->SetEventMessage(8, 0, 0, nullptr);
                back = 0;
                alpha = 0.5;
            } else if (card->m_Hover) {
                back = 0xFF0000;
                alpha = 0.8;
            }
            SetLook(card, back, alpha);
            item->SetAngle(m_Angle);
            item->SetZ(base + 4 * r + 104 - k);
            item->Refresh();
            card->MoveCard(p.x, p.y, kMoveGlideToo, 30, 0);
            break;
        }
        case kCardInMeld:
            SetLook(card, card->m_Marked ? 0 : kNoColour, card->m_Marked ? 0.7 : 1.0);
            item->SetAngle(m_Angle);
            // Melds are layered around 50, below the hand, which begins at 101, and below the
            // first discards around 100.
            item->SetZ(base + r - k + 50);
            item->Refresh();
            card->MoveCard(p.x, p.y, kMoveGlide, 30, 0);
            break;
        case kCardDiscarded:
            SetLook(card, kNoColour, 1.0);
            item->SetAngle(0.0);
            item->SetZ(base + DiscardZ(r));
            item->Refresh();
            card->MoveCard(p.x, p.y, kMoveGlideToo, 30, 0);
            break;
        case kCardInPlay:
            SetLook(card, kNoColour, 1.0);
            // 10000 lies above the other layers, including a dragged card at 3000. The card lies
            // across for the user and the top seat; AddReadPlaces turns its rectangle by the same
            // rule, so the two must agree.
            PlaceNow(card, p, (m_ViewSeat == 3 || m_ViewSeat == 1) ? 90.0 : 0.0, base + 10000);
            break;
        case kCardShown:
            // As the settlement snapped it: a hand shown at the end lies over the discards.
            SetLook(card, kNoColour, 1.0);
            PlaceNow(card, p, m_Angle, base + 4 * r + 104 - k);
            break;
        default: break;
        }
    }
    // A chat bubble gives way to the cards coming where it stands.
    if (m_Scene) m_Scene->KeepChatBubblesClear();
}

// Every card at its place at once. The two snapped layouts differ in what they place: during
// play the hand and the card in play, with the discards turned by the seat's angle; at the
// settlement the shown hand, with the discards upright.
void CSeatPanel::SnapCards(bool shown)
{
    const int32_t base = PanelZ();
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        CCardSprite* card = ChildCard(i);
        if (!card || !card->GetPicture() || !m_core) continue;
        const int32_t handState = shown ? kCardShown : kCardInHand;
        if (card->m_State != handState && card->m_State != kCardInMeld && card->m_State != kCardDiscarded &&
            (shown || card->m_State != kCardInPlay))
            continue;
        // A glide still running would carry the card away again after it was placed, so it is
        // stopped first.
        m_core->StopItemApplies(card->GetPicture()->GetId(), kMoveLevel, 0);
        const int32_t r = card->m_Row, k = card->m_RowPos;
        const SeatPoint p = GetCardPosition(card);
        const bool marked = card->m_State == kCardInMeld && card->m_Marked;
        SetLook(card, marked ? 0 : kNoColour, marked ? 0.7 : 1.0);
        double angle = m_Angle;
        int32_t z = base + 4 * r + 104 - k;
        if (card->m_State == kCardInMeld) {
            z = base + r - k + 50;
        } else if (card->m_State == kCardDiscarded) {
            angle = shown ? 0.0 : (m_ViewSeat == 3 ? m_Angle : m_Angle + 90);
            z = base + DiscardZ(r);
        } else if (card->m_State == kCardInPlay) {
            angle = m_Angle + 90;
            z = base + 10000;
        }
        PlaceNow(card, p, angle, z);
    }
    if (m_Scene) m_Scene->KeepChatBubblesClear();
}

void CSeatPanel::SnapLayout()
{
    SnapCards(false);
}

void CSeatPanel::SnapShownLayout()
{
    SnapCards(true);
}

// ---- dragging and viewing ---------------------------------------------------------------------

void CSeatPanel::DragCard(const InputEvent* event)
{
    // Called for each step of a drag; the event names the card by the control under the cursor.
    // Only cards of this panel shown at the user's seat can be dragged.
    if (!event || !m_core) return;
    ControlRecord* record = m_core->FindControl(event->hoveredControl);
    CCardSprite* card = record ? dynamic_cast<CCardSprite*>(record->owner) : nullptr;
    if (!card || !HasChild(card) || card->m_ViewSeat != 3) return;
    // The same control as in the kept event means that the drag is already under way, so the check
    // for moving cards applies only to its first step.
    const bool already = m_DragEvent.hoveredControl == event->hoveredControl;
    if (!already) {
        // A drag waits until the other cards have settled.
        for (int32_t i = 0; i < m_ChildCount; ++i) {
            CCardSprite* other = ChildCard(i);
            if (!other || other == card || other->m_Dragging) continue;
            if (other->IsMoving()) return;
        }
    }
    GraphicItem* item = card->GetPicture();
    if (!item) return;
    m_core->StopItemApplies(item->GetId(), kMoveLevel, 0);
    card->m_Dragging = 1;
    // While the table takes a card from the hand (the banker's card to cover, the own discard),
    // the card may be pulled up out of the hand onto the table.
    const int32_t top = m_Scene && m_Scene->TakesCardFromHand() ? 0 : m_DragBounds[1];
    const int32_t x = std::min(std::max(event->x, m_DragBounds[0]), m_DragBounds[2]);
    const int32_t y = std::min(std::max(event->y, top), m_DragBounds[3]);
    item->MoveTo(x, y);
    // Above the whole hand while dragged, yet below a card in play at 10000.
    item->SetZ(PanelZ() + 3000);
    item->Refresh();
    // DropDraggedCard works from this copy, so it holds the limited coordinates and not the
    // cursor's own.
    m_DragEvent = *event;
    m_DragEvent.x = x;
    m_DragEvent.y = y;
}

// Decides where a released card goes. True means that the picture has a new place and the caller
// must rebuild the columns and lay out; false means that there was no drag to end or that the card
// is back at its old place. The kept event is cleared at once, so one drag is dropped only once.
bool CSeatPanel::DropDraggedCard()
{
    if (m_DragEvent.hoveredControl == 0 || !m_core) return false;
    const InputEvent kept = m_DragEvent;
    m_DragEvent = InputEvent{};
    ControlRecord* record = m_core->FindControl(kept.hoveredControl);
    CCardSprite* card = record ? dynamic_cast<CCardSprite*>(record->owner) : nullptr;
    if (!card || !HasChild(card) || !card->GetPicture()) return false;
    GraphicItem* item = card->GetPicture();
    const int32_t x = kept.x, y = kept.y;
    const int32_t L = m_DragBounds[0], R = m_DragBounds[2], B = m_DragBounds[3];
    auto moveTo = [&](int32_t nx, int32_t ny) {
        item->MoveTo(nx, ny);
        item->Refresh();
    };
    auto goHome = [&]() {
        const SeatPoint home = GetCardPosition(card);
        moveTo(home.x, home.y);
        item->SetZ(PanelZ() + 4 * card->m_Row + 104 - card->m_RowPos);
        item->Refresh();
    };
    // Dropped above every column, out of the hand: the table takes it as a click would give it
    // (event 210040); until the table answers, the card stands at its place again.
    if (y < GetAnchor().y - kHandTop && m_Scene && m_Scene->TakesCardFromHand() && m_core) {
        goHome();
        m_core->PostSystemMessage(kEvDiscardCard, card);
        return false;
    }
    // L + 42 is the first column's centre and L + 10 the place one column further left, so the
    // line between them is L + 26. With five columns and the anchor at 500, L is 394: a drop left
    // of 420 starts a new first column at 404. On the right, R is 606 and a drop beyond 580 starts
    // one at 596.
    if (x < L + 26) {
        moveTo(L + 10, B);
        return true;
    }
    if (x > R - 26) {
        moveTo(R - 10, B);
        return true;
    }
    int32_t f;
    if (x < L + 42) {
        f = 0;
    } else if (x > R - 42) {
        f = m_ColumnCount - 1;
    } else {
        // Measures from the first column's centre in steps of 32. With that centre at 436, x = 470
        // gives d = 34, rest 2: column 1. x = 495 gives d = 59, rest 27: on to column 2. x = 485
        // gives d = 49, rest 17, in the middle zone from 8 to 24: no column is meant.
        const int32_t d = x - (L + 42);
        f = d / 32;
        const int32_t rest = d % 32;
        if (rest >= 8 && rest <= 24) f = -1;
        else if (rest > 24) f = f + 1;
    }
    if (f >= m_ColumnCount) f = m_ColumnCount - 1;
    // Between two columns, or with no column at all, the card keeps its x. As no other column has
    // that x, the rebuild makes it a column of its own.
    if (f < 0) {
        moveTo(x, y);
        return true;
    }
    const HandColumn& column = m_Columns[f];
    // A full column takes no card from another column, but its own cards may be reordered. A
    // locked column takes none at all.
    if ((column.count == 4 && card->m_Row != f) || column.locked) {
        goHome();
        return false;
    }
    const int32_t n = Max0(m_ColumnCount - 1);
    // The x must be exactly the one GetCardPosition uses for column f, or the rebuild would not
    // join them. The y stays where the card was dropped, since the rebuild sorts a column by
    // height: this is how the user picks the place within it.
    moveTo(GetAnchor().x + 32 * f - 16 * n, y);
    return true;
}

bool CSeatPanel::IsDiscardControl(int32_t controlId) const
{
    for (CCardSprite* card : CardsInState(kCardDiscarded)) {
        if (card->m_record && card->m_record->controlId == controlId) return true;
    }
    return false;
}

// Looks from the leftmost column on, skipping locked ones, and in each from the top card down to
// the foot for one that is not dimmed. The choice is only posted as an event; the card is not
// moved here.
void CSeatPanel::AutoPickDiscard()
{
    CCardSprite* chosen = nullptr;
    for (int32_t c = 0; c < m_ColumnCount && !chosen; ++c) {
        const HandColumn& column = m_Columns[c];
        if (column.locked) continue;
        for (int32_t k = column.count - 1; k >= 0; --k) {
            CCardSprite* card = column.cards[k];
            if (!card) continue;
            if (m_DimMode == 1 && card->m_NotPlayable) continue;
            chosen = card;
            break;
        }
    }
    // If all cards of the unlocked columns are dimmed, the foot card of the first such column is
    // taken all the same. If every column is locked, nothing is posted.
    if (!chosen) {
        for (int32_t c = 0; c < m_ColumnCount && !chosen; ++c) {
            if (!m_Columns[c].locked && m_Columns[c].count > 0) chosen = m_Columns[c].cards[0];
        }
    }
    if (chosen && m_core) m_core->PostSystemMessage(kEvAutoDiscard, chosen);
}

int32_t CSeatPanel::OnMessage(EngineMessage* message)
{
    if (!message) return 1;
    switch (message->type) {
    case kSeatMsgDrop:
        // Rebuild before layout: the rebuild reads the dropped picture's position, which the
        // layout then replaces with the regular one.
        if (DropDraggedCard()) {
            RebuildColumns();
            Layout(0);
        }
        return 1;
    case kSeatMsgRelayout: Layout(0); return 1;
    case kSeatMsgDrag: DragCard(static_cast<const InputEvent*>(message->data)); return 0;
    case kSeatMsgShowMeld:
    case kSeatMsgHideMeld: {
        // The data must point to a live card or be null, because HasChild reads its record. The
        // whole meld column of that card is shown or hidden.
        const auto* card = static_cast<const CCardSprite*>(message->data);
        if (card && HasChild(card)) {
            if (message->type == kSeatMsgShowMeld) ShowMeldFaces(card->m_Row);
            else HideMeldFaces(card->m_Row);
        }
        return 0;
    }
    case kSeatMsgMarkDiscards: {
        for (CCardSprite* card : CardsInState(kCardDiscarded)) SetLook(card, 255, 0.7);
        if (InputManager* input = m_core ? FindInputManager(m_core) : nullptr) {
            input->SetCursorResource(static_cast<int32_t>(ResourceManager::GetInstance()->GetCursor("看废牌")));
        }
        return 1;
    }
    case kSeatMsgSpreadDiscards: {
        if (m_DiscardCount <= 0) return 1;
        // The newest discard stays in place and the others fan out from it in one line, 32 pixels
        // apart. With five discards, row 0 gets s = (0 - 5 + 1) * 32 = -128: to the left for view
        // seat 2, to the right for 0 and upward for the others.
        const SeatPoint at = GetDiscardPosition(m_DiscardCount - 1);
        for (CCardSprite* card : CardsInState(kCardDiscarded)) {
            const int32_t s = (card->m_Row - m_DiscardCount + 1) * 32;
            SeatPoint p = at;
            if (m_ViewSeat == 2) p.x += s;
            else if (m_ViewSeat == 0) p.x -= s;
            else p.y += s;
            SetLook(card, 255, 0.7);
            if (GraphicItem* item = card->GetPicture()) {
                item->MoveTo(p.x, p.y);
                item->Refresh();
            }
        }
        return 1;
    }
    case kSeatMsgEndViewing: {
        const auto* event = static_cast<const InputEvent*>(message->data);
        // Moving from one discard to another does not end the viewing; it ends only when the
        // cursor is on something else, or when no event is given.
        if (event && IsDiscardControl(event->hoveredControl)) return 1;
        if (m_core) m_core->PostSystemMessage(kEvCursorBack, nullptr);
        for (CCardSprite* card : CardsInState(kCardDiscarded)) {
            if (!card->GetPicture()) continue;
            SetLook(card, kNoColour, 1.0);
            // Puts each card back at its regular place and keeps its z, so the order in which the
            // discards overlap does not change.
            PlaceNow(card, GetCardPosition(card), m_Angle + 270, card->GetPicture()->GetZ());
        }
        return 1;
    }
    default: return 1;
    }
}
