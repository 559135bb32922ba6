// The scene's events and the user's actions: the event dispatch by number, the play actions that
// become game requests (discard, pass, 吃, 碰, 跑, 胡, 打牌 / 不打, 报, auto-play, view cards)
// and the small controls (sort, language, screenshot), with the shared operations the
// notification handlers and the round flow use (the clock's pointer, the claim buttons, the
// action pictures, the melds laid at the opening).
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/controls/advanced_button.h"
#include "engine/controls/button_frame.h"
#include "engine/controls/digit_display.h"
#include "engine/controls/image_button.h"
#include "engine/core/control_record.h"
#include "engine/core/engine_core.h"
#include "engine/input/input_event.h"
#include "engine/render/item_kinds.h"
#include "engine/util/gamelog.h"
#include "framework/userinfo.h"
#include "game/scene/cardgamescene.h"
#include "game/scene/chichoice.h"
#include "game/scene/scene_round_internal.h"
#include "game/scene/sceneapp.h"
#include "game/scene/sceneevents.h"
#include "game/scene/seatpanel.h"
#include "zel/zelutil.h"

using namespace sceneround;

namespace {

// The result the senders below take as accepted. SendChi and SendPeng report a failure in the chat
// for a result that is neither this nor kClaimsAwaited, and DiscardCard fetches the table again.
constexpr int32_t kResultOk = 10;
// The request was taken but other claims are still open: the senders note the answer in
// m_ClaimAnswered and m_WaitState and may show the waiting picture.
constexpr int32_t kClaimsAwaited = 210050;
// The senders of 吃, 碰 and 跑 start their result with this value, so a request that leaves the
// result untouched is not mistaken for an accepted one.
constexpr int32_t kNotSent = 10100;
// Left edges of two faces in the claim buttons' image, both cut 38 by 21: the normal 吃 face and,
// below, the one shown while a second press would cancel.
constexpr int32_t kChiFaceX = 39;
constexpr int32_t kCancelFaceX = 156;

// A number carried in a message's data word (the handler returns 0: nothing to free).
int32_t FromData(void* data)
{
    // The pointer is narrowed in two casts because a direct cast to 32 bits does not compile where
    // pointers are wider. A value from AsData in the notification handlers comes back unchanged,
    // negative numbers included.
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
}

// A missing frame or a frame without its item counts as hidden, so callers that got true may use
// GetFrameItem without another null check.
bool FrameVisible(BUTTONFRAME* frame)
{
    return frame && frame->GetFrameItem() && frame->GetFrameItem()->visible;
}

// The buttons' press, release and click, as if the user clicked.
void Press(EngineObject* scene, ControlBase* button)
{
    if (!button) return;
    const int32_t id = button->GetControlId();
    // The three messages are posted in the order a real click gives them. They are handled later,
    // so the state may have changed by then, and the handlers check again.
    for (int32_t type : {kEventLeftDown, kEventLeftUp, kEventClick}) scene->PostEngineMessage(type, nullptr, id, 1);
}

}  // namespace

// ---- the event dispatch -------------------------------------------------------------------------

int32_t CCardGameScene::OnControlEvent(int32_t type, void* data)
{
    // Clicks arrive as queued messages, so a claim may be handled after its frame has gone; the
    // visibility checks drop such late clicks. 报 and 不报 need no check here because AnswerReport
    // makes its own. An unknown number is ignored.
    switch (type) {
    case kEvStart: StartNextRound(); break;
    case kEvViewCards: RequestViewCards(); break;
    case kEvPass:
        if (FrameVisible(m_ClaimFrame)) OnPassButton();
        break;
    case kEvChi:
        if (FrameVisible(m_ClaimFrame)) OnChiButton();
        break;
    case kEvPeng:
        // A second click queued before the first was handled finds the frame gone: one request.
        if (!FrameVisible(m_ClaimFrame)) break;
        // This must come before SendPeng. It hides the frame, which stops a second click at the
        // check above, and it also hides the waiting picture, which SendPeng may then show.
        HideClaimControls();
        SendPeng();
        break;
    case kEvHu:
        if (FrameVisible(m_ClaimFrame)) SendHu();
        break;
    case kEvSort: ToggleSort(); break;
    case kEvAutoPlayClick:
        // This event can end auto-play but not start it: a click that arrives after the banner has
        // gone would otherwise switch it on again.
        if (IsAutoPlayOn()) ToggleAutoPlay();
        break;
    case kEvKey:
        if (data) OnSpaceKey(static_cast<const InputEvent*>(data)->keyDown);
        break;
    case kEvScreenshot: SaveScreenshot(); break;
    case kEvLanguage: ToggleLanguage(); break;
    case kEvDiscardChoice:
        if (FrameVisible(m_DiscardChoiceFrame)) SendDiscardChoice();
        break;
    case kEvNoDiscard:
        if (FrameVisible(m_DiscardChoiceFrame)) SendNoDiscard();
        break;
    case kEvReport: AnswerReport(1); break;
    case kEvNoReport: AnswerReport(0); break;
    default: break;
    }
    return 1;
}

