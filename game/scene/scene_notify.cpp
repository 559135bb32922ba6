// The server's game notifications as the scene handles them: every record read and checked first
// (game/gamenotices.h), then the round's start and end, cards turned up from the pile, discards,
// claims (吃, 碰, 跑, 提, 扫), a hand revealed, ready marks, the scene signals the players
// exchange through the server, and the points each meld moves between the seats.
#include <cstring>
#include <string>

#include "engine/controls/advanced_button.h"
#include "engine/controls/button_frame.h"
#include "engine/controls/digit_display.h"
#include "engine/controls/image_button.h"
#include "engine/core/engine_core.h"
#include "engine/render/item_kinds.h"
#include "engine/util/gamelog.h"
#include "game/gamenotices.h"
#include "game/scenesignal.h"
#include "game/scene/cardgamescene.h"
#include "game/scene/scene_round_internal.h"
#include "game/scene/sceneapp.h"
#include "game/scene/sceneevents.h"
#include "game/scene/seatpanel.h"

using namespace sceneround;

namespace {

constexpr uint32_t kPlateGreen = 0x42B266;

void* AsData(int32_t value)
{
    // Widened through intptr_t so that the number survives the trip through the message's pointer.
    // The handler reads it back with FromData and must return 0, since there is no memory behind
    // it.
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

// The card of a seat in a state with that id exactly; null when the seat holds none.
CCardSprite* ExactCard(CSeatPanel* seat, int32_t id, int32_t state)
{
    // FindCard may answer with a card whose id differs when the seat does not know its cards, so
    // the id is compared again before the card counts as an exact match.
    CCardSprite* card = seat ? seat->FindCard(id, state) : nullptr;
    return card && card->m_CardId == id ? card : nullptr;
}

// A card of the seat's hand taken into a meld: its id, face up (the seat may not have known it).
CCardSprite* HandCardToMeld(CSeatPanel* seat, int32_t id)
{
    // The state changes right after the lookup, so a second call for the same seat cannot return
    // this sprite again. Null is passed on, and the callers hand it to AddMeld as an empty place.
    CCardSprite* card = seat->FindCard(id, kCardInHand);
    if (!card) return nullptr;
    card->SetCardId(id);
    card->m_State = kCardInMeld;
    card->m_FaceUp = 1;
    card->Redraw();
    return card;
}

// The card in play claimed by the chair: marked, in its meld.
void ClaimCardInPlay(CCardSprite* card, CSeatPanel* seat)
{
    // Once the state is kCardInMeld, FindCardInPlay no longer finds the card, so it cannot be
    // claimed twice. Owner and view seat move to the claimer, who may not be the chair that played
    // it.
    card->m_Marked = 1;
    card->m_State = kCardInMeld;
    card->m_OwnerChair = seat->m_Chair;
    card->m_ViewSeat = seat->m_ViewSeat;
    card->Redraw();
}

// The data of a scene signal: ints at +38, as many as both its length word and the record hold.
struct SignalData {
    // A place past the count reads as -1, the same value a sender uses for no card, so a short
    // record is handled like one with empty fields.
    int32_t words[kSignalMaxData / 4];
    int32_t count;
    int32_t At(int32_t i) const { return i >= 0 && i < count ? words[i] : -1; }
};

}  // namespace

// ---- the sink's hand-over -----------------------------------------------------------------------

bool CCardGameScene::OnGameNotice(int32_t code, const uint8_t* data, int32_t length)
{
    const GameNotifyRow* row = FindGameNotifyRow(code);
    if (!row) return false;
    // Null data is treated as length 0, so it gets past the next check just for notices that need
    // no bytes.
    if (!data || length < 0) length = 0;
    if (length < row->minimum) {
        WriteGameLog("通知%d长度不足:%d字节", code, length);
        return false;
    }
    const RecordReader r(data, static_cast<size_t>(length));
    // Notices without a record to check leave this at Ok and are reported as handled. The others
    // store their reader's verdict here, and the single test after the switch logs a refusal.
    NoticeCheck check = NoticeCheck::Ok;
    switch (row->handler) {
    case GameNotifyHandler::PlayerReady: {
        ReadyNotice n;
        if ((check = ReadReadyNotice(r, &n)) == NoticeCheck::Ok) OnPlayerReady(n.chair);
        break;
    }
    case GameNotifyHandler::RoundStart:
        // The store took the record (the sink checked it first); its leave-free flag is the scene's.
        if ((check = CheckRoundStart(r)) != NoticeCheck::Ok) break;
        // The flag falls back to 1 when it cannot be read. It is stored before OnRoundStarted, and
        // OnRoundEnded later replaces it with the value from the end record.
        m_HoldAfterSettlement = r.IntOr(offsetof(RoundStartRecord, m_LeaveFree), 1);
        OnRoundStarted();
        break;
    case GameNotifyHandler::RoundEnd:
        if ((check = CheckRoundEnd(r)) == NoticeCheck::Ok)
            OnRoundEnded(r.IntOr(offsetof(GameStateBlock, m_LeaveFree), 1));
        break;
    case GameNotifyHandler::Rebuild: ShowWaitingAnimation(); break;
    case GameNotifyHandler::Discard: {
        DiscardNotice n;
        if ((check = ReadDiscardNotice(r, &n)) == NoticeCheck::Ok) OnDiscardNotice(n);
        break;
    }
    case GameNotifyHandler::HandCards: {
        HandCardsNotice n;
        if ((check = ReadHandNotice(r, &n)) == NoticeCheck::Ok) OnHandCardsNotice(n);
        break;
    }
    case GameNotifyHandler::CardTurnedUp: {
        CardTurnedUpNotice n;
        if ((check = ReadTurnUpNotice(r, &n)) == NoticeCheck::Ok) OnCardTurnedUp(n);
        break;
    }
    case GameNotifyHandler::PassedOver: OnPassNotice(); break;
    case GameNotifyHandler::Peng:
    case GameNotifyHandler::Chi:
    // The three claims share one record layout. The reader also gets the code, and for 跑 the code
    // is passed on, since OnPaoNotice lays the meld for one code and not for others.
    case GameNotifyHandler::Pao: {
        BigCardRequest n;
        if ((check = ReadClaimNotice(code, r, &n)) != NoticeCheck::Ok) break;
        if (row->handler == GameNotifyHandler::Peng) OnPengNotice(n);
        else if (row->handler == GameNotifyHandler::Chi) OnChiNotice(n);
        else OnPaoNotice(code, n);
        break;
    }
    case GameNotifyHandler::SceneSignal: {
        SceneSignal signal;
        const SignalCheck refused = ReadSceneSignal(data, static_cast<size_t>(length), signal);
        if (refused != SignalCheck::Ok) {
            // The refusal is logged here because a signal has its own kind of check result, which
            // the common test at the end cannot take.
            WriteGameLog("信号%d被拒绝:%s", signal.subCode, SignalCheckText(refused));
            return false;
        }
        OnSceneSignal(signal);
        break;
    }
    default: return false;
    }
    if (check != NoticeCheck::Ok) {
        WriteGameLog("通知%d被拒绝:%s", code, NoticeCheckText(check));
        return false;
    }
    return true;
}

// ---- ready, start, end --------------------------------------------------------------------------

void CCardGameScene::OnPlayerReady(int32_t chair)
{
    CSeatPanel* seat = IsChair(chair) ? m_Seats[chair] : nullptr;
    if (!seat) return;
    seat->SetOfflineMark(0);
    // The ready state is recorded before the next check. While the settlement box is open, the
    // plate and the ready mark are left untouched.
    m_ReadyShown[chair] = 1;
    if (m_SettlementBox && m_SettlementBox->visible) return;
    seat->m_NameColour = kPlateGreen;
    seat->RedrawNamePlate();
    seat->ShowReadyMark();
}

void CCardGameScene::OnRoundStarted()
{
    // The round under way gives way whole (a start again, or while the last deal still deals):
    // its steps to come, and the clock that keeps a running game's table from being cleared.
    CancelRoundSteps(1);
    if (m_App) m_App->StopTableClock();
    for (int32_t& r : m_ReadyShown) r = 0;
    for (CSeatPanel* seat : m_Seats) {
        if (seat) seat->SetOfflineMark(0);
    }
    m_WaitState = kWaitNothing;
    ResetTable();
    if (m_IsLooker && m_DrawPicture && m_DrawPicture->visible) ShowItem(m_DrawPicture, 0);
    // The store already holds the new round when this runs, and its current chair at the start is
    // the banker. The field keeps that chair for the scene.
    m_Banker = Tile(this).m_CurrentChair;
    if (m_StartButton) m_StartButton->Hide();
    ShowRoundHeading();
    // The deal starts as a timed step. Its id goes into m_RoundSteps so that CancelRoundSteps can
    // withdraw it if the round ends or restarts first.
    m_RoundSteps.push_back(ApplyWait(10, kEvDeal, nullptr, 0, 0));
    if (m_App) m_App->StartTableClock();
}

void CCardGameScene::OnRoundEnded(int32_t leaveFree)
{
    // What the start or a decision still had to do has no round left (the dealt cards land all
    // the same).
    CancelRoundSteps(0);
    m_HuDeclaredRound = -1;
    if (m_App) m_App->StopTableClock();
    m_HoldAfterSettlement = leaveFree;
    // Auto-play is undone by hand rather than through ToggleAutoPlay, which would also write to
    // the chat and send a signal. The two mouse messages must be cleared here, or later clicks
    // would keep raising the auto-play event.
    if (IsAutoPlayOn()) {
        if (m_AutoPlayCycleId) GetCore()->SuspendApply(m_AutoPlayCycleId, 0);
        ShowItem(m_AutoPlayBanner, 0);
        SetMouseEventMessage(kEventLeftUp, 0, 0);
        SetMouseEventMessage(kEventRightDown, 0, 0);
    }
    for (CSeatPanel* seat : m_Seats) {
        if (seat) seat->SetAutoPlayMark(0);
    }
    HideClaimControls();
    if (m_ReportFrame && m_ReportFrame->GetFrameItem()) ShowItem(m_ReportFrame->GetFrameItem(), 0);
    m_WaitState = kWaitSettled;
    // A discard flagged in the finished round must not block the first one of the next.
    m_DiscardSent = 0;
    if (m_Clock) {
        m_Clock->ClearReady();
        m_Clock->Hide();
    }
    if (m_RemainingPanel) ShowItem(m_RemainingPanel, 0);
    if (m_RemainingDigits) m_RemainingDigits->Hide();
    if (m_IsLooker && m_ViewCardsButton) m_ViewCardsButton->Hide();
    for (int32_t& r : m_ReadyShown) r = 0;

    const GameStateBlock& state = Store(this).m_State;
    const int32_t round = Tile(this).m_GamesCounter;
    // The end mode is a set of flags, so the drawn bit is tested by itself. A drawn round has no
    // winners, and the method ends here.
    if (state.m_Settlement.m_Cards.m_Table.m_EndMode & kGameEndDrawn) {
        Chat("【第%d局】臭庄。<>\r\n\r\n", round);
        ShowDrawRound();
        return;
    }
    std::string winners;
    // More than one chair can win: with m_Won holding 0, 3, 0 and 1, the names of chairs 1 and 3
    // are joined by a comma.
    for (int32_t c = 0; c < 4; ++c) {
        if (state.m_Settlement.m_Won[c] <= 0) continue;
        if (!winners.empty()) winners += ",";
        winners += ChairName(c);
    }
    Chat("【第%d局】胡：<c=255>%s <>\r\n\r\n", round, winners.c_str());
    ShowHuEffect();
}

// ---- the options a record offers this client ----------------------------------------------------

namespace {

void OfferOptions(CCardGameScene* scene, int32_t flags)
{
    if (scene->m_IsLooker) return;
    if (flags & kBigOptChi) scene->EnableClaimButton(1, 1);
    if (flags & kBigOptPeng) scene->EnableClaimButton(2, 1);
    if (flags & kBigOptHu) scene->EnableClaimButton(3, 1);
    // 过 makes sense next to something to decline, so it is offered together with 吃, 碰 or 胡. A 跑
    // alone goes out by itself and gets no pass button.
    if ((flags & kBigOptAny) && (flags & (kBigOptChi | kBigOptPeng | kBigOptHu))) scene->EnableClaimButton(0, 1);
    if (flags & kBigOptPao) {
        // A 跑 is sent without asking. If 胡 is on offer too, the buttons stay and the user has the
        // 2000 of the step below to declare it; otherwise there is nothing to choose and they are
        // hidden.
        if (!(flags & kBigOptHu)) scene->HideClaimControls();
        // A step of the round: a hu that ends the round first takes it away.
        scene->m_RoundSteps.push_back(scene->ApplyWait(2000, kEvPao, nullptr, 0, 0));
    }
}

// Four big melds and a pair among the last three cards: the 报 question for a player.
void OfferReport(CCardGameScene* scene)
{
    CSeatPanel* mine = scene->m_Seats[OwnChair(scene)];
    // The callers check the count of four big melds, and the pair is checked here. Lookers get no
    // question. AnswerReport or the next discard closes the frame.
    if (scene->m_IsLooker || !mine || !mine->HasPairOfThree(1) || !scene->m_ReportFrame) return;
    for (AdvancedButton* b : scene->m_ReportButtons) {
        if (b) b->Enable(1);
    }
    if (scene->m_ReportFrame->GetFrameItem()) scene->ShowItem(scene->m_ReportFrame->GetFrameItem(), 1);
}

void SetClock(DigitDisplay* clock, int32_t seconds)
{
    if (!clock) return;
    // The value is capped at 99. The clock is not made visible here: a hidden clock takes the new
    // value and stays hidden.
    clock->SetValue(Clamp(seconds, 99));
    clock->Layout();
}

}  // namespace

// ---- cards turned up and played -----------------------------------------------------------------

void CCardGameScene::OnCardTurnedUp(const CardTurnedUpNotice& n)
{
    const int32_t c = n.m_Chair, id = n.m_Card, k = n.m_Kind;
    const int32_t* m = n.m_Joins;
    const int32_t own = OwnChair(this);
    // The chair indexes the seats without a check, so the reader must have refused a number
    // outside 0 to 3. m[0] below 0 means the card joins nothing; otherwise k tells a 提 (0 or more)
    // from a 扫.
    CSeatPanel* seat = m_Seats[c];
    m_ClaimPending = 0;
    HideClaimControls();
    m_ClaimAnswered = 0;
    // Earlier cards in play go to the discards first. If one stayed in play, FindCardInPlay could
    // return it and claims would name the wrong card.
    for (CSeatPanel* s : m_Seats) {
        if (s) s->DiscardCardsInPlay();
    }
    // The card is spoken when it lies open; one that joins a meld is not announced by name here.
    if (m[0] < 0 && seat) seat->SayCard(id);
    // The event queues the animation, while states, melds and points change immediately as it is
    // built. It is ended and run even if no sprite was free, and the clock, options and wait state
    // below are updated in either case.
    const int32_t event = BeginEvent();
    CCardSprite* card = seat ? TakeFreeCard() : nullptr;
    if (card && card->GetPicture()) {
        const SeatPoint p = seat->GetInPlayPosition();
        const bool turned = seat->m_ViewSeat == 3 || seat->m_ViewSeat == 1;
        if (m_LastDiscardGlow) {
            m_LastDiscardGlow->MoveTo(p.x, p.y);
            // The glow is moved to the target and hidden, then shown by the step that follows the
            // glide, so it does not light up an empty place.
            ShowItem(m_LastDiscardGlow, 0);
            m_LastDiscardGlow->SetAngle(turned ? 90.0 : 0.0);
        }
        if (turned) card->GetPicture()->SetAngle(90.0);
        card->SetCardId(id);
        // An open card is face up for everyone. One that goes into a 提 or 扫 stays covered, except
        // for the player who owns it.
        card->m_FaceUp = (c == own && !m_IsLooker) || m[0] < 0;
        // Adopted in play where it lies (the pile); it glides to its place.
        const int32_t fromX = card->GetPicture()->GetX(), fromY = card->GetPicture()->GetY();
        seat->AddCard(card, kCardInPlay, 0, 0);
        card->GetPicture()->MoveTo(fromX, fromY);
        card->GetPicture()->SetZ(10000);
        card->Redraw();
        NextEvent();
        ApplyMove(card->GetPicture(), 0, p.x, p.y, 50, 0, 0, nullptr, 0);
        NextEvent();
        if (m_LastDiscardGlow) {
            ImageFrame glow{};
            GetImageFrameByName(&glow, "光晕2", 0);
            if (glow.imageId) m_LastDiscardGlow->SetImageFrame(glow, kNoColour);
            m_LastDiscardGlow->SetZ(card->GetPicture()->GetZ() - 1);
            ApplyShow(m_LastDiscardGlow, 1, 0, 0, 0, nullptr, 0);
        }
        if (m[0] >= 0 && k >= 0) {
            // 提: the card joins a 坎 shown on the chair's melds.
            NextEvent();
            ApplyWait(500, 0, nullptr, 0, 0);
            NextEvent();
            card->m_State = kCardInMeld;
            CCardSprite* three[3] = {};
            for (int32_t i = 0; i < 3; ++i) {
                three[i] = seat->FindCard(m[i], kCardInMeld);
                if (!three[i] || three[i] == card) continue;
                three[i]->SetCardId(m[i]);
                // The 坎 is turned face down and loses its old mark; the fourth card carries the
                // mark instead.
                three[i]->m_FaceUp = 0;
                three[i]->m_Marked = 0;
                three[i]->Redraw();
            }
            card->m_Marked = 1;
            // The three cards already have a column, which the meld of four keeps. Without the
            // third card -1 is passed, the value used for a new meld.
            const int32_t column = three[2] ? three[2]->m_Row : -1;
            seat->AddMeld(three[0], three[1], three[2], card, column);
            ApplyMeldPoints(kMeldTypeTi, c, -1);
            ApplyWait(1, kEvSayTiLong, AsData(c), 0, 0);
            if (m_LastDiscardGlow) ShowItem(m_LastDiscardGlow, 0);
            NextEvent();
            ShowActionEffect(c, kMeldTypeTi);
        } else if (m[0] >= 0) {
            // 扫: the card joins a pair of the hand.
            NextEvent();
            ApplyWait(500, 0, nullptr, 0, 0);
            NextEvent();
            card->m_State = kCardInMeld;
            CCardSprite* pair[2] = {};
            for (int32_t i = 0; i < 2; ++i) {
                pair[i] = seat->FindCard(m[i], kCardInHand);
                if (!pair[i]) continue;
                // The first card leaves the hand before the second is looked up, so a seat that
                // does not know its cards cannot return the same sprite for both.
                pair[i]->m_State = kCardInMeld;
                pair[i]->SetCardId(m[i]);
                pair[i]->m_FaceUp = 0;
                pair[i]->Redraw();
            }
            card->m_Marked = 1;
            seat->AddMeld(pair[0], pair[1], card, nullptr, -1);
            ApplyMeldPoints(kMeldTypeSao, c, -1);
            ApplyWait(1, kEvSaySao, AsData(c), 0, 0);
            // The count is read after ApplyMeldPoints has raised it: the fourth big meld on the
            // own chair is what may open the 报 question.
            if (m_BigMeldCount[c] == 4 && c == own) OfferReport(this);
            if (m_LastDiscardGlow) ShowItem(m_LastDiscardGlow, 0);
            NextEvent();
            ShowActionEffect(c, kMeldTypeSao);
        }
    }
    EndEvent();
    RunEvent(event);

    SetClock(m_Clock, DecisionSeconds(this));
    m_WaitState = kWaitClaims;
    PointClockAt(c);
    // The pool's free sprites give the number of cards left. The count is taken after this card
    // left the pool, so it is already included.
    const int32_t free = CountFreeCards();
    if (m_RemainingDigits && m_RemainingPanel) {
        if (GraphicItem* anchor = m_RemainingDigits->GetAnchor()) {
            // One digit is set 13 left of the panel's edge and two digits 23, to keep the number
            // in place: 9 uses 13, 10 uses 23.
            anchor->MoveTo(m_RemainingPanel->GetX() - (free < 10 ? 13 : 23), m_RemainingPanel->GetY());
        }
        m_RemainingDigits->SetValue(free);
        m_RemainingDigits->Show();
        m_RemainingDigits->Layout();
        ShowItem(m_RemainingPanel, 1);
    }
    bool anyDecision = false, anyHu = false, anyFlag = false;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t f = n.m_Options[i];
        anyFlag = anyFlag || f != 0;
        anyHu = anyHu || (f & kBigOptHu);
        // A chair that made a 扫 or 提 and whose turn does not pass must now discard, so the state
        // set to kWaitClaims above is replaced and the discard flag is cleared to let the card
        // out.
        if ((f & (kBigOptSao | kBigOptTi)) && !(f & kBigOptTurnPasses)) {
            m_WaitState = kWaitDiscard;
            m_DiscardSent = 0;
            if (i == own) FlashMainWindow();
        }
        anyDecision = anyDecision || (f & kBigOptTurnPasses);
    }
    if (anyDecision) m_ClaimPending = 1;
    // The full decision time set above is cut to 2 when no chair has an option, or when a claim is
    // pending that includes no 胡, as there is then little to wait for.
    if (!anyFlag || (m_ClaimPending && !anyHu)) SetClock(m_Clock, 2);
    // This comes last because the buttons were hidden at the top and are now enabled anew from the
    // own chair's flags. The clamp keeps the index within the four entries.
    OfferOptions(this, n.m_Options[Clamp(own, 3)]);
}

