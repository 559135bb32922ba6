/*
 * Offers the ways to lay out the card in play and carries the user's pick to the game as one
 * event. ShowChiChoices clears the frame, keeps the valid hand cards and fills the top slots;
 * pointing at a top item previews its follow-ups in the bottom slots. Clicks on items reach the
 * frame's OnMessage, where a top click starts m_Choice and a bottom click extends it. After each
 * follow-up the bottom row is checked against the cards still left in the hand, and the choice is
 * posted once nothing more fits. An id of -1 marks an empty place throughout, and items are looked
 * up by control id each time instead of being kept as pointers.
 */
#include "game/scene/chichoice.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/control_record.h"
#include "engine/core/engine_core.h"
#include "engine/core/graphic_item.h"
#include "engine/input/input_event.h"
#include "engine/render/item_kinds.h"
#include "engine/util/gamelog.h"
#include "game/scene/cardgamescene.h"
#include "game/scene/cardsprite.h"
#include "game/scene/sceneevents.h"
#include "rules/chicombo.h"

namespace {

constexpr uint32_t kCardInPlayTint = 0xFF00;

ImageFrame FaceOf(uint32_t faceImage, int32_t cardId)
{
    return ImageFrame{faceImage, FaceCellX(cardId), 0, kCardWidth, kCardHeight, nullptr};
}

// The -1 written here is what later tests rely on: DrawCards draws nothing for it, and
// ChooseFollowUp takes it as a free place.
void Fill(int32_t* ids, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) ids[i] = -1;
}

}  // namespace

// ---- item ------------------------------------------------------------------------------------

void CChiChoiceItem::OnCreate()
{
    AdvancedButton::OnCreate();
    // An id of 0 means no control, and Reset skips it without a lookup.
    for (int32_t& id : m_SubItemIds) id = 0;
    m_SubCount = 0;
}

// Paints on top of whatever the canvas holds, so callers run Redraw first. The card in play is
// always m_Combination[0], but sorting may move it, so it is recognised by its id and not by its
// position.
void CChiChoiceItem::DrawCards()
{
    CanvasItem* canvas = GetCanvas();
    if (!canvas || m_Combination[0] < 0) return;
    int32_t sorted[3] = {m_Combination[0], m_Combination[1], m_Combination[2]};
    std::stable_sort(sorted, sorted + 3, [](int32_t a, int32_t b) { return CardIndexOf(a) < CardIndexOf(b); });
    // With a 32 by 186 item the centre is (16, 93), which puts the three cards at y 63, 93 and
    // 123. Later cards overlap earlier ones.
    const int32_t cx = kChiItemWidth / 2, cy = kChiItemHeight / 2;
    bool inPlayDrawn = false;
    for (int32_t i = 0; i < 3; ++i) {
        if (FaceCellX(sorted[i]) < 0) continue;
        // The flag limits the tint to one card, even if the same id stands twice in the
        // combination.
        const bool inPlay = !inPlayDrawn && sorted[i] == m_Combination[0];
        inPlayDrawn = inPlayDrawn || inPlay;
        canvas->DrawImage(cx, cy - 30 + 30 * i, FaceOf(m_FaceImage, sorted[i]), kCardWidth, kCardHeight, 0.0,
                          inPlay ? 0.7 : 1.0, inPlay ? kCardInPlayTint : kNoColour);
    }
    canvas->Refresh();
}

// Stores the combination as well as drawing it, so a later click or a layout message uses the same
// ids. A null combination empties the item and leaves the bare button face.
void CChiChoiceItem::Draw(const int32_t combination[3])
{
    for (int32_t i = 0; i < 3; ++i) m_Combination[i] = combination ? combination[i] : -1;
    Redraw();
    DrawCards();
}