int32_t CCardGameScene::OnSoundEvent(int32_t type, void* data)
{
    // The four chairs have consecutive event numbers, so the difference is the chair:
    // kEvDealtToChair0 + 2 is a card that reached chair 2.
    if (type >= kEvDealtToChair0 && type <= kEvDealtToChair0 + 3) {
        // A dealt card reached its chair; the data is the sprite, not the engine's to free.
        const int32_t chair = type - kEvDealtToChair0;
        CCardSprite* card = CardFromMessage(data);
        CSeatPanel* seat = m_Seats[chair];
        if (!card || !seat) return 0;
        const bool own = chair == OwnChair(this);
        if (own) {
            card->m_FaceUp = 1;
            card->SetPlayable(0);
        }
        // The picture takes the seat's angle before the seat adopts the card.
        if (GraphicItem* item = card->GetPicture()) item->SetAngle(seat->m_Angle);
        seat->AddCard(card, kCardInHand, 0, 0);
        card->Redraw();
        if (own) GetCore()->GetSoundPlayer()->PlaySound("发牌.wav");
        return 0;
    }
    switch (type) {
    case kEvCursorBack: UpdateTurnCursor(); return 1;
    case kEvSettlementDrag:
        // The box follows the mouse by the event's distance, but not while an animation runs on
        // it, since both would then set its position.
        if (data && m_SettlementBox && m_SettlementBox->visible &&
            !GetCore()->IsItemAnimating(m_SettlementBox->GetId())) {
            const auto* event = static_cast<const InputEvent*>(data);
            m_SettlementBox->MoveBy(event->dx, event->dy);
            m_SettlementBox->Refresh();
        }
        return 1;
    case kEvDimIndex: {
        const int32_t index = FromData(data);
        // Card kinds run from 1 to 20, and a number outside that range changes nothing. The number
        // comes from OnChiNotice and names the kind that may not be played after a 吃.
        if (CSeatPanel* mine = m_Seats[OwnChair(this)]; mine && index > 0 && index <= 20) {
            mine->DimCardsOfIndex(index);
            mine->Layout(0);
        }
        return 0;
    }
    case kEvSayTiLong: {
        const int32_t chair = FromData(data);
        if (IsChair(chair) && m_Seats[chair]) m_Seats[chair]->PlayVoice("提龙.wav");
        return 0;
    }
    case kEvSaySao: {
        const int32_t chair = FromData(data);
        if (!IsChair(chair) || !m_Seats[chair]) return 0;
        // ApplyMeldPoints has already counted the new 扫 when this event is handled, so 3 means
        // that this very meld is the chair's third big one.
        const int32_t count = m_BigMeldCount[chair];
        m_Seats[chair]->PlayVoice(count == 3 ? "扫三大.wav" : count == 4 ? "扫四清.wav" : "扫.wav");
        return 0;
    }
    default: return 1;
    }
}

int32_t CCardGameScene::OnDelayedEvent(int32_t type, void* data)
{
    // The opening runs through here: OnRoundStarted queues kEvDeal, kEvDealDone turns up the
    // banker's card, and kEvTurnUpDone arranges the hand and starts the decision.
    switch (type) {
    case kEvDeal: PlayDealAnimation(); return 1;
    case kEvDiscardChoiceShow:
        // SendDiscardChoice and SendNoDiscard disable these buttons after an answer, so they must
        // be enabled again before the frame returns.
        for (AdvancedButton* b : m_DiscardChoiceButtons) {
            if (b) b->Enable(1);
        }
        if (m_DiscardChoiceFrame && m_DiscardChoiceFrame->GetFrameItem()) {
            ShowItem(m_DiscardChoiceFrame->GetFrameItem(), 1);
            m_DiscardChoiceFrame->GetFrameItem()->Refresh();
        }
        return 1;
    case kEvDealDone: TurnUpBankerCard(); return 1;
    case kEvTurnUpDone:
        // A looker's view of the hand is not rearranged, but the decision starts for players and
        // lookers alike.
        if (!m_IsLooker) {
            if (CSeatPanel* mine = m_Seats[OwnChair(this)]) {
                mine->ArrangeHand();
                mine->Layout(0);
            }
        }
        StartDecision();
        return 1;
    case kEvDiscardCard: {
        // The data is the sprite: not the engine's to free.
        CCardSprite* card = CardFromMessage(data);
        if (!card) return 0;
        const int32_t own = OwnChair(this);
        // The same click means two things. While the user has declined to play and sits on the
        // current chair, the card goes out covered by a scene signal; in an ordinary turn it is a
        // discard, and DiscardCard checks whose turn it is.
        if (m_WaitState == kWaitNoDiscard && Tile(this).m_CurrentChair == own && !m_IsLooker) SendCoveredCard(card);
        else if (m_WaitState == kWaitDiscard) DiscardCard(card);
        return 0;
    }
    case kEvAutoDiscard:
        // No state is checked here: DiscardCard refuses the card when the turn has passed or a
        // discard has already gone out.
        if (CCardSprite* card = CardFromMessage(data)) DiscardCard(card);
        return 0;
    case kEvChiChosen:
        if (data) {
            // The data must hold kChiChoiceIds ints. They are copied to a local array, so SendChi
            // does not depend on the message's buffer.
            int32_t choice[kChiChoiceIds];
            std::memcpy(choice, data, sizeof choice);
            SendChi(choice);
        }
        return 1;
    case kEvPao: SendPao(); return 1;
    case kEvSettlementBox: ShowSettlementBox(); return 1;
    case kEvIdleCheck:
        if (m_App) m_App->SendSceneSignalToAll(kSignalPingIdle, 0, nullptr, 0);
        return 1;
    case kEvChatCheck:
        if (m_App) m_App->SendSceneSignalToAll(kSignalPingList, 0, nullptr, 0);
        return 1;
    case kEvShowBigCards: ShowBigCards(); return 1;
    case kEvSettlementClose:
    case kEvSettlementContinue:
        if (m_SettlementBox) ShowItem(m_SettlementBox, 0);
        ResetTable();
        // The start button must be shown before StartNextRound below, which does nothing unless
        // the button or the settlement box is visible, and the box has just been hidden. At a
        // closed table the button is not brought back.
        if (!m_IsLooker && m_StartButton && !(m_App && m_App->IsTableClosed())) m_StartButton->Show();
        if (type == kEvSettlementContinue) StartNextRound();
        return 1;
    default: return 1;
    }
}

// ---- shared operations --------------------------------------------------------------------------

void CCardGameScene::Chat(const char* format, ...)
{
    // Longer text is cut at 1023 bytes and still ends with a zero, as vsnprintf guarantees.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (m_App) m_App->AppendChatText(text);
}

std::string CCardGameScene::ChairName(int32_t chair)
{
    // No scene application, a chair out of range or an empty chair gives an empty string, so
    // callers can pass the result to Chat without a check.
    const GameUserInfo* user = m_App && IsChair(chair) ? m_App->GetChairUser(chair) : nullptr;
    if (!user) return std::string();
    // The record's name field need not be terminated.
    return std::string(user->name, strnlen(user->name, sizeof user->name));
}