void CCardGameScene::OnDiscardNotice(const DiscardNotice& n)
{
    const int32_t c = n.m_Chair, id = n.m_Card;
    const int32_t own = OwnChair(this);
    m_ClaimPending = 0;
    if (m_ReportFrame && m_ReportFrame->GetFrameItem() && m_ReportFrame->GetFrameItem()->visible)
        ShowItem(m_ReportFrame->GetFrameItem(), 0);
    HideClaimControls();
    m_ClaimAnswered = 0;
    m_DiscardSent = 0;
    // For the user's own discard the clock already points to the next chair, as DiscardCard left
    // it. If no card is in play, the discard was not made through DiscardCard, and the code goes
    // on to show it like another chair's.
    if (!m_IsLooker && c == own) {
        SetClock(m_Clock, DecisionSeconds(this));
        m_WaitState = kWaitClaims;
        PointClockAt(GetChairAfter(c));
        // The user's own discard is already shown (DiscardCard).
        if (FindCardInPlay()) return;
    }
    CSeatPanel* seat = m_Seats[c];
    if (seat) {
        seat->SayCard(id);
        // A card already in play with this id is preferred, so a repeated notice does not take a
        // second one from the hand. Another chair's hand cards may have no ids, so the card found
        // there is given the id below.
        CCardSprite* card = ExactCard(seat, id, kCardInPlay);
        if (!card) card = seat->FindCard(id, kCardInHand);
        if (card) {
            card->SetCardId(id);
            card->m_FaceUp = 1;
            seat->PresentCard(card);
            card->Redraw();
            if (m_LastDiscardGlow && card->GetPicture()) {
                const bool turned = seat->m_ViewSeat == 3 || seat->m_ViewSeat == 1;
                ImageFrame glow{};
                GetImageFrameByName(&glow, "光晕", 0);
                if (glow.imageId) m_LastDiscardGlow->SetImageFrame(glow, kNoColour);
                m_LastDiscardGlow->MoveTo(card->GetPicture()->GetX(), card->GetPicture()->GetY());
                m_LastDiscardGlow->SetAngle(turned ? 90.0 : 0.0);
                m_LastDiscardGlow->SetZ(card->GetPicture()->GetZ() - 1);
                ShowItem(m_LastDiscardGlow, 1);
                m_LastDiscardGlow->Refresh();
            }
        }
        seat->RebuildColumns();
        seat->Layout(0);
    }
    SetClock(m_Clock, DecisionSeconds(this));
    m_WaitState = kWaitClaims;
    PointClockAt(c);
    for (CSeatPanel* s : m_Seats) {
        if (s) s->RevealMeldTops();
    }
    bool any = false;
    // With no option for anyone the clock is set to 2, since there is no claim to wait for.
    for (int32_t f : n.m_Options) any = any || f != 0;
    if (!any) SetClock(m_Clock, 2);
    OfferOptions(this, n.m_Options[Clamp(own, 3)]);
}