// The dependents named in m_SubItemIds are not touched here and their ids stay; the frame's Reset
// walks them.
void CChiChoiceItem::ResetItem()
{
    Fill(m_Combination, 3);
    for (auto& sub : m_SubCombinations) Fill(sub, 3);
    m_SubCount = 0;
    if (m_record) m_record->enabled = 1;
    if (GraphicItem* item = BoundItem()) {
        // The kind test guards the cast: only a canvas item has the back colour to clear.
        if (item->kind == kItemCanvas) static_cast<CanvasItem*>(item)->SetBackColour(kNoColour);
        item->SetAlpha(0.8);
        item->Hide();
        item->Refresh();
    }
}

int32_t CChiChoiceItem::OnMessage(EngineMessage* message)
{
    if (!message) return 1;
    // The chooser hears of the pointer on a top item; it is told at once, by control id, so that
    // it may change this item before the button's own handling runs.
    if (m_TopRow && m_core && (message->type == 2 || message->type == 3)) {
        // The lookup gives nothing once the chooser is gone, and the button then simply handles
        // the pointer as usual.
        if (ControlRecord* chooser = m_core->FindControl(m_ChooserId)) {
            chooser->Deliver(message->type == 2 ? kChiItemEnter : kChiItemLeave, this);
        }
    }
    if (message->type == 14) {
        // The frame lays its buttons out: the face is drawn again with the cards on it.
        Redraw();
        DrawCards();
        return 1;
    }
    return AdvancedButton::HandleMessage(message);
}

// ---- frame -----------------------------------------------------------------------------------

void CChiChoiceFrame::OnCreate()
{
    CreateOnCanvas(kChiSlots, 450, 500, 0xFF00FF, 0);
    // Slots 0-5 form the top row and 6-11 the bottom row, so a top slot's neighbour below is slot
    // + 6. The step of 46 leaves 14 pixels between items of width 32, from x -64 to x 166.
    for (int32_t i = 0; i < kChiRowItems; ++i) {
        SetSlot(i, -64 + 46 * i, -77, kChiItemWidth, kChiItemHeight, 0);
        SetSlot(kChiRowItems + i, -64 + 46 * i, 121, kChiItemWidth, kChiItemHeight, 0);
    }
    // Event 10 is routed back to the frame itself, where OnMessage moves the frame by the event's
    // distance.
    if (m_record) m_record->SetEventMessage(10, 10, m_record->controlId, nullptr);
    for (int32_t& id : m_TopItemIds) id = 0;
    Reset();
    // Reset leaves m_Choice alone, so it needs its own first fill.
    Fill(m_Choice, kChiChoiceIds);
}

// The base class runs first, so that the link flags set here are the last ones applied to the
// button's item.
ControlRecord* CChiChoiceFrame::OnButton(int32_t index, ControlRecord* button)
{
    ControlRecord* previous = BUTTONFRAME::OnButton(index, button);
    // The items follow the frame as the frame's buttons do, but keep their own visibility: the
    // frame shows and hides each of them.
    if (button && button->item && m_frameItem && index >= 0 && index < GetSlotCount()) {
        m_frameItem->ClearChildFlags(button->item->GetId(), kChildLinkVisibility);
        m_frameItem->SetChildFlags(button->item->GetId(), kChildLinkRememberVisible);
    }
    return previous;
}

// Null covers a slot out of range, an empty slot, a control that no longer exists and a button of
// another class, so callers need one test only.
CChiChoiceItem* CChiChoiceFrame::ItemAt(int32_t slot)
{
    if (slot < 0 || slot >= static_cast<int32_t>(m_slots.size()) || !m_core) return nullptr;
    const int32_t id = m_slots[static_cast<size_t>(slot)].controlId;
    ControlRecord* record = id ? m_core->FindControl(id) : nullptr;
    return record ? dynamic_cast<CChiChoiceItem*>(record->owner) : nullptr;
}

// Puts both rows back to empty and hidden and makes slot 0 the next to fill. m_Choice keeps the
// last choice until ChooseTop overwrites it.
void CChiChoiceFrame::Reset()
{
    for (int32_t slot = 0; slot < 2 * kChiRowItems; ++slot) {
        CChiChoiceItem* item = ItemAt(slot);
        if (!item) continue;
        item->ResetItem();
        for (int32_t id : item->m_SubItemIds) {
            ControlRecord* record = id && m_core ? m_core->FindControl(id) : nullptr;
            if (auto* sub = record ? dynamic_cast<CChiChoiceItem*>(record->owner) : nullptr) sub->ResetItem();
        }
    }
    Fill(m_Hand, kChiHandIds);
    m_CardInPlay = -1;
    m_HandCount = 0;
    m_FirstChosen = 0;
    m_TopFilled = 0;
}