std::string CCardGameScene::ChairDisplayName(int32_t chair)
{
    const GameUserInfo* user = m_App && IsChair(chair) ? m_App->GetChairUser(chair) : nullptr;
    return user ? GameUserTables::DisplayNameOf(*user) : std::string();
}

bool CCardGameScene::IsAutoPlayOn() const
{
    // The banner's visibility is itself the auto-play state; there is no separate flag. Code that
    // hides the banner thereby ends auto-play and has to undo the mouse messages and the banner's
    // cycle too.
    return m_AutoPlayBanner && m_AutoPlayBanner->visible;
}

CCardSprite* CCardGameScene::TakeFreeCard()
{
    // The first free sprite is marked taken at once, so a second call before the card reaches a
    // seat cannot return it again. The caller must move it on to another state, and must handle
    // null when the pool is used up.
    for (CCardSprite* card : m_Cards) {
        if (card && card->m_State == kCardFree) {
            card->m_State = kCardTaken;
            return card;
        }
    }
    return nullptr;
}

CCardSprite* CCardGameScene::FindCardInPlay()
{
    // Claims and passes refer to the card found here. OnCardTurnedUp clears earlier cards in play
    // before it adds a new one, so the first match is the card on offer. Null means there is
    // nothing to claim.
    for (CCardSprite* card : m_Cards) {
        if (card && card->m_State == kCardInPlay) return card;
    }
    return nullptr;
}

int32_t CCardGameScene::IsAnyCardAnimating()
{
    for (CCardSprite* card : m_Cards) {
        if (card && card->IsMoving()) return 1;
    }
    return 0;
}

int32_t CCardGameScene::CanSeeOwnCards(int32_t chair)
{
    // Another chair's cards stay hidden whatever the permission. For the own chair a player sees
    // them, while a looker needs the view permission.
    if (chair != OwnChair(this)) return 0;
    if (!m_IsLooker) return 1;
    return m_App && m_App->HasCardViewPermission() ? 1 : 0;
}

void CCardGameScene::PointClockAt(int32_t chair)
{
    // The pointer's picture is chosen by the seat's place on the screen, not by its chair number:
    // view 2 loads "时钟2". With view -1 the picture is left alone, but the turn is still recorded
    // below.
    const int32_t view = ChairToViewSeat(chair);
    if (view != -1 && m_ClockPointer) {
        ImageFrame frame{};
        char name[16];
        std::snprintf(name, sizeof name, "时钟%d", view);
        GetImageFrameByName(&frame, name, 0);
        // Without an image id there is nothing to draw, so the pointer keeps its former picture.
        if (frame.imageId) m_ClockPointer->SetImageFrame(frame, kNoColour);
        m_ClockPointer->Refresh();
    }
    // The store keeps whose turn it is, also for a chair from outside that has no seat.
    Tile(this).m_ActiveChair = chair;
    UpdateTurnCursor();
}

void CCardGameScene::RefreshClockAndPointer()
{
    // The clock gets the full decision time and the pointer goes to the store's current chair,
    // which PointClockAt also records as the active one. DiscardCard compares the card's owner
    // with that chair, so this call opens the first discard for it.
    if (m_Clock) {
        m_Clock->SetValue(DecisionSeconds(this));
        m_Clock->Show();
        m_Clock->Layout();
    }
    PointClockAt(Tile(this).m_CurrentChair);
    if (m_IsLooker && m_ViewCardsButton) m_ViewCardsButton->Show();
}

void CCardGameScene::HideClaimControls()
{
    // Claim buttons are indexed 0 for 过, 1 for 吃, 2 for 碰 and 3 for 胡. If the cancel face and its
    // flag survived into the next claim, the first press of 吃 would be read as a cancel.
    AdvancedButton* chi = m_ClaimButtons[1];
    if (chi && m_ChiCancelFace) {
        chi->SetImage(ImageFrame{m_Images.m_ClaimButtonsImage, kChiFaceX, 0, 38, 21, nullptr}, 0.0, 1.0, 1);
        m_ChiCancelFace = 0;
    }
    for (AdvancedButton* b : m_ClaimButtons) {
        if (b) b->Enable(0);
    }
    if (m_ClaimFrame && m_ClaimFrame->GetFrameItem()) ShowItem(m_ClaimFrame->GetFrameItem(), 0);
    // The chooser is emptied as well as hidden, so the combinations of an old card do not carry
    // over to the next claim.
    if (m_ChiChooser) {
        m_ChiChooser->Reset();
        if (m_ChiChooser->GetFrameItem()) ShowItem(m_ChiChooser->GetFrameItem(), 0);
    }
    // The waiting picture goes with the controls. Code that wants it visible must therefore show
    // it after calling this method, as SendChi does.
    if (m_WaitingPicture) ShowItem(m_WaitingPicture, 0);
}

void CCardGameScene::EnableClaimButton(int32_t index, int32_t enable)
{
    if (index < 0 || index > 3 || !m_ClaimButtons[index]) return;
    m_ClaimButtons[index]->Enable(enable);
    if (!enable) return;
    // The first button enabled brings up the frame, and later ones find it visible. Disabling a
    // button leaves the frame as it is; HideClaimControls is what takes it away.
    if (m_ClaimFrame && m_ClaimFrame->GetFrameItem() && !m_ClaimFrame->GetFrameItem()->visible) {
        ShowItem(m_ClaimFrame->GetFrameItem(), 1);
        m_ClaimFrame->GetFrameItem()->Refresh();
    }
    FlashMainWindow();
}

void CCardGameScene::FlashMainWindow()
{
    if (!m_IsLooker && m_App) m_App->FlashMainWindow();
}

// ---- the start, the view-cards request ----------------------------------------------------------

