#include "game/scene/cardsprite.h"

#include "engine/core/control_record.h"
#include "engine/core/engine_core.h"
#include "engine/core/graphic_item.h"
#include "engine/input/input_manager.h"
#include "engine/render/item_kinds.h"
#include "engine/resource/resource_manager.h"
#include "engine/util/gamelog.h"
#include "game/scene/cardgamescene.h"
#include "game/scene/sceneevents.h"

namespace {

// The input events an own hand card listens to: enter, leave, right drag, right release, click.
constexpr int32_t kCardInput[] = {2, 3, 11, 7, 8};
constexpr uint32_t kPictureBinding = kControlDeletesItem | kControlDiesWithItem;

}  // namespace

int32_t FaceCellX(int32_t cardId)
{
    if (cardId < 0 || cardId >= kCardCount) return -1;
    return ((cardId % 10) + (cardId / 40) * 10) * kCardWidth;
}

CCardSprite::CCardSprite(int32_t index) : m_Index(index), m_BackColour(kNoColour) {}

void CCardSprite::OnCreate()
{
    m_Picture = CreatePicture(4, -100, -100, 0, 0, 0, 0, 0, 0, "主牌体", kNoColour);
    if (m_Picture) {
        m_Picture->Show();
        if (m_core && m_record) m_core->BindControl(m_record, m_Picture, kPictureBinding);
    }
    m_EventId = NewEventId();
}

void CCardSprite::Cleanup()
{
    // The scene forgets the sprite before it goes: nothing it keeps points here afterwards.
    if (m_Owner) m_Owner->ForgetCard(this);
    m_Owner = nullptr;
    m_Picture = nullptr;
}

void CCardSprite::Show()
{
    if (!m_Picture) return;
    m_Picture->Show();
    m_Picture->Refresh();
}

void CCardSprite::Hide()
{
    if (!m_Picture) return;
    m_Picture->Hide();
    m_Picture->Refresh();
}

void CCardSprite::SetImages(uint32_t faceImage, uint32_t backImage)
{
    m_FaceImage = faceImage;
    m_BackImage = backImage;
}

bool CCardSprite::SetCardId(int32_t cardId)
{
    if (cardId < kUnknownCard || cardId >= kCardCount) {
        WriteGameLog("牌编号错误:%d,不在0到79之间", cardId);
        return false;
    }
    m_CardId = cardId;
    return true;
}

void CCardSprite::SetPlayable(int32_t playable)
{
    m_Playable = playable ? 1 : 0;
    if (m_record) m_record->enabled = m_Playable;
}

bool CCardSprite::IsMoving() const
{
    if (m_GlidesUnderWay > 0) return true;
    return m_core && m_Picture && m_core->IsItemAnimating(m_Picture->GetId());
}

bool CCardSprite::IsOwnHandCard() const
{
    return m_Playable && m_FaceUp && m_CardId >= 0 && m_ViewSeat == 3 && m_State == kCardInHand;
}

ImageFrame CCardSprite::GetFaceFrame(int32_t cardId) const
{
    const int32_t x = FaceCellX(cardId);
    if (x < 0) return ImageFrame{m_BackImage, 0, 0, kCardWidth, kCardHeight, nullptr};
    return ImageFrame{m_FaceImage, x, 0, kCardWidth, kCardHeight, nullptr};
}

ImageFrame CCardSprite::GetValueFrame(int32_t n) const
{
    if (n < 1 || n > 20) return ImageFrame{m_BackImage, 0, 0, kCardWidth, kCardHeight, nullptr};
    return ImageFrame{m_FaceImage, (n - 1) * kCardWidth, 0, kCardWidth, kCardHeight, nullptr};
}

void CCardSprite::ShowFrame(const ImageFrame& frame)
{
    if (!m_Picture) return;
    m_Picture->SetSize(frame.width, frame.height);
    m_Picture->SetImageFrame(frame, m_BackColour);
    m_Picture->Refresh();
}

void CCardSprite::SetBackColour(uint32_t colour)
{
    m_BackColour = colour;
    if (!m_Picture) return;
    m_Picture->SetBackColour(colour);
    m_Picture->Refresh();
}

void CCardSprite::BindInput(bool own)
{
    if (!m_record) return;
    for (int32_t code : kCardInput) m_record->SetEventMessage(code, 0, 0, nullptr);
    if (!own) return;
    for (int32_t code : kCardInput) m_record->SetEventMessage(code, code, m_record->controlId, nullptr);
}