// Takes the next top slot; a seventh combination is dropped. The slot is used up even when it
// holds no item, so later combinations still move on to the following slots.
void CChiChoiceFrame::AddCombination(const int32_t combination[3], const int32_t followUps[6][3], int32_t count)
{
    if (m_TopFilled >= kChiRowItems) return;
    CChiChoiceItem* item = ItemAt(m_TopFilled);
    ++m_TopFilled;
    if (!item) return;
    const int32_t n = std::max(0, std::min(count, 6));
    item->m_SubCount = n;
    // Unused rows are overwritten with -1, so nothing from an earlier card remains: with a count
    // of 2, rows 2 to 5 are emptied.
    for (int32_t i = 0; i < 6; ++i) {
        for (int32_t j = 0; j < 3; ++j) item->m_SubCombinations[i][j] = i < n && followUps ? followUps[i][j] : -1;
    }
    item->Draw(combination);
    item->Show();
}

void CChiChoiceFrame::ShowChiChoices(int32_t cardInPlay, const int32_t hand[kChiHandIds], int32_t handCount)
{
    Reset();
    // Index 0 stands for an id outside the deck. The frame has already been reset, so a bad card
    // leaves an empty chooser.
    if (CardIndexOf(cardInPlay) == 0) {
        WriteGameLog("吃牌选择错误:牌编号%d", cardInPlay);
        return;
    }
    m_CardInPlay = cardInPlay;
    const int32_t n = std::max(0, std::min(handCount, kChiHandIds));
    // m_HandCount counts accepted cards only and keeps m_Hand without gaps: five ids with one bad
    // one give a count of 4.
    for (int32_t i = 0; i < n && hand; ++i) {
        // A card that is no card of the deck takes no part (it is refused with a line in the log).
        if (CardIndexOf(hand[i]) != 0) m_Hand[m_HandCount++] = hand[i];
        else WriteGameLog("吃牌选择错误:手牌编号%d", hand[i]);
    }
    ChiChoice choices[kChiMaxChoices];
    const int32_t found = ListChiChoices(cardInPlay, m_Hand, m_HandCount, choices, kChiMaxChoices);
    for (int32_t i = 0; i < found; ++i) {
        AddCombination(choices[i].m_Combination, choices[i].m_SubCombinations, choices[i].m_SubCount);
    }
}

// The slot counts within the bottom row, so 0 is the frame's slot 6. The item is enabled again
// because an earlier choice may have disabled it.
void CChiChoiceFrame::ShowBottom(int32_t slot, const int32_t combination[3])
{
    CChiChoiceItem* item = ItemAt(kChiRowItems + slot);
    if (!item) return;
    if (item->m_record) item->m_record->enabled = 1;
    item->SetBackColour(kNoColour);
    item->Draw(combination);
    item->Show();
}

// The chosen item is disabled and the other top items are enabled, so the user can still switch.
// Switching starts over: all nine ids are cleared before the new three go into places 0-2, which
// drops any follow-ups already picked.
void CChiChoiceFrame::ChooseTop(CChiChoiceItem* item)
{
    if (item->m_record) item->m_record->SetEnabled(0);
    // From here on, pointing at top items no longer changes the bottom row, which now belongs to
    // this choice.
    m_FirstChosen = 1;
    Fill(m_Choice, kChiChoiceIds);
    for (int32_t i = 0; i < 3; ++i) m_Choice[i] = item->m_Combination[i];
    for (int32_t slot = 0; slot < kChiRowItems; ++slot) {
        CChiChoiceItem* other = ItemAt(slot);
        if (!other || other == item) continue;
        if (other->m_record) other->m_record->SetEnabled(1);
        other->SetBackColour(kNoColour);
    }
    for (int32_t slot = 0; slot < kChiRowItems; ++slot) {
        if (slot < item->m_SubCount) {
            ShowBottom(slot, item->m_SubCombinations[slot]);
        } else if (CChiChoiceItem* bottom = ItemAt(kChiRowItems + slot)) {
            bottom->Hide();
        }
    }
    // Without follow-ups there is nothing left to ask, so the choice is posted at once.
    if (item->m_SubCount == 0) {
        Complete();
        return;
    }
    for (int32_t slot = kChiRowItems; slot < 2 * kChiRowItems; ++slot) {
        if (CChiChoiceItem* bottom = ItemAt(slot)) {
            if (bottom->m_record) bottom->m_record->enabled = 1;
            bottom->SetBackColour(kNoColour);
        }
    }
}