void CCardGameScene::StartNextRound()
{
    if (m_IsLooker) return;
    // A visible start button or settlement box is the permission to start. Success hides both, so
    // a repeated event ends at the check below and sends no second request.
    const bool startShown = m_StartButton && m_StartButton->IsVisible();
    const bool boxShown = m_SettlementBox && m_SettlementBox->visible;
    if (!startShown && !boxShown) return;
    if (m_SettlementBox) ShowItem(m_SettlementBox, 0);
    ResetTable();
    std::string error;
    // The button is hidden after the request has succeeded. A failure shows the error text instead
    // and leaves the button as it was, so the user can press it again.
    if (m_App && m_App->SendStartGame(error)) {
        if (m_StartButton) m_StartButton->Hide();
        // The user's own seat is marked ready at once, without waiting for a notice from the
        // server.
        OnPlayerReady(OwnChair(this));
        if (m_DrawPicture) ShowItem(m_DrawPicture, 0);
    } else if (m_App) {
        m_App->ShowClosingBox(error.c_str(), 30);
    }
}

void CCardGameScene::RequestViewCards()
{
    if (!m_IsLooker || !m_App || !m_App->IsRoundRunning()) return;
    m_App->PlayGameSound(29010, 5);
    if (m_ViewCardsButton) {
        m_ViewCardsButton->Hide();
        // A show step carrying 15000 is queued on the picture of the button just hidden.
        // OnHandCardsNotice stops that step when the hand arrives, so the button does not come
        // back by it.
        if (PictureItem* picture = m_ViewCardsButton->GetPicture()) ApplyShow(picture, 1, 0, 15000, 0, nullptr, 0);
    }
    m_App->PostViewCardsRequest();
    Chat("<c=255>[系统]：<c=%d>请求%s给我看牌\r\n", kSystemBlue, ChairDisplayName(OwnChair(this)).c_str());
}

// ---- claims ---------------------------------------------------------------------------------------

void CCardGameScene::OnPassButton()
{
    // The controls go first, so they disappear even when no card is left to pass on and the method
    // ends with a message.
    HideClaimControls();
    CCardSprite* inPlay = FindCardInPlay();
    if (!inPlay) {
        Chat("<c=255>[系统]：<c=%d>过牌失败,没有可操作牌!\r\n", kSystemBlue);
        return;
    }
    // In this state a 跑 has been sent and a 胡 may still be on offer, for SendPao leaves the claim
    // buttons up in that case. Passing then declines the 胡 and sends the 跑 again instead of a
    // pass.
    if (m_WaitState == kWaitPaoAnswered) {
        SendPao();
        return;
    }
    std::string error;
    // The pass names the card by owner and id, so it refers to the card that was on the table when
    // the user pressed.
    if (m_App) m_App->PostPass(error, inPlay->m_OwnerChair, inPlay->m_CardId);
}

void CCardGameScene::OnChiButton()
{
    CCardSprite* inPlay = FindCardInPlay();
    if (!inPlay) {
        Chat("<c=255>[系统]：<c=%d>吃牌失败,没有可操作牌!\r\n", kSystemBlue);
        return;
    }
    AdvancedButton* chi = m_ClaimButtons[1];
    // The button works as a toggle with m_ChiCancelFace as its state: the first press opens the
    // chooser and the second closes it. SendChi relies on this to close the chooser by calling the
    // method again.
    if (m_ChiCancelFace) {
        // The second press cancels.
        if (chi) chi->SetImage(ImageFrame{m_Images.m_ClaimButtonsImage, kChiFaceX, 0, 38, 21, nullptr}, 0.0, 1.0, 1);
        m_ChiCancelFace = 0;
        if (m_ChiChooser) {
            m_ChiChooser->Reset();
            if (m_ChiChooser->GetFrameItem()) ShowItem(m_ChiChooser->GetFrameItem(), 0);
        }
        return;
    }
    if (chi) chi->SetImage(ImageFrame{m_Images.m_ClaimButtonsImage, kCancelFaceX, 0, 38, 21, nullptr}, 0.0, 1.0, 1);
    m_ChiCancelFace = 1;
    CSeatPanel* mine = m_Seats[OwnChair(this)];
    if (mine) mine->PlayVoice("吃.wav");
    if (!m_ChiChooser || !mine) return;
    int32_t hand[kMaxHandIds];
    const int32_t n = mine->GetHandCards(hand);
    // The chooser gets the card on offer and the whole hand. The user's pick returns as
    // kEvChiChosen, which leads to SendChi.
    m_ChiChooser->ShowChiChoices(inPlay->m_CardId, hand, n);
    if (GraphicItem* item = m_ChiChooser->GetFrameItem()) {
        ShowItem(item, 1);
        item->Refresh();
    }
    m_ChiChooser->LayoutButtons();
    KeepChatBubblesClear();
}

void CCardGameScene::SendChi(const int32_t choice[9])
{
    // The counter is raised around the request below and lowered after it, so an action event
    // handled while the request is still running is dropped here and in the other senders.
    if (m_ActionsUnderWay) return;
    CSeatPanel* mine = m_Seats[OwnChair(this)];
    if (!mine) return;
    // The hand without the chosen cards: a chi that leaves only groups of three or four (or
    // nothing) is refused, as it would leave nothing to play.
    int32_t hand[kMaxHandIds];
    const int32_t n = mine->GetHandCards(hand);
    int32_t counts[21] = {};
    for (int32_t i = 0; i < n; ++i) {
        bool chosen = false;
        // Empty places in the choice hold negative ids and are skipped. Ids are compared, not
        // kinds, so choosing one copy of a card leaves its other copies counted.
        for (int32_t k = 0; k < 9 && !chosen; ++k) chosen = choice[k] >= 0 && choice[k] == hand[i];
        const int32_t index = CardIndexOf(hand[i]);
        if (!chosen && index > 0 && index < 21) ++counts[index];
    }
    bool single = false;
    // A kind held once or twice can still be discarded, while DiscardCard refuses one held three
    // times or more. With three of kind 4 and two of kind 7 left, counts[7] is 2 and the 吃 goes
    // out; with the three alone it is refused.
    for (int32_t c : counts) single = single || c == 1 || c == 2;
    if (!single) {
        // The cancel face is showing at this point, so this call acts as the second press: it
        // closes the chooser and restores the button, and the user can choose again.
        OnChiButton();
        return;
    }
    CCardSprite* inPlay = FindCardInPlay();
    if (!inPlay || !m_App) return;
    ++m_ActionsUnderWay;
    std::string error;
    int32_t result = kNotSent;
    m_App->RequestChi(error, &result, inPlay->m_OwnerChair, inPlay->m_CardId, choice);
    --m_ActionsUnderWay;
    // The controls are hidden before the waiting picture is shown, because hiding them hides that
    // picture too. With kResultOk nothing is done here; OnChiNotice lays the meld.
    if (result == kClaimsAwaited) {
        HideClaimControls();
        m_ClaimAnswered = 1;
        m_WaitState = kWaitChiAnswered;
        if (m_WaitingPicture) ShowItem(m_WaitingPicture, 1);
    } else if (result != kResultOk) {
        HideClaimControls();
        Chat("<c=255>[系统]：<c=%d>吃牌失败!\r\n", kSystemBlue);
    }
}