void CCardGameScene::OnPassNotice()
{
    if (m_IsLooker) return;
    GetCore()->GetSoundPlayer()->PlaySound("过.wav");
    // A pass reported by the server takes the same path as a decision that ran out of time; a
    // looker has no decision and has returned above.
    OnDecisionTimeout();
}

// ---- claims -------------------------------------------------------------------------------------

namespace {

// The decision after a claim: a claim decision follows (the clock at 2) or the chair plays.
void TurnTo(CCardGameScene* scene, int32_t chair, int32_t decide)
{
    // Both branches point the clock at the claimer. When the claimer plays, the discard flag must
    // be cleared too, or DiscardCard would refuse the card because of the flag left by an earlier
    // one.
    if (decide) {
        scene->m_WaitState = kWaitClaims;
        scene->PointClockAt(chair);
        SetClock(scene->m_Clock, 2);
    } else {
        scene->m_WaitState = kWaitDiscard;
        scene->m_DiscardSent = 0;
        scene->PointClockAt(chair);
        SetClock(scene->m_Clock, DecisionSeconds(scene));
    }
}

// A claim notice's first steps: the claimer is back online; the card in play, without which
// nothing happens, loses its halo.
CCardSprite* BeginClaim(CCardGameScene* scene, CSeatPanel* seat)
{
    // A null result tells the caller to stop: either the seat is missing or no card is in play.
    // The offline mark is cleared in the second case as well.
    if (!seat) return nullptr;
    seat->SetOfflineMark(0);
    CCardSprite* inPlay = scene->FindCardInPlay();
    if (inPlay && scene->m_LastDiscardGlow) scene->ShowItem(scene->m_LastDiscardGlow, 0);
    return inPlay;
}

}  // namespace

