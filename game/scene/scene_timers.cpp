// The scene's timers (the one-second countdown with its warning, the switch to auto-play, the
// idle count that pings the table and finally resynchronises, the chat bubbles' ten seconds), its
// own timed effects (a card flip, an accelerated glide) and the chat bubble.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/controls/advanced_button.h"
#include "engine/controls/button_frame.h"
#include "engine/controls/digit_display.h"
#include "engine/controls/image_button.h"
#include "engine/core/engine_core.h"
#include "engine/render/item_kinds.h"
#include "game/gamechat.h"
#include "game/gamenotices.h"
#include "game/scene/cardgamescene.h"
#include "game/scene/chichoice.h"
#include "game/scene/scene_round_internal.h"
#include "game/scene/sceneapp.h"
#include "game/scene/sceneevents.h"
#include "game/scene/seatpanel.h"
#include "zel/zelutil.h"

using namespace sceneround;

namespace {

constexpr uint32_t kCountdownTimer = 10000;
// Four timers in a row, one per view seat: 31 to 34 stand for view seats 0 to 3, and OnTimer gets
// the seat back by subtracting 31.
constexpr uint32_t kFirstBubbleTimer = 31;
constexpr int32_t kWarningSound = 29016;

// ---- the flip: the width shrinks to 1, the picture takes its new frame, the width grows back.
// p0 the starting width, p1 the step, p2-p6 the new frame, p7 the phase.
int32_t FlipStep(GraphicItem* item, ApplyRecord* record, EngineCore*, uint32_t)
{
    // A step returns 1 when the effect is over and 0 while it has more to do. A missing item
    // counts as over.
    if (!item) return 1;
    int32_t* p = record->p;
    // A step of zero or less is taken as 1, since the width would otherwise never reach 1 and the
    // flip would never end. With a start of 32 and a step of 8 the widths run 24, 16, 8, 1, then,
    // after the change of frame, 9, 17, 25, 32.
    const int32_t start = p[0], step = p[1] > 0 ? p[1] : 1;
    const int32_t width = item->GetWidth(), height = item->GetHeight();
    if (p[7] == 0) {
        // An item without a width yet is left as it is and looked at again on the next step.
        if (width == 0) return 0;
        if (width == 1) {
            p[7] = 1;
            // Only a picture has a frame to change; an item of another kind just narrows and
            // widens again.
            if (item->kind == kItemPicture) {
                auto* picture = static_cast<PictureItem*>(item);
                const uint32_t back = picture->GetBackColour();
                picture->SetImageFrame(ImageFrame{static_cast<uint32_t>(p[2]), p[3], p[4], p[5], p[6], nullptr}, back);
                // The new frame must not bring its own size with it: the growth starts from width
                // 1, at the height read before the change.
                picture->SetSize(1, height);
            }
        } else {
            item->SetSize(width - step > 0 ? width - step : 1, height);
        }
        item->Refresh();
        return 0;
    }
    // The end is noticed one step after the full width was set, so the item is drawn once at its
    // starting width before the effect finishes.
    if (width >= start) return 1;
    item->SetSize(width + step < start ? width + step : start, height);
    item->Refresh();
    return 0;
}

// ---- the accelerated glide: p0-p8 nine floats (speed, minimum, maximum, addend, speed factor
// and the factors of the factors, accumulated distance).
float F(const ApplyRecord* r, int32_t i)
{
    // The record's parameters are integers, so the float's bits are copied in and out unchanged. A
    // cast would cut 0.7 down to 0.
    float f;
    std::memcpy(&f, &r->p[i], sizeof f);
    return f;
}
void SetF(ApplyRecord* r, int32_t i, float f)
{
    std::memcpy(&r->p[i], &f, sizeof f);
}
int32_t RoundAway(double v)
{
    // A plain cast cuts towards zero; the half added first makes it round to the nearest pixel,
    // alike in both directions: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

// Each step first moves the item by the whole pixels gathered so far, then works out the new speed
// and adds it to the distance kept for the next step. The direction is taken afresh from the
// item's present place, so rounding errors don't add up and the glide still ends exactly on the
// target.
int32_t AcceleratedStep(GraphicItem* item, ApplyRecord* r, EngineCore*, uint32_t)
{
    if (!item) return 1;
    const int32_t tx = r->targetX, ty = r->targetY;
    const int32_t x = item->GetX(), y = item->GetY();
    if (x == tx && y == ty) return 1;
    float d = F(r, 8);
    // Less than a pixel is saved up, not lost. A glide starting at 0.7 with factors 1.005, 1.003
    // and 1.001 gathers about 0.71, then 1.42; the third step moves one pixel and keeps 0.42.
    if (d >= 1.0f) {
        const int32_t whole = static_cast<int32_t>(d);
        const int32_t dx = tx - x, dy = ty - y;
        const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        if (dy == 0 && whole < std::abs(dx)) {
            item->MoveBy(dx > 0 ? whole : -whole, 0);
        } else if (dx == 0 && whole < std::abs(dy)) {
            item->MoveBy(0, dy > 0 ? whole : -whole);
        } else if (dx != 0 && dy != 0 && whole < length) {
            // The whole distance is shared out along the line to the target: with 30 across, 40
            // down and 10 to go, the length is 50 and the item moves 6 and 8. Since the distance
            // is at least 1, the larger share is at least 0.7 and rounds to a pixel or more, so
            // the item can't stand still here.
            item->MoveBy(RoundAway(dx * whole / length), RoundAway(dy * whole / length));
        } else {
            // The distance left is no more than this step's, so the item is put on the target
            // itself and can't overshoot it.
            item->MoveTo(tx, ty);
        }
        item->Refresh();
        d -= static_cast<float>(whole);
    }
    float speed = F(r, 0), minimum = F(r, 1), maximum = F(r, 2), addend = F(r, 3);
    float f1 = F(r, 4), f2 = F(r, 5), f3 = F(r, 6), f4 = F(r, 7);
    // The chain runs from the last factor to the first, so each one already carries this step's
    // change when it acts on the next, and the speed changes last. A zero factor, addend or limit
    // means there is none; f4 itself stays constant and isn't written back.
    if (f4 != 0.0f) f3 *= f4;
    if (f3 != 0.0f) f2 *= f3;
    if (f2 != 0.0f) f1 *= f2;
    if (f1 != 0.0f) speed *= f1;
    if (addend != 0.0f) speed += addend;
    if (maximum != 0.0f && speed > maximum) speed = maximum;
    // The minimum is applied after the maximum, so it wins if the two contradict each other. The
    // limited speed is what is stored, and the next step builds on it.
    if (minimum != 0.0f && speed < minimum) speed = minimum;
    // A glide that never gathers speed would never arrive: it takes at least a pixel a step.
    d += speed > 0.0f ? speed : 1.0f;
    SetF(r, 0, speed);
    SetF(r, 4, f1);
    SetF(r, 5, f2);
    SetF(r, 6, f3);
    SetF(r, 8, d);
    // The item may have arrived by this step's move; saying so now ends the glide without one more
    // step.
    return item->GetX() == tx && item->GetY() == ty ? 1 : 0;
}

}  // namespace

// Packs the flip into the record in the order FlipStep reads it; the two must change together. The
// width to grow back to is the item's width at this call, not when the effect gets its turn.
// Returns 0 without an item.
int32_t CCardGameScene::ApplyFlip(GraphicItem* item, int32_t eventId, const ImageFrame& frame, int32_t step,
                                  int32_t message, void* data, int32_t target)
{
    if (!item) return 0;
    ApplyRecord record = MakeApplyRecord(static_cast<uint32_t>(GetCore()->GetActionStep()), message, data, target);
    record.p[0] = item->GetWidth();
    record.p[1] = step;
    record.p[2] = static_cast<int32_t>(frame.imageId);
    record.p[3] = frame.x;
    record.p[4] = frame.y;
    record.p[5] = frame.width;
    record.p[6] = frame.height;
    record.p[7] = 0;
    return QueueApply(item->GetId(), record, FlipStep, eventId, 0, 0, 2);
}

// The nine factors go into the record as they stand, in AcceleratedStep's order; the last is the
// distance already gathered at the start, normally 0. The target has its own fields and doesn't
// use up a parameter.
int32_t CCardGameScene::ApplyAcceleratedMove(GraphicItem* item, int32_t eventId, int32_t x, int32_t y,
                                             const float factors[9])
{
    if (!item) return 0;
    ApplyRecord record = MakeApplyRecord(static_cast<uint32_t>(GetCore()->GetActionStep()), 0, nullptr, 0);
    record.targetX = x;
    record.targetY = y;
    for (int32_t i = 0; i < 9; ++i) SetF(&record, i, factors[i]);
    return QueueApply(item->GetId(), record, AcceleratedStep, eventId, 0, 0, 2);
}

// ---- timers -------------------------------------------------------------------------------------

void CCardGameScene::OnTimer(uint32_t timerId)
{
    if (timerId >= kFirstBubbleTimer && timerId < kFirstBubbleTimer + 4) {
        // The table timer would come round again, so it is stopped the first time it fires: a
        // bubble's time runs out once.
        if (m_App) m_App->KillTableTimer(timerId);
        const int32_t view = static_cast<int32_t>(timerId - kFirstBubbleTimer);
        if (m_ChatTexts[view]) ShowItem(m_ChatTexts[view], 0);
        if (m_ChatFrames[view]) ShowItem(m_ChatFrames[view], 0);
        return;
    }
    if (timerId != kCountdownTimer || !m_Clock || !m_Clock->IsVisible()) return;
    const int32_t own = OwnChair(this);
    const bool player = !m_IsLooker;
    // The value before this tick decides the rest of the method: the tick that brings the clock
    // from 1 to 0 still belongs to the countdown, and idle seconds count from the next one.
    const int32_t shown = m_Clock->GetValue();
    if (shown > 0) {
        m_IdleSeconds = 0;
        m_Clock->StepValue();
        m_Clock->Layout();
        const int32_t now = m_Clock->GetValue();
        if (now == 3 && m_App) m_App->PlayGameSound(kWarningSound, 5);
        if (now == 0 && player) {
            const bool claimShown =
                m_ClaimFrame && m_ClaimFrame->GetFrameItem() && m_ClaimFrame->GetFrameItem()->visible;
            // Auto-play is switched on only when the time that ran out was this player's own: the
            // discard was theirs, or a claim was on offer to them. The test that it is off comes
            // first because ToggleAutoPlay would otherwise turn it off.
            if (!IsAutoPlayOn() && ((m_WaitState == kWaitDiscard && Tile(this).m_ActiveChair == own) ||
                                    (m_WaitState == kWaitClaims && claimShown)))
                ToggleAutoPlay();
            OnDecisionTimeout();
            return;
        }
    }
    if (IsAutoPlayOn() && !m_ClaimAnswered) CheckAutoPlayAction();
    if (shown > 0) return;
    if (!m_App || !m_App->IsRoundRunning() || !player || !m_Clock->IsVisible()) return;
    ++m_IdleSeconds;
    // The four clients' actions fall on different seconds by their chairs.
    if (m_IdleSeconds == 3 * (own + 1)) OnTurnTimeout();
    // Chairs 0 to 3 ping at idle seconds 2, 4, 6 and 8, each before its own turn timeout.
    if (m_IdleSeconds >= 2 && m_IdleSeconds <= 29 && m_IdleSeconds == 2 * own + 2) {
        m_App->SendSceneSignalToAll(kSignalPing, 0, nullptr, 0);
        ApplyWait(5000, kEvIdleCheck, nullptr, 0, 0);
        return;
    }
    // The last resort comes at idle seconds 30 to 33 by chair, and is left out while a seat shows
    // its offline mark.
    if (m_IdleSeconds == own + 30) {
        bool offline = false;
        for (CSeatPanel* seat : m_Seats) {
            if (seat && seat->m_OfflineMark && seat->m_OfflineMark->visible) offline = true;
        }
        if (!offline) m_App->ResyncGame(1);
    }
}

// Picks what to ask for when a turn has stalled. A restored turn is tested first and only
// signalled to the table; otherwise a card in play or a pending claim asks for a pass, and with
// neither a discard is asked for.
void CCardGameScene::OnTurnTimeout()
{
    if (m_WaitState == kWaitRestoredTurn) {
        if (m_App) m_App->SendSceneSignalToAll(kSignalTurnTimeout, 0, nullptr, 0);
    } else if (FindCardInPlay() || m_ClaimPending) {
        RequestTurnPassFor();
    } else {
        RequestDiscardFor();
    }
}

void CCardGameScene::BringMainWindowToFront()
{
    if (m_App) m_App->BringMainWindowToFront();
}

// ---- chat bubbles -------------------------------------------------------------------------------

void CCardGameScene::ShowChatBubble(const uint8_t* record, int32_t length)
{
    // A negative length is read as an empty record, because as an unsigned size it would become
    // huge.
    ChatBubbleLine line;
    if (ReadChatBubbleLine(RecordReader(record, length > 0 ? static_cast<size_t>(length) : 0), &line) !=
        NoticeCheck::Ok)
        return;
    if (!m_App || m_App->IsLookerUser(line.userId) || m_App->IsSmallScreen()) return;
    // This looks at the raw line, since the tag would be gone once ChatBubbleText has taken the
    // "<>" pairs out.
    if (line.text.find("<z=") != std::string::npos) return;
    // Every "<>" pair out, at most 63 bytes, never cut inside a character.
    const std::string text = ChatBubbleText(line.text);
    if (text.empty()) return;
    const int32_t view = ChairToViewSeat(line.chair);
    if (view < 0 || view > 3 || !m_ChatTexts[view] || !m_ChatFrames[view]) return;
    // Where every place as large as the bubble would cover what a player reads (a narrow table
    // late in a round), the line stands in the chat pane only.
    int32_t spot[4];
    if (!FindChatBubbleSpot(view, spot)) {
        HideChatBubble(view);
        return;
    }
    MoveChatBubble(view, spot);
    // A second line from the same seat starts its ten seconds anew instead of vanishing with the
    // first line's timer.
    m_App->KillTableTimer(kFirstBubbleTimer + static_cast<uint32_t>(view));
    m_App->SetTableTimer(kFirstBubbleTimer + static_cast<uint32_t>(view), 10000);
    CanvasItem* frame = m_ChatFrames[view];
    CanvasItem* words = m_ChatTexts[view];
    if (view != 3) {
        ShowItem(frame, 1);
        frame->Refresh();
    }
    words->Clear();
    words->SetFont(16, 400, "宋体");
    words->SetTextColour(0xFFFFFF);
    words->DrawText(0, view == 1 ? 40 : 15, text.c_str());
    ShowItem(words, 1);
    words->Refresh();
    if (view == 3) {
        ShowItem(frame, 1);
        frame->Refresh();
    }
}

// The cards of every seat, the frames, pictures and panels of the table, the buttons and whatever
// box is open: what a bubble must not cover. The backs of the others' hands and of the pile, the
// seal and the ornaments may lie under it.
std::vector<RectI> CCardGameScene::ReadPlaces(int32_t viewSeat)
{
    std::vector<RectI> out;
    for (CSeatPanel* seat : m_Seats) {
        if (seat) seat->AddReadPlaces(&out);
    }
    // Two ways to keep a place: always counts an item even while it is hidden, shown only while it
    // is visible.
    auto always = [&](const GraphicItem* item) {
        if (item) out.push_back(ScreenRectOf(item));
    };
    auto shown = [&](const GraphicItem* item) {
        if (item && item->visible) out.push_back(ScreenRectOf(item));
    };
    // What comes and goes as the round needs it keeps its place free all the time.
    for (BUTTONFRAME* frame : {m_ClaimFrame, m_DiscardChoiceFrame, m_ReportFrame}) {
        if (frame) always(frame->GetFrameItem());
    }
    for (const GraphicItem* item : std::initializer_list<const GraphicItem*>{
             m_AutoPlayBanner, m_WaitingPicture, m_CoverHintPicture, m_ClockFace, m_RemainingPanel, m_BaseScorePanel,
             m_BaseSilverPanel})
        always(item);
    for (DigitDisplay* digits : {m_BaseScoreDigits, m_BaseSilverDigits, m_RemainingDigits}) {
        if (!digits) continue;
        // The digits have no count here; the loop ends at the first index that gives no item.
        for (int32_t i = 0; const PictureItem* digit = digits->GetDigitItem(i); ++i) shown(digit);
        shown(digits->GetUnitItem());
    }
    for (ImageButton* button :
         {m_StartButton, m_ViewCardsButton, m_SortButton, m_ScreenshotButton, m_MandarinButton, m_DialectButton}) {
        if (button) shown(button->BoundItem());
    }
    shown(m_SettlementBox);
    shown(m_DrawPicture);
    if (m_ChiChooser) shown(m_ChiChooser->GetFrameItem());
    for (int32_t v = 0; v < 4; ++v) {
        // The seat's own bubble is left out, or it would stand in its own way wherever it is now.
        if (v != viewSeat) shown(m_ChatFrames[v]);
    }
    return out;
}

bool CCardGameScene::FindChatBubbleSpot(int32_t viewSeat, int32_t rect[4])
{
    int32_t home[4];
    GetChatBubbleRect(viewSeat, home);
    const int32_t W = GetScreenWidth(), H = GetScreenHeight();
    const int32_t w = home[2] - home[0], h = home[3] - home[1];
    // Past this check neither W - w nor H - h is negative, which the clamps below need for a valid
    // range.
    if (w <= 0 || h <= 0 || w > W || h > H) return false;
    const std::vector<RectI> keep = ReadPlaces(viewSeat);
    auto clear = [&](int32_t x, int32_t y) {
        const RectI r{x, y, x + w, y + h};
        RectI common;
        for (const RectI& k : keep)
            if (IntersectRects(&common, r, k)) return false;
        return true;
    };
    // The places on a grid through the rectangle's corner (moved onto the screen), nearest first.
    constexpr int32_t kStep = 8;
    const int32_t hx = std::clamp(home[0], 0, W - w), hy = std::clamp(home[1], 0, H - h);
    struct Spot {
        int64_t distance;
        int32_t x, y;
    };
    std::vector<Spot> spots;
    // The grid starts at the remainder so that the home corner lies on it: a corner at x 100
    // starts at 4 and is reached after 12 steps of 8. Home has distance 0 and is therefore tried
    // first.
    for (int32_t y = hy % kStep; y <= H - h; y += kStep)
        for (int32_t x = hx % kStep; x <= W - w; x += kStep)
            spots.push_back({int64_t{x - hx} * (x - hx) + int64_t{y - hy} * (y - hy), x, y});
    // Places equally far away keep the order of the scan, the upper one first and then the left
    // one, so the same table always gives the same choice.
    std::stable_sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) { return a.distance < b.distance; });
    for (const Spot& spot : spots) {
        if (!clear(spot.x, spot.y)) continue;
        rect[0] = spot.x, rect[1] = spot.y, rect[2] = spot.x + w, rect[3] = spot.y + h;
        return true;
    }
    // The caller's rectangle is written only when a place is found.
    return false;
}