void CCardGameScene::SendPeng()
{
    if (m_ActionsUnderWay) return;
    CCardSprite* inPlay = FindCardInPlay();
    if (!inPlay || !m_App) return;
    const int32_t own = OwnChair(this);
    // Each copy of a card has its own id, and CardIndexOf gives the kind the copies share. The 碰
    // needs two held cards with other ids but the same kind as the card in play.
    const int32_t index = CardIndexOf(inPlay->m_CardId);
    int32_t two[2] = {-1, -1};
    int32_t found = 0;
    for (CCardSprite* card : m_Cards) {
        if (found == 2) break;
        // Cards already in a meld do not count for a 碰, and a negative id is not a known card. The
        // search ends at two, so with three copies in hand the first two found are sent.
        if (card && card->m_OwnerChair == own && card->m_State == kCardInHand && card->m_CardId != inPlay->m_CardId &&
            card->m_CardId >= 0 && CardIndexOf(card->m_CardId) == index)
            two[found++] = card->m_CardId;
    }
    // With fewer than two matching cards no request leaves the client, and the controls have
    // already been hidden by the dispatch.
    if (found < 2) return;
    ++m_ActionsUnderWay;
    std::string error;
    int32_t result = kNotSent;
    m_App->RequestPeng(error, &result, inPlay->m_OwnerChair, inPlay->m_CardId, two);
    --m_ActionsUnderWay;
    // The waiting picture can be shown directly because kEvPeng hid the controls before this
    // method ran.
    if (result == kClaimsAwaited) {
        m_ClaimAnswered = 1;
        m_WaitState = kWaitPengAnswered;
        if (m_WaitingPicture) ShowItem(m_WaitingPicture, 1);
    } else if (result != kResultOk) {
        Chat("<c=255>[系统]：<c=%d>碰牌失败!\r\n", kSystemBlue);
    }
}

void CCardGameScene::SendPao()
{
    // This runs from the timed kEvPao step and from the pass button. A step that fires after the
    // card in play has gone ends at the check below without sending.
    if (m_ActionsUnderWay) return;
    CCardSprite* inPlay = FindCardInPlay();
    if (!inPlay || !m_App) return;
    const int32_t own = OwnChair(this);
    const int32_t index = CardIndexOf(inPlay->m_CardId);
    int32_t three[3] = {-1, -1, -1};
    int32_t found = 0;
    for (CCardSprite* card : m_Cards) {
        if (!card || card->m_OwnerChair != own || card->m_CardId < 0 || card->m_CardId == inPlay->m_CardId) continue;
        // Unlike a 碰, a 跑 may build on cards in the hand or on a meld already laid, so both states
        // are searched.
        if (card->m_State != kCardInHand && card->m_State != kCardInMeld) continue;
        if (CardIndexOf(card->m_CardId) != index) continue;
        // Counting goes on past three while the array is protected: a fourth match makes found 4,
        // and the test below refuses the request rather than sending an arbitrary three.
        if (found < 3) three[found] = card->m_CardId;
        ++found;
    }
    if (found != 3) return;
    ++m_ActionsUnderWay;
    std::string error;
    int32_t result = kNotSent;
    m_App->RequestPao(error, &result, inPlay->m_OwnerChair, inPlay->m_CardId, three);
    --m_ActionsUnderWay;
    if (result == kClaimsAwaited) {
        m_ClaimAnswered = 1;
        m_WaitState = kWaitPaoAnswered;
        // When 胡 can still be clicked the user has a choice left, so the claim buttons stay in
        // view and no waiting picture is shown.
        const bool huOffered = m_ClaimButtons[3] && m_ClaimButtons[3]->IsClickable();
        if (!huOffered && m_WaitingPicture) ShowItem(m_WaitingPicture, 1);
    }
}

void CCardGameScene::SendHu()
{
    if (m_ActionsUnderWay) return;
    HideClaimControls();
    if (!m_App) return;
    CCardSprite* inPlay = FindCardInPlay();
    ++m_ActionsUnderWay;
    std::string error;
    // With a card in play the 胡 claims that card by owner and id. Without one it is declared on
    // the own hand, which the request expresses as the own chair and card -1.
    if (inPlay) m_App->RequestHu(error, inPlay->m_OwnerChair, inPlay->m_CardId, 0);
    else m_App->RequestHu(error, OwnChair(this), -1, 0);
    --m_ActionsUnderWay;
}

// ---- the discard ----------------------------------------------------------------------------------