void CCardGameScene::OnPengNotice(const BigCardRequest& n)
{
    const int32_t c = n.m_Header.m_Chair;
    const int32_t own = OwnChair(this);
    CSeatPanel* seat = m_Seats[c];
    CCardSprite* inPlay = BeginClaim(this, seat);
    if (!inPlay) return;
    const int32_t event = BeginEvent();
    NextEvent();
    CCardSprite* first = HandCardToMeld(seat, n.m_Own[0]);
    CCardSprite* second = HandCardToMeld(seat, n.m_Own[1]);
    ClaimCardInPlay(inPlay, seat);
    // The claimed card goes third, after the two from the hand. It carries the mark that
    // OnPaoNotice later reads to recognise an open meld.
    seat->AddMeld(first, second, inPlay, nullptr, -1);
    NextEvent();
    ShowActionEffect(c, kMeldTypePeng);
    ApplyMeldPoints(kMeldTypePeng, c, PengPayer(n));
    // The count is taken after ApplyMeldPoints has included this 碰, so the voice and the 报
    // question go by the new number.
    const int32_t count = m_BigMeldCount[c];
    seat->PlayVoice(count == 3 ? "碰三大.wav" : count == 4 ? "碰四清.wav" : "碰.wav");
    if (c == own && count == 4) OfferReport(this);
    EndEvent();
    RunEvent(event);
    // TurnTo replaces the state SendPeng may have left, kWaitPengAnswered, so the scene no longer
    // waits for an answer already given.
    TurnTo(this, c, PengDecides(n));
    if (!PengDecides(n) && c == own) FlashMainWindow();
    // One chair's claim settles the card for the others too, so buttons or a waiting picture still
    // showing on this client are taken away.
    HideClaimControls();
}

