// The round flow: clearing the table, the round's heading, the deal, the first decision (打牌 /
// 不打, 报), the countdown, what the client does when its decision times out or auto-play acts,
// the requests that push a stuck table on, and the rebuild of a running round from the store.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/controls/advanced_button.h"
#include "engine/controls/button_frame.h"
#include "engine/controls/digit_display.h"
#include "engine/controls/image_button.h"
#include "engine/core/control_record.h"
#include "engine/render/item_kinds.h"
#include "engine/util/gamelog.h"
#include "game/scene/cardgamescene.h"
#include "game/scene/chichoice.h"
#include "game/scene/scene_round_internal.h"
#include "game/scene/sceneapp.h"
#include "game/scene/sceneevents.h"
#include "game/scene/seatpanel.h"

using namespace sceneround;

namespace {

// The value is an identifier, not a duration: it is the first argument of SetTableTimer, which
// gets its period of 1000 separately, and KillTableTimer takes it alone to stop the same timer.
constexpr uint32_t kCountdownTimer = 10000;
constexpr uint32_t kPlateGreen = 0x42B266;

// Sort key of a card id of the own hand: by value, then small before capital.
int32_t SortKey(int32_t id)
{
    // The last digit weighs ten and the leading digits one: 12 gives 1 + 20 = 21 and 21 gives 2 +
    // 10 = 12, so card 21 sorts before card 12.
    return id / 10 + (id % 10) * 10;
}

// The own hand holds exactly four faces of three or four cards each (the 报 question).
bool FourHeavyFaces(const int32_t* ids, int32_t n)
{
    // Indices 1 to 20 count faces; slot 0 stays unused, because an index of 0 or outside the array
    // is skipped below.
    int32_t counts[21] = {};
    for (int32_t i = 0; i < n; ++i) {
        const int32_t index = CardIndexOf(ids[i]);
        if (index > 0 && index < 21) ++counts[index];
    }
    int32_t heavy = 0;
    // Each comparison adds 0 or 1. Counts of 3, 4, 3, 3 and 2 make four heavy faces; a fifth face
    // with three cards would make the answer false, since the test is for exactly four.
    for (int32_t c : counts) heavy += c >= 3;
    return heavy == 4;
}

}  // namespace

// ---- the clock ----------------------------------------------------------------------------------

void CCardGameScene::StartCountdown(int32_t seconds)
{
    // The timer starts before the clock is checked, so the ticks run even when there is no clock
    // display to show them.
    if (m_App) m_App->SetTableTimer(kCountdownTimer, 1000);
    if (!m_Clock) return;
    // More than 99 seconds are shown as 99.
    m_Clock->SetValue(Clamp(seconds, 99));
    m_Clock->Show();
    m_Clock->Layout();
}

// Ends the decision as well as the clock. With the wait state back at kWaitNothing,
// OnDecisionTimeout finds no case to act on and ResetTable no longer refuses on account of a
// pending decision.
void CCardGameScene::StopCountdown()
{
    if (m_App) m_App->KillTableTimer(kCountdownTimer);
    if (m_Clock) m_Clock->Hide();
    m_WaitState = kWaitNothing;
    HideClaimControls();
}

// ---- clearing the table -------------------------------------------------------------------------

void CCardGameScene::CancelRoundSteps(int32_t deal)
{
    // Cancelled in order with the requests before them, so that a step requested a moment ago,
    // still waiting for the core's next tick, goes too.
    for (int32_t id : m_RoundSteps) CancelApply(id, 7, 2);
    // The ids are spent once cancelled; keeping them would make the next call cancel the same
    // steps again.
    m_RoundSteps.clear();
    // With deal at 0 the cards in flight go on to their seats and their arrival messages stay
    // queued. RestoreTable passes 1, because it places the cards anew.
    if (deal) {
        for (CCardSprite* card : m_Cards) {
            // A dealt card's arrival names the sprite: dropped, the data kept.
            if (PictureItem* item = card ? card->GetPicture() : nullptr) StopItemApplies(item->GetId(), 7, 2);
        }
    }
    // The steps that were due already and wait in the queue (their data is none, or a sprite).
    const int32_t dropped = GetCore()->DropMessages([deal](const EngineMessage& m) {
        // Matches the four messages PlayDealAnimation attaches to the last move of a card,
        // kEvDealtToChair0 plus the chair number.
        const bool arrival = m.type >= kEvDealtToChair0 && m.type <= kEvDealtToChair0 + 3;
        // The types used for the steps in m_RoundSteps have to appear here: one left out could
        // still fire from the queue after its round was cancelled. kEvTurnUpDone can also be
        // queued directly, without an id in m_RoundSteps.
        return m.type == kEvDeal || m.type == kEvDealDone || m.type == kEvTurnUpDone ||
               m.type == kEvDiscardChoiceShow || m.type == kEvPao || (deal && arrival);
    });
    if (dropped) WriteGameLog("回合的%d个步骤被取消", dropped);
}