void CCardGameScene::DiscardCard(CCardSprite* card)
{
    if (!card || !m_App) return;
    const int32_t own = OwnChair(this);
    // The card's owner must be the active chair, and further down also the own chair; together the
    // two tests let the user play from the own hand in the own turn alone.
    if (card->m_OwnerChair != Tile(this).m_ActiveChair || m_WaitState != kWaitDiscard) return;
    // One discard per turn: a second click (or a double click during the glide) sends nothing
    // while the first is under way or taken.
    if (m_DiscardSent || m_ActionsUnderWay) return;
    // A card without a known id means the client's hand is out of step, so the whole table is
    // fetched again instead of sending an id the server could not use.
    if (card->m_CardId == kUnknownCard) {
        m_App->ResyncGame(0);
        return;
    }
    CSeatPanel* mine = m_Seats[own];
    if (!mine || card->m_OwnerChair != own) return;
    if (mine->CountInHand(card->m_CardId) >= 3) {
        // A card of a kan stays: the hand is laid out again and the card goes back.
        ToggleSort();
        return;
    }
    if (card->m_State != kCardInHand) return;
    if (IsAnyCardAnimating()) ToggleSort();
    // Discarding closes an open 报 question without an answer; no signal goes out for it.
    if (FrameVisible(m_ReportFrame)) {
        for (AdvancedButton* b : m_ReportButtons) {
            if (b) b->Enable(0);
        }
        ShowItem(m_ReportFrame->GetFrameItem(), 0);
    }
    // The flag is set before the request and outlives it. It is cleared when a discard notice
    // arrives, when a discard turn opens, or when the round ends.
    m_DiscardSent = 1;
    ++m_ActionsUnderWay;
    std::string error;
    const int32_t id = card->m_CardId;
    const int32_t result = m_App->RequestDiscard(error, &id, 1);
    --m_ActionsUnderWay;
    if (result != kResultOk) {
        // The table is fetched again; until it is rebuilt no second discard goes out.
        m_App->ResyncGame(0);
        return;
    }
    for (CSeatPanel* seat : m_Seats) {
        if (seat) seat->ClearDim();
    }
    // The card is shown played at once, before the server's notice comes back. OnDiscardNotice
    // finds it in play and does not present it a second time.
    mine->PresentCard(card);
    GetCore()->GetSoundPlayer()->PlaySound("打出牌.wav");
    if (m_LastDiscardGlow && card->GetPicture()) {
        const SeatPoint p = mine->GetInPlayPosition();
        m_LastDiscardGlow->MoveTo(p.x, p.y);
        // View seats 1 and 3 sit at the sides with their cards turned, so the glow is turned by 90
        // degrees there and then placed one level below the card.
        m_LastDiscardGlow->SetAngle(mine->m_ViewSeat == 1 || mine->m_ViewSeat == 3 ? 90.0 : 0.0);
        m_LastDiscardGlow->SetZ(card->GetPicture()->GetZ() - 1);
        ShowItem(m_LastDiscardGlow, 1);
        m_LastDiscardGlow->Refresh();
    }
    // The argument is computed from m_ActiveChair before the call overwrites that field with the
    // next chair.
    PointClockAt(GetChairAfter(Tile(this).m_ActiveChair));
    if (m_Clock) {
        m_Clock->SetValue(DecisionSeconds(this));
        m_Clock->Layout();
    }
    // From here the first check of this method refuses further cards, until a notice sets
    // kWaitDiscard again.
    m_WaitState = kWaitClaims;
    for (CSeatPanel* seat : m_Seats) {
        if (seat) seat->RevealMeldTops();
    }
}

// ---- 打牌 / 不打, 报 -----------------------------------------------------------------------------

void CCardGameScene::SendDiscardChoice()
{
    for (AdvancedButton* b : m_DiscardChoiceButtons) {
        if (b) b->Enable(0);
    }
    if (m_DiscardChoiceFrame && m_DiscardChoiceFrame->GetFrameItem()) ShowItem(m_DiscardChoiceFrame->GetFrameItem(), 0);
    // The wait state is not changed here. OnDiscardChosen opens the discards when a kSignalPlay
    // arrives with the melds of the chairs.
    if (m_App) m_App->SendSceneSignalToAll(kSignalPlay, 0, nullptr, 0);
}

void CCardGameScene::SendNoDiscard()
{
    for (AdvancedButton* b : m_DiscardChoiceButtons) {
        if (b) b->Enable(0);
    }
    if (m_DiscardChoiceFrame && m_DiscardChoiceFrame->GetFrameItem()) ShowItem(m_DiscardChoiceFrame->GetFrameItem(), 0);
    // The state is set before the signal goes out. Together with the own chair being the current
    // one, it lets a click on a hand card reach SendCoveredCard.
    m_WaitState = kWaitNoDiscard;
    // Card -1 says that no card comes with the refusal. If the user sits on the current chair, the
    // hint below asks for one, and SendCoveredCard sends the same signal again with its id.
    const int32_t none = -1;
    if (m_App) m_App->SendSceneSignalToAll(kSignalNoPlay, 4, &none, 0);
    if (Tile(this).m_CurrentChair == OwnChair(this) && !m_IsLooker && m_CoverHintPicture) {
        ShowItem(m_CoverHintPicture, 1);
        m_CoverHintPicture->Refresh();
    }
}

bool CCardGameScene::TakesCardFromHand()
{
    if (m_IsLooker) return false;
    const int32_t own = OwnChair(this);
    // The two cases look at different chairs: the covered card belongs to the store's current
    // chair, an ordinary discard to the active chair that the clock points at.
    return (m_WaitState == kWaitNoDiscard && Tile(this).m_CurrentChair == own) ||
           (m_WaitState == kWaitDiscard && Tile(this).m_ActiveChair == own);
}

void CCardGameScene::SendCoveredCard(CCardSprite* card)
{
    if (!card || card->m_CardId < 0 || !m_App || m_ActionsUnderWay) return;
    const int32_t id = card->m_CardId;
    ++m_ActionsUnderWay;
    const int32_t result = m_App->SendSceneSignalToAll(kSignalNoPlay, 4, &id, 1);
    --m_ActionsUnderWay;
    // If the signal was not sent the hint stays up and the wait state is unchanged, so the user
    // can pick a card again.
    if (result != kNotSent && m_CoverHintPicture) ShowItem(m_CoverHintPicture, 0);
}