void CCardGameScene::OnChiNotice(const BigCardRequest& n)
{
    const int32_t c = n.m_Header.m_Chair;
    const int32_t own = OwnChair(this);
    CSeatPanel* seat = m_Seats[c];
    CCardSprite* inPlay = BeginClaim(this, seat);
    if (!inPlay) return;
    const int32_t event = BeginEvent();
    // The user's own 吃 was already spoken in OnChiButton when the button was pressed; other chairs
    // and lookers hear it here.
    if (c != own || m_IsLooker) seat->PlayVoice(n.m_Combinations ? "吃一个落一个.wav" : "吃.wav");
    NextEvent();
    // Takes two cards from the hand and puts them before a third that the caller has already moved
    // into a meld. A card that is not found leaves a null place.
    auto lay = [seat](int32_t a, int32_t b, CCardSprite* third) {
        CCardSprite* first = HandCardToMeld(seat, a);
        CCardSprite* second = HandCardToMeld(seat, b);
        seat->AddMeld(first, second, third, nullptr, -1);
    };
    ClaimCardInPlay(inPlay, seat);
    lay(n.m_Own[0], n.m_Own[1], inPlay);
    NextEvent();
    ShowActionEffect(c, kMeldTypeChi);
    // The further combinations (the copies laid out with it, "落"): laid as (+4, +8, +0).
    const int32_t* groups[2] = {ChiSecond(n), ChiThird(n)};
    // At most two further groups follow the first. A group with the ids a, b and c is laid as b,
    // c, a, so the copy of the claimed card ends up last, as in the first meld.
    for (int32_t g = 0; g < n.m_Combinations && g < 2; ++g) {
        NextEvent();
        CCardSprite* copy = HandCardToMeld(seat, groups[g][0]);
        lay(groups[g][1], groups[g][2], copy);
    }
    TurnTo(this, c, ChiDecides(n));
    // When the user must now discard, the kind that may not follow this 吃 is dimmed. It goes
    // through kEvDimIndex inside the event, so it happens after the melds have been laid;
    // DiscardCard clears the dimming.
    if (!ChiDecides(n) && n.m_NoDiscardIndex > 0 && !m_IsLooker && c == own) {
        NextEvent();
        ApplyWait(1, kEvDimIndex, AsData(n.m_NoDiscardIndex), 0, 0);
    }
    EndEvent();
    RunEvent(event);
    HideClaimControls();
}