void CCardSprite::Redraw()
{
    BindInput(m_State == kCardInHand && m_ViewSeat == 3);
    const bool face = (m_FaceUp || m_FaceShown) && m_CardId >= 0;
    ShowFrame(face ? GetFaceFrame(m_CardId) : GetFaceFrame(kUnknownCard));
}

void CCardSprite::MoveCard(int32_t x, int32_t y, int32_t how, double speed, int32_t eventId)
{
    if (!m_Picture || !m_record) return;
    if (m_Picture->GetX() == x && m_Picture->GetY() == y) return;
    int32_t arrival;
    switch (how) {
    case kMoveAtOnce:
        m_Picture->MoveTo(x, y);
        m_Picture->Refresh();
        SendToParent(kCardMsgRelayout, nullptr);
        return;
    case kMoveGlide:
    case kMoveGlideToo: arrival = kCardMsgRedraw; break;
    case kMoveGlideFaceUp: arrival = kCardMsgFaceUp; break;
    case kMoveGlideFaceDown: arrival = kCardMsgFaceDown; break;
    default: return;
    }
    // The arrival names the sprite by its control id: a sprite deleted during the glide is simply
    // not found when it ends.
    if (ApplyMove(m_Picture, eventId, x, y, speed, 0, arrival, nullptr, m_record->controlId) != 0) {
        ++m_GlidesUnderWay;
    }
}

// A glide's arrival reaches the card while the glide still counts as running, and the panel's
// layout passes over moving cards: the panel is told through the queue, once the glide is over,
// so that a card that arrives somewhere else than its place is sent on.
void CCardSprite::RelayoutAfterArrival()
{
    if (m_core && m_record && m_record->parentId != 0) {
        m_core->PostMessage(m_record->parentId, kCardMsgRelayout, nullptr, 1);
    }
}

int32_t CCardSprite::OnMessage(EngineMessage* message)
{
    if (!message) return 1;
    // Each case does its own work first and then tells others: a receiver may delete this sprite,
    // so nothing of it is touched after a message has gone out.
    switch (message->type) {
    case 2:
        if (!IsOwnHandCard()) return 1;
        m_Hover = 1;
        if (m_core) m_core->GetSoundPlayer()->PlaySound("接触到牌.wav");
        SendToParent(kCardMsgRelayout, nullptr);
        return 1;
    case 3:
        if (!IsOwnHandCard()) return 1;
        m_Dragging = 0;
        m_Hover = 0;
        SendToParent(kCardMsgRelayout, nullptr);
        return 1;
    case 11: {
        if (!IsOwnHandCard() || !m_core) return 1;
        m_Dragging = 1;
        // The cursor is set at once: a cursor handle must not wait in the queue as a data block.
        if (InputManager* input = FindInputManager(m_core)) {
            input->SetCursorResource(static_cast<int32_t>(ResourceManager::GetInstance()->GetCursor("移牌")));
        }
        SendToParent(kCardMsgDrag, message->data);
        return 1;
    }
    case 7:
        // The release's input record is a copy made for this delivery: the result is always 1 so
        // that the engine frees it, also when the release is refused.
        if (!(m_Playable && m_FaceUp && m_CardId >= 0)) return 1;
        if (m_ViewSeat != 3 || m_State != kCardInHand || !m_core) return 1;
        m_Dragging = 0;
        m_core->PostSystemMessage(kEvCursorBack, nullptr);
        SendToParent(7, nullptr);
        return 1;
    case 8:
        if (m_Playable && m_FaceUp && m_CardId >= 0 && !m_Dragging && m_State == kCardInHand && m_core) {
            m_core->PostSystemMessage(kEvDiscardCard, this);
        }
        return 1;
    case kCardMsgFaceUp:
    case kCardMsgFaceDown:
    case kCardMsgRedraw:
        // A glide's arrival (or the same asked for by the scene): turned as asked, redrawn.
        if (m_GlidesUnderWay > 0) --m_GlidesUnderWay;
        if (message->type != kCardMsgRedraw) m_FaceUp = message->type == kCardMsgFaceUp ? 1 : 0;
        Redraw();
        RelayoutAfterArrival();
        return 1;
    default: return 1;
    }
}