void CCardGameScene::AnswerReport(int32_t report)
{
    // The visible frame stands for an open question. The first answer hides it, so a second click
    // sends nothing, and the frame's item is known to exist for the call below.
    if (!FrameVisible(m_ReportFrame)) return;
    for (AdvancedButton* b : m_ReportButtons) {
        if (b) b->Enable(0);
    }
    ShowItem(m_ReportFrame->GetFrameItem(), 0);
    // A refusal has no signal of its own: the question just closes.
    if (report && m_App) m_App->SendSceneSignalToAll(kSignalReport, 0, nullptr, 0);
}

// ---- auto-play, sort, language, screenshot, online check, keys -------------------------------------

void CCardGameScene::ToggleAutoPlay()
{
    if (m_IsLooker) return;
    const int32_t on = IsAutoPlayOn() ? 0 : 1;
    if (on) {
        if (m_AutoPlayCycleId) GetCore()->ResumeApply(m_AutoPlayCycleId);
        if (m_AutoPlayBanner) {
            ShowItem(m_AutoPlayBanner, 1);
            m_AutoPlayBanner->Refresh();
        }
        // While auto-play is on, a left release or a right press anywhere raises kEvAutoPlayClick,
        // which leads back here to end it. The other branch must clear both, or ordinary clicks
        // would keep sending the event.
        SetMouseEventMessage(kEventLeftUp, kEvAutoPlayClick, 0);
        SetMouseEventMessage(kEventRightDown, kEvAutoPlayClick, 0);
        Chat("<c=%d>[系统]：<c=%d>游戏已进入托管状态，点击鼠标结束托管!\r\n", kSystemRed, kSystemBlue);
    } else {
        if (m_AutoPlayCycleId) GetCore()->SuspendApply(m_AutoPlayCycleId, 0);
        if (m_AutoPlayBanner) ShowItem(m_AutoPlayBanner, 0);
        SetMouseEventMessage(kEventLeftUp, 0, 0);
        SetMouseEventMessage(kEventRightDown, 0, 0);
        Chat("<c=%d>[系统]：<c=%d>系统托管终止!\r\n", kSystemRed, kSystemBlue);
    }
    if (CSeatPanel* mine = m_Seats[OwnChair(this)]) mine->SetAutoPlayMark(on);
    if (m_App) m_App->SendSceneSignalToChair(-2, kSignalAutoPlay, 4, &on, 0);
}

void CCardGameScene::ToggleSort()
{
    CSeatPanel* mine = m_Seats[OwnChair(this)];
    // The own hand is rearranged when the user may see it. The layout below runs for the seats in
    // either case, which is why DiscardCard uses this method to put a refused card back.
    if (mine && (!m_IsLooker || (m_App && m_App->HasCardViewPermission()))) mine->ArrangeHand();
    for (CSeatPanel* seat : m_Seats) {
        if (seat) seat->Layout(0);
    }
}

void CCardGameScene::ToggleLanguage()
{
    m_Language = m_Language ? 0 : 1;
    if (m_App) m_App->WriteGameSetInt("Language", m_Language);
    // Of the two buttons the one for the current choice is shown: a nonzero m_Language shows the
    // dialect button and hides the other, zero does the reverse.
    if (m_DialectButton) m_Language ? m_DialectButton->Show() : m_DialectButton->Hide();
    if (m_MandarinButton) m_Language ? m_MandarinButton->Hide() : m_MandarinButton->Show();
    for (CSeatPanel* seat : m_Seats) {
        if (seat) seat->SwitchLanguage(m_Language);
    }
}

void CCardGameScene::SaveScreenshot()
{
    if (!m_App) return;
    int32_t t[6] = {};
    m_App->GetLocalTime(t);
    char name[128];
    // The date and time parts are joined as plain numbers without leading zeros: t[1] = 5 and t[2]
    // = 7 give 507, and hours, minutes and seconds of 9, 3 and 8 give 90308.
    std::snprintf(name, sizeof name, "%s_%d_%d%d_%d", m_App->GetProgramName().c_str(), m_App->GetOwnUserId(), t[0],
                  t[1] * 100 + t[2], t[3] * 10000 + t[4] * 100 + t[5]);
    const std::string folder = m_App->GetExeDir() + "temp\\";
    const std::string path = folder + name + ".jpg";
    if (!m_App->SaveDesktopJpeg(path)) {
        // Nothing was saved: the chat says nothing of a file that does not exist.
        WriteGameLog("截图保存失败:%s", path.c_str());
        return;
    }
    // The folder as a link: cut after its last backslash (a GBK trail byte may be one, so the
    // text is walked character by character), every backslash a slash.
    size_t cut = 0;
    // For C:\g\temp\a.jpg the last backslash is at position 9, so cut becomes 10 and the link text
    // after its prefix is C:/g/temp/. Skipping the byte after a GBK lead byte keeps a character's
    // second half from being taken for a separator.
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsGbkLead(c) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (c == '\\') cut = i + 1;
    }
    std::string link = "file:///";
    for (size_t i = 0; i < cut; ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        // Both bytes of a GBK character are copied unchanged, since turning a trail byte into a
        // slash would destroy the character.
        if (IsGbkLead(c) && i + 1 < cut) {
            link += path[i];
            link += path[++i];
            continue;
        }
        link += c == '\\' ? '/' : static_cast<char>(c);
    }
    Chat("<c=255>[系统]：<c=%d>游戏截图已保存到", kSystemBlue);
    char linked[1100];
    std::snprintf(linked, sizeof linked, "<e=l>%s", link.c_str());
    m_App->AppendLinkedChatText(linked);
    Chat("<c=%d>%s.jpg\r\n", 0x800000, name);
}

void CCardGameScene::CheckOnline()
{
    if (m_App) m_App->SendSceneSignalToAll(kSignalPing, 0, nullptr, 0);
    // The ping leaves other clients 5000 to answer with kSignalPong. Then kEvChatCheck sends
    // kSignalPingList, and OnSceneSignal prints the list that arrives under that number.
    ApplyWait(5000, kEvChatCheck, nullptr, 0, 0);
}