void CCardGameScene::OnPaoNotice(int32_t code, const BigCardRequest& n)
{
    const int32_t c = n.m_Header.m_Chair;
    const int32_t own = OwnChair(this);
    CSeatPanel* seat = m_Seats[c];
    CCardSprite* inPlay = FindCardInPlay();
    // The card in play must be the one the notice names. Otherwise no meld is laid and no points
    // move.
    if (!seat || !inPlay || inPlay->m_CardId != n.m_Card) return;
    if (m_LastDiscardGlow) ShowItem(m_LastDiscardGlow, 0);
    const int32_t event = BeginEvent();
    seat->PlayVoice("跑.wav");
    // With another code the voice, the picture and the turn still follow, but no cards are moved
    // and no points are paid.
    if (code == kGameNotePao) {
        NextEvent();
        inPlay->SetCardId(n.m_Card);
        inPlay->m_FaceUp = 1;
        ClaimCardInPlay(inPlay, seat);
        // The three cards it joins lie in the chair's melds (a 碰) or in its hand (a 坎); a seat
        // that does not know them gives a card of its melds.
        CCardSprite* three[3] = {};
        bool anyMarked = false, anyDown = false;
        for (int32_t i = 0; i < 3; ++i) {
            // The order matters: an exact match in the melds, then one in the hand, and a
            // substitute from the melds last. The card in play is already in a meld state by now,
            // so the lookup could return it; such a hit is dropped below.
            three[i] = ExactCard(seat, n.m_Own[i], kCardInMeld);
            if (!three[i]) three[i] = ExactCard(seat, n.m_Own[i], kCardInHand);
            if (!three[i]) three[i] = seat->FindCard(n.m_Own[i], kCardInMeld);
            if (!three[i] || three[i] == inPlay) {
                three[i] = nullptr;
                continue;
            }
            // Marks and faces are gathered over the three cards first, because the next loop
            // overwrites both.
            anyMarked = anyMarked || three[i]->m_Marked;
            anyDown = anyDown || !three[i]->m_FaceUp;
            three[i]->SetCardId(n.m_Own[i]);
        }
        for (int32_t i = 0; i < 3; ++i) {
            if (!three[i]) continue;
            three[i]->m_State = kCardInMeld;
            three[i]->m_FaceUp = 1;
            // The third card keeps a mark if the three came from an open 碰, where a card was
            // marked and none lay face down. A 扫 has covered cards, so its meld gets no mark here.
            three[i]->m_Marked = i == 2 && anyMarked && !anyDown;
            three[i]->Redraw();
        }
        const int32_t column = three[2] ? three[2]->m_Row : -1;
        seat->AddMeld(three[0], three[1], three[2], inPlay, column);
        // A named payer gives 12; without one the other three seats give 4 each. The big-meld
        // count does not rise.
        ApplyMeldPoints(kMeldTypePaoOnPeng, c, PaoPayer(n));
    }
    NextEvent();
    ShowActionEffect(c, kMeldTypePaoOnPeng);
    EndEvent();
    RunEvent(event);
    // If the turn passes, the scene waits for claims with the clock at 2. Otherwise the chair that
    // made the 跑 discards with the full time, and the discard flag is cleared for it.
    if (PaoFlags(n) & kBigOptTurnPasses) {
        m_ClaimPending = 1;
        m_WaitState = kWaitClaims;
        PointClockAt(c);
        SetClock(m_Clock, 2);
    } else {
        m_WaitState = kWaitDiscard;
        m_DiscardSent = 0;
        PointClockAt(c);
        SetClock(m_Clock, DecisionSeconds(this));
        if (c == own) FlashMainWindow();
    }
    HideClaimControls();
}