void CCardGameScene::ResetTable()
{
    // Cleared ahead of the early return, so a pending claim is dropped even when the table itself
    // stays.
    m_ClaimPending = 0;
    // A decision still pending, or the framework's clock of a game being entered: the table stays.
    if ((m_App && m_App->IsTableClockRunning()) || m_WaitState != kWaitNothing) return;
    if (m_LastDiscardGlow) ShowItem(m_LastDiscardGlow, 0);
    if (m_Clock) {
        m_Clock->ClearReady();
        m_Clock->Hide();
    }
    if (m_SettlementBox) ShowItem(m_SettlementBox, 0);
    DeletePendingItems();
    ResetRound();
    m_DiscardSent = 0;
    for (int32_t chair = 0; chair < 4; ++chair) {
        // Runs after ResetRound, so a chair flagged as ready is announced again on the cleared
        // table.
        if (m_ReadyShown[chair]) OnPlayerReady(chair);
        if (CSeatPanel* seat = m_Seats[chair]) {
            seat->HideBankerMark();
            seat->SetAutoPlayMark(0);
        }
    }
}

// Takes banker and stakes from the store's tile record, so that record has to be filled before the
// call. It leaves the wait state at kWaitHeading, which a caller starting a decision must then
// replace, as RestoreTable does.
void CCardGameScene::ShowRoundHeading()
{
    const TileStatusRecord& tile = Tile(this);
    const int32_t banker = tile.m_CurrentChair;
    Chat("【第%d局】庄：<c=255>%s <>\r\n 基础银：<c=255>%d<> 两\r\n", tile.m_GamesCounter, ChairName(banker).c_str(),
         tile.m_SilverStake);
    // Every seat loses its banker mark first, so a mark from an earlier round cannot remain beside
    // the new one.
    for (CSeatPanel* seat : m_Seats) {
        if (!seat) continue;
        seat->m_NameColour = kPlateGreen;
        seat->RedrawNamePlate();
        seat->HideReadyMark();
        seat->HideBankerMark();
    }
    // IsChair is tested before the seat is looked up, which keeps an invalid banker number from
    // indexing m_Seats.
    if (IsChair(banker) && m_Seats[banker]) m_Seats[banker]->ShowBankerMark();
    // Score and silver go through the same drawing code, each row pairing a panel and its image
    // with the digits and the stake they show.
    const struct {
        CanvasItem* panel;
        uint32_t image;
        DigitDisplay* digits;
        int32_t value;
    } panels[] = {{m_BaseScorePanel, m_Images.m_BaseScoreImage, m_BaseScoreDigits, tile.m_ScoreStake},
                  {m_BaseSilverPanel, m_Images.m_BaseSilverImage, m_BaseSilverDigits, tile.m_SilverStake}};
    for (const auto& p : panels) {
        if (p.panel) {
            p.panel->Clear();
            ImageFrame frame{};
            GetImageFrame(&frame, p.image, 0);
            // Without an image the panel is still cleared and shown, just with nothing drawn on
            // it.
            if (frame.imageId) p.panel->DrawImageAt(0, 7, frame, 57, 16, 0.0, 1.0, kNoColour);
            ShowItem(p.panel, 1);
            p.panel->Refresh();
        }
        if (p.digits) {
            // A stake the display cannot show (negative) leaves it as it was.
            p.digits->SetValue(p.value);
            p.digits->Show();
            p.digits->Layout();
        }
    }
    // OnDecisionTimeout has no case for this state, so a time-out sends nothing, yet ResetTable
    // already treats the table as busy.
    m_WaitState = kWaitHeading;
}