namespace {

// The hand without the cards of the choice.
std::vector<int32_t> Remaining(const int32_t* hand, int32_t count, const int32_t* choice)
{
    std::vector<int32_t> rest(hand, hand + count);
    for (int32_t i = 0; i < kChiChoiceIds; ++i) {
        auto it = std::find(rest.begin(), rest.end(), choice[i]);
        // Each chosen id takes out at most one card. Empty places and ids that are not in the hand
        // remove nothing.
        if (choice[i] >= 0 && it != rest.end()) rest.erase(it);
    }
    return rest;
}

void CountByIndex(const std::vector<int32_t>& cards, int32_t counts[21])
{
    std::fill(counts, counts + 21, 0);
    for (int32_t id : cards) {
        const int32_t index = CardIndexOf(id);
        if (index > 0 && index <= 20) ++counts[index];
    }
}

}  // namespace

// Compares by card index, not by id, because any copy of a face will do. Each item is tested
// against the full remainder on its own, so two items may show the same card until one of them is
// chosen.
void CChiChoiceFrame::RefreshBottomRow()
{
    const std::vector<int32_t> rest = Remaining(m_Hand, m_HandCount, m_Choice);
    int32_t counts[21];
    CountByIndex(rest, counts);
    for (int32_t slot = kChiRowItems; slot < 2 * kChiRowItems; ++slot) {
        CChiChoiceItem* item = ItemAt(slot);
        if (!item || !item->IsShown() || !item->IsClickable()) continue;
        int32_t left[21];
        std::copy(counts, counts + 21, left);
        bool fits = true;
        for (int32_t id : item->m_Combination) {
            const int32_t index = CardIndexOf(id);
            // The range is tested before the count is touched, which keeps the array access within
            // 1-20. Counting down catches repeats: with one card of a face left and two needed,
            // the count goes 1, 0, -1 and the item does not fit.
            if (index <= 0 || index > 20 || --left[index] < 0) fits = false;
        }
        if (!fits) {
            if (item->m_record) item->m_record->SetEnabled(0);
            continue;
        }
        // The item now shows the hand's own remaining cards of those faces, each card once.
        std::vector<int32_t> pool = rest;
        int32_t replaced[3];
        for (int32_t i = 0; i < 3; ++i) {
            replaced[i] = item->m_Combination[i];
            auto it = std::find_if(pool.begin(), pool.end(),
                                   [&](int32_t id) { return CardIndexOf(id) == CardIndexOf(item->m_Combination[i]); });
            if (it != pool.end()) {
                replaced[i] = *it;
                pool.erase(it);
            }
        }
        // Draw also stores the replaced ids, so a click on this item adds cards that are really
        // left in the hand.
        item->Draw(replaced);
    }
}

// More than a query: shown items that lack a card of some needed face are disabled on the way.
// Hidden or disabled items are passed over, so a row without a clickable item gives false.
bool CChiChoiceFrame::AnyBottomUsable()
{
    const std::vector<int32_t> rest = Remaining(m_Hand, m_HandCount, m_Choice);
    int32_t counts[21];
    CountByIndex(rest, counts);
    bool any = false;
    for (int32_t slot = kChiRowItems; slot < 2 * kChiRowItems; ++slot) {
        CChiChoiceItem* item = ItemAt(slot);
        if (!item || !item->IsShown() || !item->IsClickable()) continue;
        bool usable = true;
        for (int32_t id : item->m_Combination) {
            const int32_t index = CardIndexOf(id);
            if (index <= 0 || index > 20 || counts[index] < 1) usable = false;
        }
        if (usable) any = true;
        else if (item->m_record) item->m_record->SetEnabled(0);
    }
    return any;
}