void CCardGameScene::OnHandCardsNotice(const HandCardsNotice& n)
{
    const int32_t own = OwnChair(this);
    CSeatPanel* mine = m_Seats[own];
    // The notice puts ids on cards already shown; it does not add or remove cards. It is ignored
    // for another chair or when the number of cards differs.
    if (n.m_Chair != own || !mine || mine->CountHandCards() != n.m_Count) return;
    mine->SetHandCards(n.m_Cards, n.m_Count);
    mine->ArrangeHand();
    mine->Layout(0);
    if (m_IsLooker && m_ViewCardsButton) {
        // The show step queued by RequestViewCards would otherwise bring the button back although
        // the hand is already in view.
        if (PictureItem* picture = m_ViewCardsButton->GetPicture()) GetCore()->StopItemApplies(picture->GetId(), 7, 1);
        m_ViewCardsButton->Hide();
    }
}

// ---- scene signals ------------------------------------------------------------------------------

void CCardGameScene::OnSceneSignal(const SceneSignal& signal)
{
    const int32_t sender = signal.senderChair, sub = signal.subCode;
    SignalData d{};
    const int32_t most = kSignalMaxData / 4;
    // The count is limited by the signal's own length and by the local array. Words past it stay
    // zero in the array, but At answers -1 for them.
    d.count = signal.IntCount() < most ? signal.IntCount() : most;
    for (int32_t i = 0; i < d.count; ++i) d.words[i] = signal.Int(i);
    const int32_t own = OwnChair(this);
    // A missing or invalid chair becomes -1, so the cases below need one test before they index
    // the seats.
    auto chairAt = [&d](int32_t i) { return IsChair(d.At(i)) ? d.At(i) : -1; };
    switch (sub) {
    case kSignalBack: {
        const int32_t chair = chairAt(0);
        if (chair < 0) break;
        Chat("<c=%d>[系统]：<c=%d>%s重新回到了游戏!\r\n", kSystemRed, kSystemBlue, ChairName(chair).c_str());
        if (m_Seats[chair]) m_Seats[chair]->SetOfflineMark(0);
        // The decision time starts again for everyone when a player returns, but a hidden clock is
        // left alone.
        if (m_Clock && m_Clock->IsVisible()) SetClock(m_Clock, DecisionSeconds(this));
        break;
    }
    case kSignalOffline: {
        const int32_t chair = chairAt(0);
        if (chair < 0) break;
        Chat("<c=%d>[系统]：<c=%d>%s掉线了!\r\n", kSystemRed, kSystemBlue, ChairName(chair).c_str());
        if (m_Seats[chair]) m_Seats[chair]->SetOfflineMark(1);
        break;
    }
    case kSignalMeldCard: ShowMeldCard(chairAt(0), d.At(1)); break;
    case kSignalAutoPlay: {
        // The chair is taken from the signal's sender, not from its data, and a signal without the
        // on/off word is ignored.
        if (!IsChair(sender) || !m_Seats[sender] || d.count < 1) break;
        const int32_t on = d.At(0) != 0 ? 1 : 0;
        m_Seats[sender]->SetAutoPlayMark(on);
        if (on) Chat("<c=%d>[系统]：<c=%d>%s已进入托管状态!\r\n", kSystemRed, kSystemBlue, ChairName(sender).c_str());
        else Chat("<c=%d>[系统]：<c=%d>%s结束托管!\r\n", kSystemRed, kSystemBlue, ChairName(sender).c_str());
        break;
    }
    case kSignalBroken:
        if (m_App) m_App->EndAfterBrokenConnection();
        break;
    case kSignalPing:
        // Answers the ping that CheckOnline sends, so that the server can tell which clients still
        // respond.
        if (m_App) m_App->SendSceneSignalToAll(kSignalPong, 0, nullptr, 0);
        break;
    case kSignalPingList:
        // The list has one word for a player, nonzero when online. A shorter list is not printed,
        // since missing entries read as -1 and would show as online.
        if (d.count < m_PlayerCount) break;
        Chat("<c=%d>[系统]：\r\n", kSystemRed);
        for (int32_t chair = 0; chair < m_PlayerCount && chair < 4; ++chair) {
            if (d.At(chair)) {
                Chat("       <c=%d>%s<c=%d>[在线]\r\n", kSystemBlue, ChairName(chair).c_str(), kSystemRed);
            } else {
                Chat("       <c=%d>%s<c=%d>[离线]\r\n", 4953725, ChairName(chair).c_str(), 65280);
            }
        }
        break;
    case kSignalPlay: OnDiscardChosen(d.words, d.count); break;
    case kSignalNoPlay: OnNoDiscardChosen(chairAt(0), d.At(1)); break;
    case kSignalReport: {
        const int32_t chair = chairAt(0);
        if (chair < 0) break;
        if (chair == own && !m_IsLooker) Chat(" <c=%d>您已经五福报警!\r\n", kSystemBlue);
        else Chat(" <c=%d>%s已经五福报警!\r\n", kSystemBlue, ChairName(chair).c_str());
        if (m_Seats[chair]) m_Seats[chair]->PlayVoice("报警.wav");
        break;
    }
    default: break;
    }
}