// ---- the deal -----------------------------------------------------------------------------------

void CCardGameScene::PlayDealAnimation()
{
    const GameStartBlock& start = Store(this).m_Start;
    const int32_t own = OwnChair(this);
    int32_t ownIds[kBigHandIds];
    int32_t ownCount = 0;
    for (int32_t i = 0; i < kBigHandIds; ++i) {
        // The hand ends at the first entry that is not a card; anything behind a gap is not dealt.
        if (!IsCard(start.m_Hand[i])) break;
        ownIds[ownCount++] = start.m_Hand[i];
    }
    const int32_t outer = BeginEvent();
    int32_t next = 0, ownNext = 0;
    // Fourteen passes over four chairs take the sprites in order: pass 2, chair 1 gets m_Cards[9].
    // A missing seat still uses up its sprite, so the later chairs keep theirs.
    for (int32_t r = 0; r < 14; ++r) {
        for (int32_t c = 0; c < 4; ++c) {
            CCardSprite* card = next < kCardCount ? m_Cards[next++] : nullptr;
            CSeatPanel* seat = m_Seats[c];
            GraphicItem* item = card ? card->GetPicture() : nullptr;
            if (!card || !seat || !item) continue;
            card->m_State = kCardInHand;
            card->m_OwnerChair = c;
            // Real ids go to the own chair alone, in the order of the stored hand. ownNext moves
            // on only when the chair matches, and once the ids run out the own cards are unknown
            // too.
            card->SetCardId(c == own && ownNext < ownCount ? ownIds[ownNext++] : kUnknownCard);
            // Place 15 lies outside the hand places 0 to 13 used by the passes and serves as the
            // common starting point of the seat's cards.
            const SeatPoint staging = seat->GetDealPosition(15), place = seat->GetDealPosition(r);
            // Each card's steps one after another; the cards of the deal side by side.
            BeginEvent();
            // The start delay grows along diagonals: pass 2, chair 1 waits 150, pass 1, chair 3
            // and pass 4, chair 0 both wait 200, and the last card waits 800.
            ApplyWait((r + c) * 50, 0, nullptr, 0, 0);
            NextEvent();
            // The card is faded to 0.0 before it travels to the staging point and back to 1.0 once
            // there, so what shows is the short move into the hand.
            ApplyFade(item, -1.0, 0.0, 0, 0, 0, nullptr, 0, 0);
            NextEvent();
            ApplyMove(item, 0, staging.x, staging.y, 1000, 0, 0, nullptr, 0);
            // No NextEvent separates this from the move above, so the card turns to the seat's
            // angle during that trip.
            ApplyRotate(item, seat->m_Angle - item->placement.angle, 0.0, seat->m_Angle, 0, 0, 0, nullptr, 0);
            NextEvent();
            ApplyFade(item, 0.08, 1.0, 0, 0, 0, nullptr, 0, 0);
            NextEvent();
            // The message carries the sprite itself, so the arrival handler knows which card
            // reached the chair.
            ApplyMove(item, 0, place.x, place.y, 80, 0, kEvDealtToChair0 + c, card, 0);
            EndEvent();
        }
    }
    NextEvent();
    // Follows all the cards' steps. Its id is kept so that CancelRoundSteps can stop it; the card
    // moves are stopped through their picture items instead.
    m_RoundSteps.push_back(ApplyWait(200, kEvDealDone, nullptr, 0, 0));
    EndEvent();
    RunEvent(outer);
}