void CCardGameScene::MoveChatBubble(int32_t viewSeat, const int32_t rect[4])
{
    // Frame and words are both moved to the middle of the rectangle, so they stay together: left
    // 100 and right 260 give 180.
    const int32_t x = (rect[0] + rect[2]) / 2, y = (rect[1] + rect[3]) / 2;
    for (CanvasItem* item : {m_ChatFrames[viewSeat], m_ChatTexts[viewSeat]}) {
        if (!item) continue;
        item->MoveTo(x, y);
        item->Refresh();
    }
}

void CCardGameScene::HideChatBubble(int32_t viewSeat)
{
    if (m_App) m_App->KillTableTimer(kFirstBubbleTimer + static_cast<uint32_t>(viewSeat));
    if (m_ChatTexts[viewSeat]) ShowItem(m_ChatTexts[viewSeat], 0);
    if (m_ChatFrames[viewSeat]) ShowItem(m_ChatFrames[viewSeat], 0);
}

// Run after something new has come up, such as the settlement box. A bubble that now covers a kept
// place goes to the free spot nearest its home, or is hidden if there is none. Moving it leaves
// its timer alone, so it still vanishes at its time.
void CCardGameScene::KeepChatBubblesClear()
{
    for (int32_t v = 0; v < 4; ++v) {
        const CanvasItem* frame = m_ChatFrames[v];
        if (!frame || !frame->visible) continue;
        const RectI now = ScreenRectOf(frame);
        RectI common;
        bool covers = false;
        // The places are read again for each seat, because a bubble moved or hidden earlier in
        // this loop changes what the next one must avoid.
        for (const RectI& k : ReadPlaces(v)) covers = covers || IntersectRects(&common, now, k);
        if (!covers) continue;
        int32_t spot[4];
        if (FindChatBubbleSpot(v, spot)) MoveChatBubble(v, spot);
        else HideChatBubble(v);
    }
}