// Follow-ups need a top choice first. They go into ids 3-5 and then 6-8; the first id of a place
// tells whether it is free.
void CChiChoiceFrame::ChooseFollowUp(CChiChoiceItem* item)
{
    if (!m_FirstChosen) return;
    for (int32_t place = 1; place < 3; ++place) {
        if (m_Choice[3 * place] != -1) continue;
        for (int32_t i = 0; i < 3; ++i) m_Choice[3 * place + i] = item->m_Combination[i];
        break;
    }
    // Runs after the choice is stored, since the remaining hand is computed from m_Choice.
    RefreshBottomRow();
    if (!AnyBottomUsable()) Complete();
}

// The event gets a block of its own, so a later Reset or a new choice cannot alter what was
// posted. Unused places travel as -1: one follow-up gives six ids and then three times -1.
void CChiChoiceFrame::Complete()
{
    if (!m_core) return;
    auto* copy = static_cast<int32_t*>(NewMessageData(sizeof(int32_t) * kChiChoiceIds));
    if (!copy) return;
    std::memcpy(copy, m_Choice, sizeof(int32_t) * kChiChoiceIds);
    m_core->PostSystemMessage(kEvChiChosen, copy);
}

int32_t CChiChoiceFrame::OnMessage(EngineMessage* message)
{
    if (!message) return 1;
    switch (message->type) {
    case 10: {
        const auto* event = static_cast<const InputEvent*>(message->data);
        if (event && m_frameItem) {
            m_frameItem->MoveBy(event->dx, event->dy);
            m_frameItem->Refresh();
        }
        return 1;
    }
    case kChiItemClick:
    case kChiFollowUpClick:
    case kChiItemEnter:
    case kChiItemLeave: break;
    default: return 1;
    }
    // The data is the item that reports; it is looked for among the frame's own items, and the
    // message's data is never the engine's to free.
    auto* sender = static_cast<CChiChoiceItem*>(message->data);
    CChiChoiceItem* item = nullptr;
    for (int32_t slot = 0; slot < 2 * kChiRowItems && !item; ++slot) {
        // The pointer is only compared until a slot matches it, so an unknown sender is never
        // dereferenced. Null data may match an empty slot, but item then stays null and the
        // message is dropped.
        if (ItemAt(slot) == sender) item = sender;
    }
    if (!item) return 0;
    switch (message->type) {
    case kChiItemClick: ChooseTop(item); break;
    case kChiFollowUpClick: ChooseFollowUp(item); break;
    case kChiItemEnter:
        item->SetAlpha(1.0);
        // Before the first choice the bottom row is a mere preview of the item under the pointer;
        // leaving that item hides it again.
        if (!m_FirstChosen) {
            for (int32_t slot = 0; slot < kChiRowItems; ++slot) {
                if (slot < item->m_SubCount) {
                    ShowBottom(slot, item->m_SubCombinations[slot]);
                } else if (CChiChoiceItem* bottom = ItemAt(kChiRowItems + slot)) {
                    bottom->Hide();
                }
            }
        }
        break;
    case kChiItemLeave:
        // The same 0.8 that ResetItem sets, so an item looks as it did before the pointer came.
        item->SetAlpha(0.8);
        if (!m_FirstChosen) {
            for (int32_t slot = kChiRowItems; slot < 2 * kChiRowItems; ++slot) {
                if (CChiChoiceItem* bottom = ItemAt(slot)) bottom->Hide();
            }
        }
        break;
    default: break;
    }
    // Returning 0 keeps the reporting item from being freed as message data, unlike the 1 returned
    // after a drag.
    return 0;
}