void CCardGameScene::TurnUpBankerCard()
{
    const int32_t banker = Tile(this).m_CurrentChair;
    const int32_t own = OwnChair(this);
    // A looker gets false even when watching the banker's chair, so the card stays face down for
    // him.
    const bool ownBanker = banker == own && !m_IsLooker;
    CCardSprite* card = TakeFreeCard();
    CSeatPanel* seat = IsChair(banker) ? m_Seats[banker] : nullptr;
    if (!ownBanker) {
        if (CSeatPanel* mine = m_Seats[own]) {
            mine->ArrangeHand();
            mine->Layout(0);
        }
    }
    if (!card || !seat) {
        // Nothing to turn up: the decision starts all the same.
        PostEngineMessage(kEvTurnUpDone, nullptr, 0, 0);
        return;
    }
    card->m_State = kCardInHand;
    card->m_FaceUp = 0;
    card->SetCardId(Store(this).m_Start.m_DealCard);
    card->Redraw();
    const int32_t event = BeginEvent();
    if (ownBanker && card->GetPicture()) {
        // The face frame is looked up from m_CardId, so SetCardId has to come first.
        ApplyFlip(card->GetPicture(), 0, card->GetFaceFrame(card->m_CardId), 4, 0, nullptr, 0);
        // Set while the flip is only scheduled: the flag states the face the card will have when
        // it glides to the seat.
        card->m_FaceUp = 1;
        NextEvent();
    }
    ApplyWait(200, 0, nullptr, 0, 0);
    NextEvent();
    seat->TakeCard(card, ownBanker ? kMoveGlideFaceUp : kMoveGlideFaceDown, 30, 0);
    NextEvent();
    // The decision waits for the glide and a further 200, and a rebuild can still cancel it
    // through this id.
    m_RoundSteps.push_back(ApplyWait(200, kEvTurnUpDone, nullptr, 0, 0));
    EndEvent();
    RunEvent(event);
}

void CCardGameScene::StartDecision()
{
    // Started here as well as in StartCountdown, because the branches for a dealt hu below return
    // before that call.
    if (m_App) m_App->SetTableTimer(kCountdownTimer, 1000);
    // The deal as the table shows it (a round started over its last deal once dealt it twice).
    int32_t dealt[4] = {};
    for (int32_t chair = 0; chair < 4; ++chair) dealt[chair] = m_Seats[chair] ? m_Seats[chair]->CountHandCards() : 0;
    WriteGameLog("发牌完毕:各家手牌%d,%d,%d,%d张", dealt[0], dealt[1], dealt[2], dealt[3]);
    const GameStartBlock& start = Store(this).m_Start;
    // A dealt hand that wins as it stands: the hu is declared at once, once a round (the same
    // round started again waits for the answer to the declaration made).
    for (int32_t chair = 0; chair < 4; ++chair) {
        const int32_t flags = start.m_DealFlags[chair];
        // Chairs are searched from 0 up and the first marked one ends the method, so no ordinary
        // decision starts in that round.
        if (!(flags & kNaturalHuMark)) continue;
        const int32_t round = start.m_Status.m_Tile.m_GamesCounter;
        // If round 5 has been declared and round 5 is started again, the numbers match and no
        // second request goes out.
        if (m_HuDeclaredRound == round) {
            WriteGameLog("第%d局的胡已经声明", round);
            return;
        }
        m_HuDeclaredRound = round;
        std::string error;
        if (m_App) m_App->RequestHu(error, chair, -1, flags);
        return;
    }
    const int32_t banker = Tile(this).m_CurrentChair;
    const int32_t own = OwnChair(this);
    // Shared with RestoreTable for a round whose first decision is still open, so a time-out is
    // handled alike in both cases.
    m_WaitState = kWaitRestoredTurn;
    StartCountdown(DecisionSeconds(this));
    PointClockAt(banker);
    // The question appears after a short wait; the id is kept so that a rebuild in between removes
    // it.
    if (banker == own && !m_IsLooker) m_RoundSteps.push_back(ApplyWait(200, kEvDiscardChoiceShow, nullptr, 0, 0));
    if (m_IsLooker) return;
    CSeatPanel* mine = m_Seats[own];
    int32_t ids[kMaxHandIds];
    const int32_t n = mine ? mine->GetHandCards(ids) : 0;
    // A missing seat is tested first, so neither the ids array nor the seat is read without one.
    if (!mine || !FourHeavyFaces(ids, n) || !mine->HasPairOfThree(0) || !m_ReportFrame) return;
    for (AdvancedButton* b : m_ReportButtons) {
        if (b) b->Enable(1);
    }
    GraphicItem* frame = m_ReportFrame->GetFrameItem();
    GraphicItem* plate = mine->BoundItem();
    if (frame && plate) {
        // With an anchor x of 400 and a frame 200 wide, x is 400 + 163 + 20 = 583. A frame 99 high
        // is placed 50 + 301 = 351 above the top of the seat's plate.
        frame->MoveTo(mine->GetAnchor().x + (frame->GetWidth() + 126) / 2 + 20,
                      plate->GetTop() - (frame->GetHeight() + 1) / 2 - 301);
        m_ReportFrame->LayoutPieces();
        ShowItem(frame, 1);
        frame->Refresh();
    }
}

