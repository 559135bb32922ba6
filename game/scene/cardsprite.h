// One of the 80 cards of the table: an engine control with one picture item that shows the
// card's face or back, glides across the table and turns the user's mouse input on a card of the
// own hand into events (hover, a left click to discard, a right-button drag that the seat panel
// uses to rearrange the hand). Sprites are made once and recycled through their states.
#pragma once

#include <cstdint>

#include "engine/core/engine_object.h"
#include "engine/resource/image_record.h"

class PictureItem;
class CCardGameScene;

// Table states of a card.
enum : int32_t {
    kCardTaken = 0,  // taken out of the pile, not yet placed
    kCardFree = 1,   // free in the pile
    kCardInHand = 2,
    kCardInMeld = 3,
    kCardDiscarded = 4,
    kCardInPlay = 5,  // the card just turned up or discarded, shown at the seat
    kCardShown = 7,   // a hand shown at the settlement
};

// How MoveCard moves a card.
enum : int32_t {
    kMoveAtOnce = 0,
    kMoveGlide = 1,
    kMoveGlideToo = 2,
    kMoveGlideFaceUp = 5,
    kMoveGlideFaceDown = 6,
};

// Messages between a card, its seat panel and itself.
enum : int32_t {
    kCardMsgRelayout = 14,  // to the panel: lay the cards out again
    kCardMsgDrag = 31,      // to the panel: a right-button drag of this card (the input record)
    kCardMsgFaceUp = 31,    // to the card itself
    kCardMsgFaceDown = 32,
    kCardMsgRedraw = 33,
};

constexpr int32_t kCardCount = 80;
constexpr int32_t kCardWidth = 32;
constexpr int32_t kCardHeight = 126;
// A card id this client does not know (another player's hidden card).
constexpr int32_t kUnknownCard = -1;

class CCardSprite : public ControlBase {
public:
    explicit CCardSprite(int32_t index);
    // The scene that keeps the sprite in its table of cards; it is told when the sprite goes.
    void SetOwner(CCardGameScene* scene) { m_Owner = scene; }

    // ---- engine operations ----
    int32_t HandleMessage(EngineMessage* message) override { return OnMessage(message); }
    void OnCreate() override;
    void Cleanup() override;
    void Show() override;
    void Hide() override;
    virtual void Redraw();

    int32_t OnMessage(EngineMessage* message);
    void SetImages(uint32_t faceImage, uint32_t backImage);
    void ShowFrame(const ImageFrame& frame);
    void SetBackColour(uint32_t colour);
    // The face cell of a card id 0-79; the back for any other id.
    ImageFrame GetFaceFrame(int32_t cardId) const;
    // The face cell of card index n (1-20: class x 10 + value); the back for any other n.
    ImageFrame GetValueFrame(int32_t n) const;
    void MoveCard(int32_t x, int32_t y, int32_t how, double speed, int32_t eventId);

    // The card's id: -1 (unknown) or 0-79. Any other id is refused with a log line and the card
    // keeps its id: it is never drawn from outside the face strip.
    bool SetCardId(int32_t cardId);
    // Input enabled (the card may be clicked or dragged).
    void SetPlayable(int32_t playable);
    PictureItem* GetPicture() const { return m_Picture; }
    // An own hand card: playable, face up, known, on the own seat, in the hand.
    bool IsOwnHandCard() const;
    // A glide of the card is under way: started by the engine, or asked for and not yet taken in
    // (the engine counts a timed action only from the next tick on).
    bool IsMoving() const;
    // The card's glides were cancelled without their arrivals (the round's reset).
    void ForgetGlides() { m_GlidesUnderWay = 0; }

    // ---- the card (read and written by the seat panels and the scene) ----
    int32_t m_CardId = kUnknownCard;
    int32_t m_OwnerChair = -1;
    int32_t m_ViewSeat = -1;
    int32_t m_State = kCardFree;
    int32_t m_FaceUp = 0;
    int32_t m_Hover = 0;
    int32_t m_Playable = 0;
    int32_t m_Dragging = 0;
    int32_t m_FaceShown = 0;
    int32_t m_Row = -1;
    int32_t m_RowPos = -1;
    int32_t m_Index;
    uint32_t m_FaceImage = 0;
    uint32_t m_BackImage = 0;
    int32_t m_Marked = 0;
    int32_t m_NotPlayable = 0;
    uint32_t m_BackColour;
    PictureItem* m_Picture = nullptr;
    int32_t m_EventId = 0;

private:
    void BindInput(bool own);
    void RelayoutAfterArrival();
    CCardGameScene* m_Owner = nullptr;
    int32_t m_GlidesUnderWay = 0;
};

// The face strip's cell of a card id: x = ((id mod 10) + (id / 40) x 10) x 32; -1 for an id
// outside 0..79.
int32_t FaceCellX(int32_t cardId);