void CCardGameScene::OnDiscardChosen(const int32_t* data, int32_t count)
{
    auto at = [data, count](int32_t i) { return i >= 0 && i < count && data ? data[i] : -1; };
    // The record has 65 words: the chooser, then four 龙 ids for each chair from word 1, then four
    // groups of three for each chair from word 17. Chair 2 has its 龙 in words 9 to 12 and its
    // groups from word 41.
    const int32_t chooser = at(0);
    const int32_t own = OwnChair(this);
    for (AdvancedButton* b : m_DiscardChoiceButtons) {
        if (b) b->Enable(0);
    }
    if (m_DiscardChoiceFrame && m_DiscardChoiceFrame->GetFrameItem()) ShowItem(m_DiscardChoiceFrame->GetFrameItem(), 0);
    if (m_CoverHintPicture) ShowItem(m_CoverHintPicture, 0);
    // The choice is announced when someone other than the current chair made it; otherwise play
    // opens silently.
    if (IsChair(chooser) && chooser != Tile(this).m_CurrentChair) {
        GetCore()->GetSoundPlayer()->PlaySound("打牌.wav");
        if (chooser == own && !m_IsLooker) Chat(" <c=%d>您已经选择打牌。\r\n", kSystemBlue);
        else Chat(" <c=%d>%s已经选择打牌。\r\n", kSystemBlue, ChairName(chooser).c_str());
    }
    m_WaitState = kWaitDiscard;
    m_DiscardSent = 0;
    for (int32_t i = 0; i < 4; ++i) {
        CSeatPanel* seat = m_Seats[i];
        if (!seat) continue;
        // A 龙 takes the first column and moves the 坎 melds along: with one they start at 1,
        // without one at 0. Empty groups are skipped without using up a column.
        int32_t column = 0;
        const int32_t longIds[4] = {at(1 + 4 * i), at(2 + 4 * i), at(3 + 4 * i), at(4 + 4 * i)};
        if (longIds[0] >= 0) {
            ShowLongMeld(longIds, i);
            column = 1;
        }
        for (int32_t j = 0; j < 4; ++j) {
            const int32_t base = 17 + 12 * i + 3 * j;
            const int32_t ids[3] = {at(base), at(base + 1), at(base + 2)};
            if (ids[0] < 0) continue;
            ShowThreeMeld(ids, i, column++);
        }
        seat->SnapLayout();
        seat->RebuildColumns();
        seat->Layout(0);
    }
    // Called after the melds are laid: it makes the current chair the active one, and with the
    // state set above the first discard can be made.
    RefreshClockAndPointer();
}

void CCardGameScene::OnNoDiscardChosen(int32_t chair, int32_t card)
{
    if (!IsChair(chair)) return;
    const int32_t own = OwnChair(this);
    // The question has moved on to this chair, and its buttons appear after 200 through
    // kEvDiscardChoiceShow. The step is kept with the round's steps so it can be cancelled with
    // them.
    if (chair == own && !m_IsLooker) m_RoundSteps.push_back(ApplyWait(200, kEvDiscardChoiceShow, nullptr, 0, 0));
    GetCore()->GetSoundPlayer()->PlaySound("包子.wav");
    // The signal names the chair asked next, so the one that declined is the chair before it; the
    // message and the covered card both belong to that chair.
    const int32_t before = GetChairBefore(chair);
    if (before == own && !m_IsLooker) Chat(" <c=%d>您已经选择不打。\r\n", kSystemBlue);
    else Chat(" <c=%d>%s已经选择不打。\r\n", kSystemBlue, ChairName(before).c_str());
    SetClock(m_Clock, DecisionSeconds(this));
    PointClockAt(chair);
    // -1 is a plain refusal and ends here. Another value means that a card was given with it, so
    // the banker's run is cleared and the mark shown again before the card is played from the
    // hand.
    if (card == -1) return;
    Store(this).m_Start.m_BankerRun = 0;
    const int32_t banker = Tile(this).m_CurrentChair;
    if (IsChair(banker) && m_Seats[banker]) m_Seats[banker]->ShowBankerMark();
    if (IsCard(card) && m_Seats[before]) m_Seats[before]->PlayFromHand(card);
}

// ---- meld points --------------------------------------------------------------------------------

void CCardGameScene::ApplyMeldPoints(int32_t kind, int32_t chair, int32_t payer)
{
    if (!IsChair(chair)) return;
    // A payer that is missing, invalid or the chair itself becomes -1, which below means that the
    // other three seats share the payment.
    if (!IsChair(payer) || payer == chair) payer = -1;
    // These four kinds are counted as big melds. 提 and 跑 build on three cards and 吃 is not a big
    // meld, so they leave the count alone. The amounts below use the count with the new meld
    // included.
    if (kind == kMeldTypePeng || kind == kMeldTypeSao || kind == kMeldTypeLong || kind == kMeldTypeKan)
        ++m_BigMeldCount[chair];
    const int32_t count = m_BigMeldCount[chair];
    // What one seat loses the other gains, so the points on the table keep their sum as long as
    // both seats exist.
    auto transfer = [this, chair](int32_t from, int32_t points) {
        if (m_Seats[from]) m_Seats[from]->AddScore(-points);
        if (m_Seats[chair]) m_Seats[chair]->AddScore(points);
    };
    auto fromEachOther = [&](int32_t points) {
        for (int32_t other = 0; other < 4; ++other) {
            if (other != chair) transfer(other, points);
        }
    };
    switch (kind) {
    case kMeldTypePeng:
        // The total is the same with or without a payer: for the third big meld and later, 15 from
        // one equals 5 from three; before that, 3 from one equals 1 from three.
        if (payer >= 0) transfer(payer, count >= 3 ? 15 : 3);
        else fromEachOther(count >= 3 ? 5 : 1);
        break;
    case kMeldTypeSao:
    case kMeldTypeKan:
        // The first two big melds bring 2 from each other seat, 6 in all; the third and fourth
        // bring 6 each, 18 in all. The fifth moves no points, though it has been counted above.
        if (count != 5) fromEachOther(count >= 3 ? 6 : 2);
        break;
    case kMeldTypeLong: fromEachOther(10); break;
    case kMeldTypeTi: fromEachOther(8); break;
    case kMeldTypePaoOnPeng:
        if (payer >= 0) transfer(payer, 12);
        else fromEachOther(4);
        break;
    default: break;
    }
}