// ---- the rebuild from the store -----------------------------------------------------------------

void CCardGameScene::RestoreTable(int32_t reconnect)
{
    GameDataBlocks& store = Store(this);
    const GameStartBlock& start = store.m_Start;
    const BigCardMeldBlock& melds = start.m_MeldBlock;
    const TileStatusRecord& tile = start.m_Status.m_Tile;
    const int32_t own = OwnChair(this);
    const bool player = !m_IsLooker;
    // The table as it is: whatever was shown, a round's start under way and a decision pending,
    // give way.
    CancelRoundSteps(1);
    // Must precede the new state: it clears whatever decision was pending before the store's flags
    // choose another.
    m_WaitState = kWaitNothing;
    ResetRound();
    m_DiscardSent = 0;
    for (int32_t c = 0; c < 4; ++c) m_BigMeldCount[c] = Clamp(start.m_BigMelds[c], 5);
    m_HoldAfterSettlement = start.m_LeaveFree;
    m_Banker = tile.m_CurrentChair;

    int32_t ownIds[kBigHandIds];
    int32_t ownCount = 0;
    for (int32_t i = 0; i < kBigHandIds && IsCard(start.m_Hand[i]); ++i) ownIds[ownCount++] = start.m_Hand[i];
    // Insertion sort by SortKey; the strict comparison leaves equal cards in their stored order.
    for (int32_t i = 1; i < ownCount; ++i) {
        for (int32_t j = i; j > 0 && SortKey(ownIds[j]) < SortKey(ownIds[j - 1]); --j)
            std::swap(ownIds[j], ownIds[j - 1]);
    }
    const int32_t inPlayChair = melds.m_InPlayChair;
    // Becomes -1 unless both chair and card are valid. The discards below pass IsCard first, so
    // none of them can then be mistaken for the card in play.
    const int32_t inPlayCard = IsChair(inPlayChair) && IsCard(melds.m_InPlayCard) ? melds.m_InPlayCard : -1;

    for (int32_t c = 0; c < 4; ++c) {
        CSeatPanel* seat = m_Seats[c];
        if (!seat) continue;
        const bool mine = c == own && player;
        // The hand.
        const int32_t handCount = mine ? ownCount : Clamp(start.m_HandCounts[c], kBigHandIds);
        for (int32_t i = 0; i < handCount; ++i) {
            CCardSprite* card = TakeFreeCard();
            if (!card) break;
            card->SetCardId(mine ? ownIds[i] : kUnknownCard);
            card->m_FaceUp = mine ? 1 : 0;
            card->SetPlayable(mine ? 1 : 0);
            seat->AddCard(card, kCardInHand, 0, 0);
        }
        // The discards (the card in play comes last, at its place).
        const int32_t shown = Clamp(melds.m_ShownCounts[c], kBigHandIds);
        for (int32_t i = 0; i < shown; ++i) {
            const int32_t id = melds.m_Shown[c][i];
            if (!IsCard(id) || (c == inPlayChair && id == inPlayCard)) continue;
            CCardSprite* card = TakeFreeCard();
            if (!card) break;
            card->SetCardId(id);
            card->m_FaceUp = 1;
            seat->AddCard(card, kCardDiscarded, 0, 0);
        }
        // The melds: a 扫 or 坎 shows only its third card, a 提 or 龙 its fourth, and only to
        // their owner.
        const int32_t meldCount = Clamp(melds.m_MeldCounts[c], kBigShownMelds);
        for (int32_t j = 0; j < meldCount; ++j) {
            const MeldRecord& m = melds.m_Melds[c][j];
            for (int32_t k = 0; k < 4; ++k) {
                if (!IsCard(m.m_Cards[k])) continue;
                CCardSprite* card = TakeFreeCard();
                if (!card) break;
                card->SetCardId(m.m_Cards[k]);
                int32_t faceUp = 1;
                if (m.m_Type == kMeldTypeSao || m.m_Type == kMeldTypeKan) faceUp = mine && k == 2;
                if (m.m_Type == kMeldTypeTi || m.m_Type == kMeldTypeLong) faceUp = mine && k == 3;
                card->m_FaceUp = faceUp;
                // Marks the card at position m_Count: 3 marks the third and 4 the fourth, while 5
                // marks both the third and the fourth.
                card->m_Marked = m.m_Count == k + 1 || (m.m_Count == 5 && (k == 2 || k == 3));
                seat->AddCard(card, kCardInMeld, j, k);
            }
        }
        seat->AddScore(start.m_MeldPoints[c]);
        // The card in play.
        if (c == inPlayChair && inPlayCard >= 0) {
            if (CCardSprite* card = TakeFreeCard()) {
                card->SetCardId(inPlayCard);
                card->m_FaceUp = 1;
                seat->AddCard(card, kCardInPlay, 0, 0);
                card->Redraw();
                if (m_LastDiscardGlow) {
                    const SeatPoint p = seat->GetInPlayPosition();
                    m_LastDiscardGlow->MoveTo(p.x, p.y);
                    m_LastDiscardGlow->SetAngle(seat->m_ViewSeat == 1 || seat->m_ViewSeat == 3 ? 90.0 : 0.0);
                    // One level below the card's picture, so the glow shows around the card and
                    // not over it.
                    if (GraphicItem* item = card->GetPicture()) m_LastDiscardGlow->SetZ(item->GetZ() - 1);
                    ShowItem(m_LastDiscardGlow, 1);
                    m_LastDiscardGlow->Refresh();
                }
            }
        }
        seat->Layout(0);
    }

    // The chat is cleared before ShowRoundHeading writes to it, otherwise the heading of the
    // restored round would be lost. Auto-play is toggled only when on, so a reconnect leaves it
    // off.
    if (reconnect) {
        if (m_App) m_App->ClearChat();
        if (IsAutoPlayOn()) ToggleAutoPlay();
    }
    ShowRoundHeading();
    StartCountdown(DecisionSeconds(this));

    const int32_t flags = tile.m_State;
    const int32_t current = tile.m_ActiveChair;
    // Comes after ShowRoundHeading, which overwrote the wait state. When both flags are set the
    // discard wins; an opened round with neither keeps kWaitHeading.
    if (flags & kGameFlagOpened) {
        if (flags & kGameFlagDiscard) {
            PointClockAt(current);
            m_WaitState = kWaitDiscard;
        } else if (flags & kGameFlagClaims) {
            PointClockAt(GetChairBefore(current));
            m_WaitState = kWaitClaims;
        }
    } else {
        PointClockAt(current);
        m_WaitState = kWaitRestoredTurn;
        if (current == own && player) m_RoundSteps.push_back(ApplyWait(200, kEvDiscardChoiceShow, nullptr, 0, 0));
    }

    if (player) {
        // The clamp keeps the index within the four chairs' masks.
        const int32_t mask = melds.m_ClaimMasks[Clamp(own, 3)];
        if (mask & kBigOptChi) EnableClaimButton(1, 1);
        if (mask & kBigOptPeng) EnableClaimButton(2, 1);
        if (mask & kBigOptHu) EnableClaimButton(3, 1);
        // The pass button needs a claim to refuse: chi, peng or hu must be on offer too, so a mask
        // with pao alone does not enable it.
        if ((mask & kBigOptAny) && (mask & (kBigOptChi | kBigOptPeng | kBigOptHu))) EnableClaimButton(0, 1);
        if (mask & kBigOptPao) {
            // With a hu also on offer the pao is held back: OnDecisionTimeout sends it if the
            // clock runs out in kWaitPaoAnswered. Setting m_ClaimAnswered keeps
            // CheckAutoPlayAction from acting meanwhile.
            if (mask & kBigOptHu) {
                m_WaitState = kWaitPaoAnswered;
                m_ClaimAnswered = 1;
                if (m_Clock) m_Clock->SetValue(ReportSeconds(this));
            } else {
                HideClaimControls();
                // Without a hu there is nothing to choose, so the pao follows by itself after
                // 2000, unless the round is cancelled first.
                m_RoundSteps.push_back(ApplyWait(2000, kEvPao, nullptr, 0, 0));
            }
        }
    }
    OnLayout();
    if (CSeatPanel* mine = m_Seats[own]) {
        if (m_IsLooker) {
            mine->CountHandCards();
            mine->RebuildColumns();
        } else {
            mine->ArrangeHand();
            // Valid indices run from 1 to 20, as in FourHeavyFaces; 0 dims nothing.
            if ((flags & kGameFlagDiscard) && current == own && start.m_Word1600 > 0 && start.m_Word1600 <= 20)
                mine->DimCardsOfIndex(start.m_Word1600);
        }
        mine->Layout(0);
    }
}