void CCardGameScene::OnSpaceKey(int32_t key)
{
    if (key != 32) return;
    // One key press does one thing, in this order: start, pass, close the settlement. 32 is the
    // space character. The press goes through the posted button messages, so the checks made for a
    // mouse click apply here too.
    if (m_StartButton && m_StartButton->IsVisible()) {
        Press(this, m_StartButton);
    } else if (m_ClaimButtons[0] && FrameVisible(m_ClaimFrame) && m_ClaimButtons[0]->IsClickable()) {
        Press(this, m_ClaimButtons[0]);
    } else if (m_SettlementCloseButton && m_SettlementCloseButton->IsVisible() &&
               m_SettlementCloseButton->IsClickable() && m_SettlementBox &&
               !GetCore()->IsItemAnimating(m_SettlementBox->GetId())) {
        Press(this, m_SettlementCloseButton);
    }
}

// ---- melds shown by the scene itself ----------------------------------------------------------------

void CCardGameScene::ShowMeldCard(int32_t chair, int32_t cardId)
{
    // The ids come from a scene signal, where a missing or wrong chair arrives as -1; that, an
    // invalid card or an empty seat ends the call before a sprite is taken from the pool.
    if (!IsChair(chair) || !IsCard(cardId) || !m_Seats[chair]) return;
    CCardSprite* card = TakeFreeCard();
    if (!card) return;
    card->SetCardId(cardId);
    card->m_FaceUp = 1;
    m_Seats[chair]->AddCard(card, kCardInPlay, 0, 0);
    card->Redraw();
    m_Seats[chair]->Layout(0);
}

namespace {

// A meld of held cards laid at the opening (a 龙 of four, a 坎 of three): face down but for the
// last card on the own chair of a player; then its points and its picture.
void LayHeldMeld(CCardGameScene* scene, const int32_t* ids, int32_t n, int32_t chair, int32_t column, int32_t kind)
{
    CSeatPanel* seat = IsChair(chair) ? scene->m_Seats[chair] : nullptr;
    if (!seat) return;
    const bool mine = chair == OwnChair(scene) && !scene->m_IsLooker;
    CCardSprite* cards[4] = {};
    for (int32_t k = 0; k < n; ++k) {
        // An empty id leaves its place null, and AddMeld is given that null. For a 坎 the fourth
        // place stays null throughout.
        if (!IsCard(ids[k])) continue;
        CCardSprite* card = seat->FindCard(ids[k], kCardInHand);
        if (!card) continue;
        // Out of the hand at once: another chair's hand cards carry no ids, and the next lookup
        // must not hand back this card again.
        card->m_State = kCardInMeld;
        card->SetCardId(ids[k]);
        card->m_FaceUp = mine && k == n - 1;
        card->Redraw();
        cards[k] = card;
    }
    seat->AddMeld(cards[0], cards[1], cards[2], cards[3], column);
    // Payer -1 makes the other three seats pay. The call also counts the meld as a big one, so
    // repeating it for the same cards would pay and count twice.
    scene->ApplyMeldPoints(kind, chair, -1);
    scene->ShowActionEffect(chair, kind);
}

}  // namespace

void CCardGameScene::ShowLongMeld(const int32_t ids[4], int32_t chair)
{
    // The 龙 takes column 0; OnDiscardChosen then starts the chair's 坎 melds at column 1.
    LayHeldMeld(this, ids, 4, chair, 0, kMeldTypeLong);
}

void CCardGameScene::ShowThreeMeld(const int32_t ids[3], int32_t chair, int32_t column)
{
    LayHeldMeld(this, ids, 3, chair, column, kMeldTypeKan);
}

void CCardGameScene::ShowActionEffect(int32_t chair, int32_t kind)
{
    const char* name = nullptr;
    switch (kind) {
    case kMeldTypeChi: name = "吃"; break;
    case kMeldTypePeng: name = "碰"; break;
    case kMeldTypePaoOnPeng: name = "跑"; break;
    case kMeldTypeSao: name = "扫"; break;
    case kMeldTypeTi: name = "提"; break;
    case kMeldTypeLong: name = "龙"; break;
    case kMeldTypeKan: name = "坎"; break;
    default: return;
    }
    CSeatPanel* seat = IsChair(chair) ? m_Seats[chair] : nullptr;
    if (!seat) return;
    ImageFrame frame{};
    GetImageFrameByName(&frame, name, 0);
    if (!frame.imageId) return;
    const SeatPoint p = seat->GetEffectPosition();
    PictureItem* picture = CreatePicture(4, p.x, p.y, frame.imageId, 0, 0, 0, 0, 0, name, kNoColour);
    if (!picture) return;
    // A new picture is made for every call, so its id is handed to the scene's list of pending
    // deletions.
    AddPendingDelete(picture->GetId());
    // The picture starts fully transparent, so showing it here does not flash it at full strength
    // before the fade begins.
    picture->SetAlpha(0.0);
    picture->Show();
    picture->BringToFront(1);
    picture->Refresh();
    const int32_t w = frame.width, h = frame.height;
    // Callers such as OnPengNotice are still building their own event when they call this, so the
    // pair of BeginEvent and EndEvent here nests inside theirs.
    const int32_t event = BeginEvent();
    // The picture is resized between twice its size and its own while it fades in. A step is a
    // tenth of the size but at least 1, because a picture narrower than 10 would give a step of 0.
    ApplyResize(picture, 2 * w, 2 * h, w, h, w / 10 > 0 ? w / 10 : 1, h / 10 > 0 ? h / 10 : 1, 0, 0, 0, nullptr, 0);
    ApplyFade(picture, 0.05, 1.0, 0, 0, 0, nullptr, 0, 0);
    NextEvent();
    ApplyWait(800, 0, nullptr, 0, 0);
    NextEvent();
    // The fades use steps of 0.05, about 20 from clear to solid, with a wait of 800 in between;
    // this one takes the picture back to clear.
    ApplyFade(picture, -0.05, 0.0, 0, 0, 0, nullptr, 0, 0);
    EndEvent();
    RunEvent(event);
}