// ---- time-outs and auto-play --------------------------------------------------------------------

void CCardGameScene::OnDecisionTimeout()
{
    if (m_IsLooker) return;
    HideClaimControls();
    const int32_t own = OwnChair(this);
    const int32_t current = Tile(this).m_ActiveChair;
    switch (m_WaitState) {
    case kWaitRestoredTurn:
        // Visibility of the frame tells whether this client was asked at all; when another player
        // decides, the time-out sends nothing.
        if (m_DiscardChoiceFrame && m_DiscardChoiceFrame->GetFrameItem() &&
            m_DiscardChoiceFrame->GetFrameItem()->visible)
            SendDiscardChoice();
        break;
    case kWaitNoDiscard: SendDiscardChoice(); break;
    case kWaitDiscard:
        if (current == own && m_Seats[own]) m_Seats[own]->AutoPickDiscard();
        break;
    case kWaitClaims:
        // Of all the clients, the one seated after the active chair passes, so the table gets a
        // single turn pass.
        if (GetChairAfter(current) == own) SendTurnPass();
        break;
    case kWaitChiAnswered:
        // A chi goes out if it was already chosen before the clock ran out; the ids are copied to
        // a local array, which is what SendChi receives.
        if (m_ClaimAnswered && m_ChiChooser) {
            int32_t choice[kChiChoiceIds];
            std::memcpy(choice, m_ChiChooser->GetChoice(), sizeof choice);
            SendChi(choice);
        }
        break;
    case kWaitPengAnswered:
        if (m_ClaimAnswered) SendPeng();
        break;
    case kWaitPaoAnswered: SendPao(); break;
    default: break;
    }
}

void CCardGameScene::SendTurnPass()
{
    std::string error;
    if (m_App) m_App->RequestTurnPass(error);
}

// Unlike SendTurnPass, this names the chair it acts for: the one after the active chair, whoever
// sits there.
void CCardGameScene::RequestTurnPassFor()
{
    std::string error;
    if (m_App) m_App->PostTurnPassFor(error, GetChairAfter(Tile(this).m_ActiveChair));
}

void CCardGameScene::RequestDiscardFor()
{
    const int32_t current = Tile(this).m_ActiveChair;
    // Without a valid active chair there is nobody to discard for, and no request is posted.
    if (!IsChair(current)) return;
    std::string error;
    if (m_App) m_App->PostDiscardFor(error, current);
}

void CCardGameScene::CheckAutoPlayAction()
{
    // A claim already answered stops auto-play from answering a second time.
    if (m_IsLooker || m_ClaimAnswered || !m_Clock) return;
    // The first four seconds of a decision are the user's own even in auto-play.
    if (m_Clock->GetValue() >= DecisionSeconds(this) - 3) return;
    const int32_t own = OwnChair(this);
    if (m_WaitState == kWaitDiscard && Tile(this).m_ActiveChair != own) return;
    // While claims are open, auto-play acts only if the claim frame is visible, that is, if this
    // client has something to answer.
    if (m_WaitState == kWaitClaims &&
        !(m_ClaimFrame && m_ClaimFrame->GetFrameItem() && m_ClaimFrame->GetFrameItem()->visible))
        return;
    AutoPlayAction();
}

void CCardGameScene::AutoPlayAction()
{
    const int32_t own = OwnChair(this);
    // Passing comes before discarding: an offered claim is refused first, and a card is picked
    // only when the pass button is not usable. If neither applies, nothing is done.
    if (m_ClaimButtons[0] && m_ClaimButtons[0]->IsClickable() && m_ClaimButtons[0]->IsVisible()) {
        OnPassButton();
    } else if (m_WaitState == kWaitDiscard && Tile(this).m_ActiveChair == own && m_Seats[own]) {
        m_Seats[own]->AutoPickDiscard();
    }
}
