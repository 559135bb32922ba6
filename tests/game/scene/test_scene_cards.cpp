// Card sprites and the seat panels' cards: faces, input, places by state, the own hand's
// columns, dragging between columns, the automatic discard and the sprites' safe deletion.
#include "tests/game/scene/scene_fixture.h"

#include <algorithm>

#include "engine/core/control_record.h"
#include "engine/core/engine_core.h"

namespace scenetest {
namespace {

// A parent that counts what its children tell it; it may delete the child that reports.
class CountingParent : public ControlBase {
public:
    int32_t HandleMessage(EngineMessage* message) override
    {
        if (message) ++counts[message->type];
        if (deleteOn && message && message->type == deleteOn && victim) {
            EngineObject* doomed = victim;
            victim = nullptr;
            doomed->Destroy();
        }
        return 1;
    }
    std::map<int32_t, int32_t> counts;
    int32_t deleteOn = 0;
    EngineObject* victim = nullptr;
};

class CardTest : public SceneTest {
protected:
    // A free sprite given to a seat as a face-up card of the hand.
    CCardSprite* HandCard(CSeatPanel* seat, int32_t id)
    {
        CCardSprite* card = TakeFree(scene.get());
        card->SetCardId(id);
        card->m_FaceUp = 1;
        card->SetPlayable(1);
        seat->AddCard(card, kCardInHand, 0, 0);
        return card;
    }
    std::vector<int32_t> Column(CSeatPanel* seat, int32_t r)
    {
        std::vector<int32_t> ids;
        for (int32_t k = 0; k < seat->m_Columns[r].count; ++k) ids.push_back(seat->m_Columns[r].cards[k]->m_CardId);
        return ids;
    }
    InputEvent EventAt(CCardSprite* card, int32_t x, int32_t y)
    {
        InputEvent e{};
        e.hoveredControl = card->GetControlId();
        e.x = x;
        e.y = y;
        return e;
    }
};

TEST_F(CardTest, FaceCellsOfTheStripAndTheBack)
{
    Start();
    CCardSprite* card = scene->GetCard(0);
    struct Case {
        int32_t id, x;
    } cases[] = {{0, 0}, {9, 288}, {10, 0}, {39, 288}, {40, 320}, {49, 608}, {79, 608}, {56, 6 * 32 + 320}};
    for (const Case& c : cases) {
        EXPECT_EQ(FaceCellX(c.id), c.x) << c.id;
        const ImageFrame f = card->GetFaceFrame(c.id);
        EXPECT_EQ(f.imageId, scene->Images().m_FaceImage);
        EXPECT_EQ(f.x, c.x);
        EXPECT_EQ(f.width, 32);
        EXPECT_EQ(f.height, 126);
    }
    for (int32_t bad : {-1, 80, 1000, -80}) {
        EXPECT_EQ(FaceCellX(bad), -1);
        EXPECT_EQ(card->GetFaceFrame(bad).imageId, scene->Images().m_BackImage) << bad;
        EXPECT_EQ(card->GetFaceFrame(bad).x, 0);
    }
    EXPECT_EQ(card->GetValueFrame(1).x, 0);
    EXPECT_EQ(card->GetValueFrame(11).x, 320);
    EXPECT_EQ(card->GetValueFrame(20).x, 608);
    EXPECT_EQ(card->GetValueFrame(21).imageId, scene->Images().m_BackImage);
    EXPECT_EQ(card->GetValueFrame(0).imageId, scene->Images().m_BackImage);
}

TEST_F(CardTest, CardIdsOutsideTheDeckAreRefusedAndNeverDrawn)
{
    Start();
    CCardSprite* card = scene->GetCard(3);
    EXPECT_TRUE(card->SetCardId(79));
    EXPECT_FALSE(card->SetCardId(80));
    EXPECT_TRUE(LogHas("牌编号错误:80"));
    EXPECT_FALSE(card->SetCardId(-2));
    EXPECT_EQ(card->m_CardId, 79);
    card->m_FaceUp = 1;
    card->Redraw();
    EXPECT_EQ(card->GetPicture()->Record()->sourceX, 608);
    // A hand notice with an id from outside: the card keeps its id; a card without an id shows
    // its back.
    CSeatPanel* own = OwnSeat();
    CCardSprite* a = HandCard(own, 5);
    CCardSprite* b = HandCard(own, 6);
    const int32_t ids[2] = {7, 200};
    own->SetHandCards(ids, 2);
    EXPECT_EQ(a->m_CardId, 7);
    EXPECT_EQ(b->m_CardId, 6);
    b->SetCardId(kUnknownCard);
    b->Redraw();
    EXPECT_EQ(b->GetPicture()->Record()->imageId, static_cast<int32_t>(scene->Images().m_BackImage));
}

TEST_F(CardTest, OnlyCardsOfTheOwnHandListenToThePointer)
{
    Start();
    CCardSprite* own = HandCard(OwnSeat(), 12);
    CCardSprite* other = TakeFree(scene.get());
    SeatAt(0)->AddCard(other, kCardInHand, 0, 0);
    for (int32_t code : {2, 3, 7, 8, 11}) {
        EXPECT_NE(own->m_record->GetEventMessage(code), nullptr) << code;
        EXPECT_EQ(other->m_record->GetEventMessage(code), nullptr) << code;
    }
    // A meld card loses its bindings.
    OwnSeat()->AddMeld(own, nullptr, nullptr, nullptr, -1);
    for (int32_t code : {2, 3, 7, 8, 11}) EXPECT_EQ(own->m_record->GetEventMessage(code), nullptr);
}

TEST_F(CardTest, SpriteMessagesFollowTheCardsState)
{
    Start();
    CCardSprite* card = HandCard(OwnSeat(), 12);
    auto deliver = [&](int32_t type, void* data = nullptr) {
        EngineMessage m{type, data, 0};
        return card->OnMessage(&m);
    };
    m_sound.calls.clear();
    deliver(2);
    EXPECT_EQ(card->m_Hover, 1);
    ASSERT_FALSE(m_sound.calls.empty());
    EXPECT_NE(m_sound.calls.back().find("接触到牌.wav"), std::string::npos);
    deliver(3);
    EXPECT_EQ(card->m_Hover, 0);
    // A click discards (event 210040 with the sprite) unless the card is being dragged.
    scene->heard.clear();
    deliver(8);
    scene->ProcessMessages();
    EXPECT_EQ(scene->Count(kEvDiscardCard), 1);
    ASSERT_EQ(scene->picked.size(), 1u);
    EXPECT_EQ(scene->picked[0], card);
    card->m_Dragging = 1;
    deliver(8);
    scene->ProcessMessages();
    EXPECT_EQ(scene->Count(kEvDiscardCard), 1);
    card->m_Dragging = 0;
    // A right-button release on a card that is not in the hand posts nothing.
    card->m_State = kCardInMeld;
    deliver(7);
    scene->ProcessMessages();
    EXPECT_EQ(scene->Count(kEvCursorBack), 0);
    card->m_State = kCardInHand;
    deliver(7);
    scene->ProcessMessages();
    EXPECT_EQ(scene->Count(kEvCursorBack), 1);
    // Turning face up and down.
    deliver(kCardMsgFaceDown);
    EXPECT_EQ(card->m_FaceUp, 0);
    deliver(kCardMsgFaceUp);
    EXPECT_EQ(card->m_FaceUp, 1);
}

TEST_F(CardTest, MoveCardToWhereItStandsTellsNobody)
{
    Start();
    auto* parent = static_cast<CountingParent*>(scene->RegisterSystemObject(new CountingParent));
    CCardSprite* card = scene->GetCard(10);
    scene->GetCore()->AddChildControl(parent->m_record, card->m_record);
    const int32_t x = card->GetPicture()->GetX(), y = card->GetPicture()->GetY();
    card->MoveCard(x, y, kMoveAtOnce, 0, 0);
    EXPECT_EQ(parent->counts[kCardMsgRelayout], 0);
    card->MoveCard(x + 5, y, kMoveAtOnce, 0, 0);
    EXPECT_EQ(parent->counts[kCardMsgRelayout], 1);
    EXPECT_EQ(card->GetPicture()->GetX(), x + 5);
    // A glide arrives with a redraw, which tells the parent; other ways of moving do nothing.
    card->MoveCard(x + 100, y, kMoveGlide, 20, 0);
    Settle();
    Tick(3);
    EXPECT_EQ(card->GetPicture()->GetX(), x + 100);
    EXPECT_EQ(parent->counts[kCardMsgRelayout], 2);
    card->MoveCard(x, y, 3, 20, 0);
    Tick(5);
    EXPECT_EQ(card->GetPicture()->GetX(), x + 100);
    // A glide that ends face up.
    card->m_FaceUp = 0;
    card->SetCardId(5);
    card->MoveCard(x, y, kMoveGlideFaceUp, 50, 0);
    Settle();
    Tick(3);
    EXPECT_EQ(card->m_FaceUp, 1);
}

TEST_F(CardTest, ASpriteDeletedDuringItsGlideOrItsOwnEventLeavesNothingBehind)
{
    Start();
    // During its glide: the glide's arrival finds no sprite and the scene forgets it.
    CCardSprite* gliding = scene->GetCard(20);
    gliding->MoveCard(900, 700, kMoveGlide, 5, 0);
    Tick(2);
    gliding->Destroy();
    EXPECT_EQ(scene->GetCard(20), nullptr);
    Tick(60);
    // During its own event: the parent deletes the card when it hears of the pointer.
    auto* parent = static_cast<CountingParent*>(scene->RegisterSystemObject(new CountingParent));
    CCardSprite* card = HandCard(OwnSeat(), 3);
    scene->GetCore()->AddChildControl(parent->m_record, card->m_record);
    parent->deleteOn = kCardMsgRelayout;
    parent->victim = card;
    EngineMessage enter{2, nullptr, 0};
    card->OnMessage(&enter);
    int32_t alive = 0;
    for (int32_t i = 0; i < kCardCount; ++i) alive += scene->GetCard(i) != nullptr;
    EXPECT_EQ(alive, 78);
    // A discard event whose sprite went meanwhile names nothing.
    EXPECT_EQ(scene->CardFromMessage(gliding), nullptr);
    // The seat skips the card it still lists.
    OwnSeat()->Layout(1);
    OwnSeat()->RebuildColumns();
    Tick(5);
}

TEST_F(CardTest, PositionsByStateAndSeat)
{
    Start();                         // 1024 x 768: plates at (512, 752), (16, S), (512, 16), (1008, S)
    const int32_t S = 768 * 4 / 10;  // the side seats' row
    struct Case {
        int32_t view, state, row, k, columns, hand, nextMeld, x, y;
    } cases[] = {
        {3, kCardInHand, 0, 0, 1, 1, 0, 512, 673},
        {3, kCardInHand, 2, 1, 5, 14, 0, 512 + 64 - 64, 673 - 30},
        {3, kCardInHand, 1, 5, 3, 9, 0, 512 + 32 - 32, 673},  // beyond four: the anchor row
        {0, kCardInHand, 2, 0, 0, 14, 0, 127, S + 13 - 6},
        {0, kCardInHand, 2, 0, 0, 14, 4, 127, S + 13 - 6 - 32},  // four melds lift the hand
        {1, kCardInHand, 3, 0, 0, 14, 0, 512 + 9 - 13, 95},
        {2, kCardInHand, 3, 0, 0, 14, 4, 897, S + 9 - 13 - 32},
        {3, kCardInMeld, 2, 1, 0, 0, 3, 81 + 64, 673 - 30},
        {0, kCardInMeld, 1, 2, 0, 0, 2, 127 + 60, S + 120 - 32},
        {1, kCardInMeld, 1, 2, 0, 0, 2, 512 + 184 - 32, 95 + 60},
        {2, kCardInMeld, 1, 2, 0, 0, 2, 897 - 60, S + 120 - 32},
        {3, kCardDiscarded, 5, 0, 0, 0, 0, 1024 - 42 - 32, 673 - 30},
        // The others' discards in rows of three: the side seats' rising above their hands, the
        // top seat's running down left of its card in play.
        {0, kCardDiscarded, 0, 0, 0, 0, 0, 127 + 10, S - 123},
        {0, kCardDiscarded, 10, 0, 0, 0, 0, 127 + 10 + 32, S - 123 - 90},
        {1, kCardDiscarded, 5, 0, 0, 0, 0, 512 - 83 - 64, 95 + 30},
        {2, kCardDiscarded, 0, 0, 0, 0, 0, 897 + 19, S - 123},
        {2, kCardDiscarded, 10, 0, 0, 0, 0, 897 + 19 - 32, S - 123 - 90},
        // The cards in play: the user's above the highest column, the side seats' beyond the
        // tips of four-card melds, the top seat's below its hand or, beside a fifth meld column,
        // below the melds.
        {3, kCardInPlay, 0, 0, 0, 0, 0, 512, 673 - 90 - 63 - 2 - 16},
        {0, kCardInPlay, 0, 0, 0, 0, 0, 127 + 90 + 63 + 2 + 16, S + 16},
        {1, kCardInPlay, 0, 0, 0, 0, 4, 512, 95 + 83},
        {1, kCardInPlay, 0, 0, 0, 0, 5, 512, 95 + 90 + 63 + 2 + 16},
        {2, kCardInPlay, 0, 0, 0, 0, 0, 897 - 90 - 63 - 2 - 16, S + 16},
        {3, kCardShown, 1, 2, 3, 0, 0, 512 + 32 - 32, 673 - 60},
        {1, kCardShown, 1, 2, 3, 0, 0, 512, 95 + 60},
        {0, kCardShown, 1, 2, 3, 0, 0, 127 + 60, S + 32 - 32},
        {2, kCardShown, 1, 2, 3, 0, 0, 897 - 60, S + 32 - 32},
        {0, kCardShown, 1, 2, 3, 0, 2, 127 + 60, S + 120 - 32 * 3 - 10},  // beside the melds
        {3, kCardTaken, 1, 2, 3, 0, 0, 512, 673},                         // other states: anchor
    };
    for (const Case& c : cases) {
        CSeatPanel* seat = SeatAt(c.view);
        seat->m_ColumnCount = c.columns;
        seat->m_HandCount = c.hand;
        seat->m_NextMeldColumn = c.nextMeld;
        CCardSprite* card = scene->GetCard(0);
        card->m_State = c.state;
        card->m_Row = c.row;
        card->m_RowPos = c.k;
        const SeatPoint p = seat->GetCardPosition(card);
        EXPECT_EQ(p.x, c.x) << "view " << c.view << " state " << c.state << " row " << c.row;
        EXPECT_EQ(p.y, c.y) << "view " << c.view << " state " << c.state << " row " << c.row;
    }
    struct Named {
        int32_t view;
        SeatPoint effect, hu, deal3;
    } named[] = {{3, {512 - 103, 673 - 182}, {512, 673 - 242}, {512 + 96 - 208, 673}},
                 {0, {127 + 118, S - 93}, {127 + 118, S}, {127, S + 13 - 9}},
                 {1, {512 - 103, 95 + 153}, {512, 95 + 242}, {512 + 9 - 13, 95}},
                 {2, {897 - 118, S - 93}, {897 - 118, S}, {897, S + 9 - 13}}};
    for (const Named& n : named) {
        CSeatPanel* seat = SeatAt(n.view);
        EXPECT_EQ(seat->GetEffectPosition().x, n.effect.x);
        EXPECT_EQ(seat->GetEffectPosition().y, n.effect.y);
        EXPECT_EQ(seat->GetHuPosition().x, n.hu.x);
        EXPECT_EQ(seat->GetHuPosition().y, n.hu.y);
        EXPECT_EQ(seat->GetDealPosition(3).x, n.deal3.x);
        EXPECT_EQ(seat->GetDealPosition(3).y, n.deal3.y);
    }
}

TEST_F(CardTest, HandColumnsPairTheTwoClassesAndLockTheKans)
{
    Start();
    CSeatPanel* own = OwnSeat();
    // Small 一, capital 一, three small 二: {capital 一, small 一} and the locked {二 x3}.
    CCardSprite* small1 = HandCard(own, Card(0, 1, 0));
    CCardSprite* capital1 = HandCard(own, Card(1, 1, 0));
    std::vector<CCardSprite*> twos;
    for (int32_t copy = 0; copy < 3; ++copy) twos.push_back(HandCard(own, Card(0, 2, copy)));
    own->ArrangeHand();
    ASSERT_EQ(own->m_ColumnCount, 2);
    EXPECT_EQ(Column(own, 0), (std::vector<int32_t>{Card(1, 1, 0), Card(0, 1, 0)}));
    EXPECT_EQ(own->m_Columns[0].locked, 0);
    EXPECT_EQ(Column(own, 1), (std::vector<int32_t>{Card(0, 2, 0), Card(0, 2, 1), Card(0, 2, 2)}));
    EXPECT_EQ(own->m_Columns[1].locked, 1);
    EXPECT_EQ(capital1->m_RowPos, 0);
    EXPECT_EQ(small1->m_RowPos, 1);
    // The kan's cards take no click; the others do.
    for (CCardSprite* two : twos) EXPECT_EQ(two->m_record->GetEventMessage(8), nullptr);
    EXPECT_NE(small1->m_record->GetEventMessage(8), nullptr);
    // Drag bounds around the two columns.
    EXPECT_EQ(own->m_DragBounds[0], 512 - 48 - 10);
    EXPECT_EQ(own->m_DragBounds[2], 512 + 48 + 10);
    EXPECT_EQ(own->m_DragBounds[1], 673 - 100);
    EXPECT_EQ(own->m_DragBounds[3], 673);
    // A capital kan beside a small card: two columns, only the kan locked.
    for (int32_t copy = 0; copy < 3; ++copy) HandCard(own, Card(1, 5, copy));
    HandCard(own, Card(0, 5, 3));
    own->ArrangeHand();
    ASSERT_EQ(own->m_ColumnCount, 4);
    EXPECT_EQ(Column(own, 2), (std::vector<int32_t>{Card(0, 5, 3)}));
    EXPECT_EQ(own->m_Columns[2].locked, 0);
    EXPECT_EQ(Column(own, 3).size(), 3u);
    EXPECT_EQ(own->m_Columns[3].locked, 1);
}

TEST_F(CardTest, RebuildingColumnsReadsWhereTheCardsStand)
{
    Start();
    CSeatPanel* own = OwnSeat();
    std::vector<CCardSprite*> cards;
    for (int32_t id : {Card(0, 3, 0), Card(0, 4, 0), Card(1, 4, 0)}) cards.push_back(HandCard(own, id));
    own->ArrangeHand();
    own->SnapLayout();
    // The capital 四 is put by hand to the left of everything: it becomes the first column.
    cards[2]->GetPicture()->MoveTo(300, 673);
    own->RebuildColumns();
    ASSERT_EQ(own->m_ColumnCount, 3);
    EXPECT_EQ(Column(own, 0), (std::vector<int32_t>{Card(1, 4, 0)}));
    EXPECT_EQ(Column(own, 1), (std::vector<int32_t>{Card(0, 3, 0)}));
    // Three equal cards stacked in one place form a locked column.
    CSeatPanel* mine = own;
    for (int32_t copy = 1; copy < 4; ++copy) HandCard(mine, Card(0, 9, copy));
    mine->ArrangeHand();
    mine->SnapLayout();
    mine->RebuildColumns();
    bool lockedNine = false;
    for (int32_t r = 0; r < mine->m_ColumnCount; ++r) {
        if (mine->m_Columns[r].count == 3 && mine->m_Columns[r].locked) lockedNine = true;
    }
    EXPECT_TRUE(lockedNine);
    // Another seat's cards simply count in order.
    CSeatPanel* left = SeatAt(0);
    for (int32_t i = 0; i < 3; ++i) left->AddCard(TakeFree(scene.get()), kCardInHand, 0, 0);
    left->RebuildColumns();
    EXPECT_EQ(left->m_HandCount, 3);
    EXPECT_EQ(left->ChildCard(2)->m_Row, 2);
}

TEST_F(CardTest, DropsSnapToColumnsOrOpenNewOnesOrAreRefused)
{
    Start();
    CSeatPanel* own = OwnSeat();
    // Columns 0..3: 一 (1), 三 (4 cards: 叁 x2 + 三 x2), 五 (1), 七 (1).
    HandCard(own, Card(0, 1, 0));
    for (int32_t id : {Card(1, 3, 0), Card(1, 3, 1), Card(0, 3, 0), Card(0, 3, 1)}) HandCard(own, id);
    CCardSprite* five = HandCard(own, Card(0, 5, 0));
    HandCard(own, Card(0, 7, 0));
    own->ArrangeHand();
    own->SnapLayout();
    ASSERT_EQ(own->m_ColumnCount, 4);
    ASSERT_EQ(own->m_Columns[1].count, 4);
    const int32_t L = own->m_DragBounds[0], R = own->m_DragBounds[2], B = own->m_DragBounds[3];
    struct Case {
        bool fromFullColumn;  // the mover: the top card of the 三 column, else the 五
        int32_t x;
        bool accepted;
        int32_t landX;  // 0: where it was dropped
        int32_t columnsAfter;
    } cases[] = {
        {true, L + 5, true, L + 10, 5},                           // at the left edge: a column of its own
        {false, R - 5, true, R - 10, 4},                          // at the right edge
        {true, L + 42 + 32 * 2 + 20, true, 0, 5},                 // between columns 2 and 3: a column of its own
        {false, L + 42 + 32 * 3 + 2, true, L + 42 + 32 * 3, 3},   // onto column 3 (七)
        {false, L + 42 + 32 * 1 + 26, true, L + 42 + 32 * 2, 4},  // past the middle: column 2
        {false, L + 42 + 32 * 1 + 3, false, 0, 4},                // onto the full column of 三: refused
    };
    for (const Case& c : cases) {
        own->ArrangeHand();
        own->SnapLayout();
        CCardSprite* mover = c.fromFullColumn ? own->m_Columns[1].cards[3] : five;
        const SeatPoint home = own->GetCardPosition(mover);
        const InputEvent drag = EventAt(mover, c.x, B - 40);
        EngineMessage start{11, const_cast<InputEvent*>(&drag), 0};
        mover->OnMessage(&start);
        EXPECT_EQ(mover->m_Dragging, 1);
        const bool accepted = own->DropDraggedCard();
        mover->m_Dragging = 0;
        EXPECT_EQ(accepted, c.accepted) << c.x - L;
        if (c.accepted) {
            EXPECT_EQ(mover->GetPicture()->GetX(), c.landX ? c.landX : c.x) << c.x - L;
            own->RebuildColumns();
            EXPECT_EQ(own->m_ColumnCount, c.columnsAfter) << c.x - L;
        } else {
            EXPECT_EQ(mover->GetPicture()->GetX(), home.x);
            EXPECT_EQ(mover->GetPicture()->GetY(), home.y);
        }
        EXPECT_EQ(own->m_DragEvent.hoveredControl, 0);
    }
    // Without a kept drag a drop does nothing.
    EXPECT_FALSE(own->DropDraggedCard());
}

TEST_F(CardTest, ARightButtonDragWithThePointerRearrangesTheHand)
{
    Start();
    CSeatPanel* own = OwnSeat();
    CCardSprite* one = HandCard(own, Card(0, 1, 0));
    HandCard(own, Card(0, 4, 0));
    CCardSprite* nine = HandCard(own, Card(0, 9, 0));
    own->ArrangeHand();
    own->SnapLayout();
    Tick(2);
    ASSERT_EQ(own->m_ColumnCount, 3);
    // The 九 is taken from the right and dropped to the left of the 一.
    GraphicItem* item = nine->GetPicture();
    const int32_t startX = item->GetX(), y = item->GetY() - 40;
    PointerTo(startX, y);
    scene->OnRButtonDown(0, startX, y);
    scene->ProcessMessages();
    for (int32_t x = startX - 10; x >= own->m_DragBounds[0]; x -= 10) PointerTo(x, y);
    PointerTo(own->m_DragBounds[0] - 20, y);  // beyond the bounds: the card stops at them
    EXPECT_EQ(nine->m_Dragging, 1);
    EXPECT_EQ(item->GetX(), own->m_DragBounds[0]);
    scene->OnRButtonUp(0, 0, 0);
    scene->ProcessMessages();
    Settle();
    EXPECT_EQ(nine->m_Dragging, 0);
    EXPECT_EQ(nine->m_Row, 0);
    EXPECT_EQ(one->m_Row, 1);
    const SeatPoint p = own->GetCardPosition(nine);
    EXPECT_EQ(item->GetX(), p.x);
    EXPECT_GE(scene->Count(kEvCursorBack), 1);
}

// After 不打 the banker pulls a card out of the hand onto the table and it is covered, as the hint
// says; on the own turn a card pulled out is played. A drag that stays in the hand only moves the
// card, and at any other time a card pulled out goes back to its place.
TEST_F(CardTest, ACardDraggedOutOfTheHandIsCoveredOrPlayed)
{
    Start();
    CSeatPanel* own = OwnSeat();
    std::vector<CCardSprite*> hand;
    for (int32_t v : {1, 4, 6, 9}) hand.push_back(HandCard(own, Card(0, v, 0)));
    own->ArrangeHand();
    own->SnapLayout();
    Tick(2);
    TileStatusRecord& t = app.store.m_Start.m_Status.m_Tile;
    t.m_CurrentChair = app.chair;  // the banker
    t.m_ActiveChair = app.chair;
    scene->SendNoDiscard();
    ASSERT_EQ(scene->m_WaitState, kWaitNoDiscard);
    ASSERT_TRUE(scene->m_CoverHintPicture->visible);
    // A right-button drag of the card `rise` pixels up, and its release.
    auto drag = [&](CCardSprite* card, int32_t rise) {
        GraphicItem* item = card->GetPicture();
        const int32_t x = item->GetX(), y = item->GetY() - 40;
        PointerTo(x, y);
        scene->OnRButtonDown(0, x, y);
        scene->ProcessMessages();
        for (int32_t dy = 10; dy <= rise; dy += 10) PointerTo(x, y - dy);
        scene->OnRButtonUp(0, x, y - rise);
        scene->ProcessMessages();
        Settle();
    };
    auto sent = [&](const std::string& what) {
        int32_t n = 0;
        for (const auto& r : app.requests) n += r.what == what;
        return n;
    };
    const size_t before = app.requests.size();
    drag(hand[1], 60);
    EXPECT_EQ(app.requests.size(), before) << "a drag within the hand sends nothing";
    EXPECT_TRUE(scene->m_CoverHintPicture->visible);
    drag(hand[2], 260);
    ASSERT_EQ(app.requests.size(), before + 1);
    const auto& cover = app.requests.back();
    EXPECT_EQ(cover.what, "signal");
    EXPECT_EQ(cover.word, kSignalNoPlay);
    EXPECT_EQ(cover.wait, 1);
    EXPECT_EQ(cover.cards, std::vector<int32_t>{Card(0, 6, 0)});
    EXPECT_FALSE(scene->m_CoverHintPicture->visible);
    // Until the table answers, the covered card stands at its place in the hand.
    EXPECT_EQ(hand[2]->m_State, kCardInHand);
    EXPECT_EQ(hand[2]->GetPicture()->GetY(), own->GetCardPosition(hand[2]).y);

    // The own turn: a card pulled out is played.
    scene->m_WaitState = kWaitDiscard;
    scene->m_DiscardSent = 0;
    drag(hand[3], 260);
    ASSERT_EQ(sent("discard"), 1);
    EXPECT_EQ(app.requests.back().word, Card(0, 9, 0));

    // Claims under way: nothing to take; the card goes back.
    scene->m_WaitState = kWaitClaims;
    const size_t now = app.requests.size();
    drag(hand[0], 260);
    EXPECT_EQ(app.requests.size(), now);
    EXPECT_EQ(hand[0]->GetPicture()->GetX(), own->GetCardPosition(hand[0]).x);
    EXPECT_EQ(hand[0]->GetPicture()->GetY(), own->GetCardPosition(hand[0]).y);
}

TEST_F(CardTest, FindCardFallsBackToTheLastCardInThatState)
{
    Start();
    CSeatPanel* left = SeatAt(0);
    for (int32_t i = 0; i < 4; ++i) left->AddCard(TakeFree(scene.get()), kCardInHand, 0, 0);
    left->RebuildColumns();
    EXPECT_EQ(left->FindCard(33, kCardInHand), left->ChildCard(3));
    left->ChildCard(1)->SetCardId(33);
    EXPECT_EQ(left->FindCard(33, kCardInHand), left->ChildCard(1));
    EXPECT_EQ(left->FindCard(33, kCardInMeld), nullptr);
    EXPECT_EQ(SeatAt(1)->FindCard(0, kCardInHand), nullptr);
}

TEST_F(CardTest, AutomaticDiscardTakesTheTopOfTheFirstFreeColumn)
{
    Start();
    CSeatPanel* own = OwnSeat();
    // Only locked columns: nothing is posted.
    for (int32_t copy = 0; copy < 3; ++copy) HandCard(own, Card(0, 2, copy));
    own->ArrangeHand();
    scene->heard.clear();
    own->AutoPickDiscard();
    scene->ProcessMessages();
    EXPECT_EQ(scene->Count(kEvAutoDiscard), 0);
    // Columns {二 x3 locked}, {叁, 三}, {四}: the top of the first free column, the small 三.
    CCardSprite* small3 = HandCard(own, Card(0, 3, 0));
    CCardSprite* capital3 = HandCard(own, Card(1, 3, 0));
    CCardSprite* four = HandCard(own, Card(0, 4, 0));
    own->ArrangeHand();
    own->AutoPickDiscard();
    scene->ProcessMessages();
    ASSERT_EQ(scene->picked.size(), 1u);
    EXPECT_EQ(scene->picked.back(), small3);
    // The small 三 may not be discarded now (after a chi): the card below it in its column.
    own->DimCardsOfIndex(3);
    own->AutoPickDiscard();
    scene->ProcessMessages();
    EXPECT_EQ(scene->picked.back(), capital3);
    // The whole column dimmed: the next column's top.
    own->DimCardsOfIndex(13);
    own->AutoPickDiscard();
    scene->ProcessMessages();
    EXPECT_EQ(scene->picked.back(), four);
    // Everything free dimmed: the bottom card of the first free column.
    own->DimCardsOfIndex(4);
    own->AutoPickDiscard();
    scene->ProcessMessages();
    EXPECT_EQ(scene->picked.back(), capital3);
    own->ClearDim();
    EXPECT_EQ(small3->m_NotPlayable, 0);
}

TEST_F(CardTest, CardsMoveBetweenHandMeldPlayAndDiscards)
{
    Start();
    CSeatPanel* own = OwnSeat();
    CSeatPanel* right = SeatAt(2);
    CCardSprite* a = HandCard(own, Card(0, 6, 0));
    CCardSprite* b = HandCard(own, Card(0, 6, 1));
    CCardSprite* c = HandCard(own, Card(1, 6, 0));
    EXPECT_EQ(own->CountHandCards(), 3);
    EXPECT_EQ(own->CountInHand(Card(0, 6, 3)), 2);
    EXPECT_TRUE(own->HasPairOfThree(1));
    int32_t ids[kMaxHandIds];
    EXPECT_EQ(own->GetHandCards(ids), 3);
    EXPECT_EQ(ids[2], Card(1, 6, 0));
    EXPECT_EQ(ids[3], -1);
    // The capital card goes into play, then to the discards.
    own->PlayFromHand(Card(1, 6, 0));
    EXPECT_EQ(c->m_State, kCardInPlay);
    EXPECT_EQ(own->CountHandCards(), 2);
    own->DiscardCardsInPlay();
    EXPECT_EQ(c->m_State, kCardDiscarded);
    EXPECT_EQ(c->m_Row, 0);
    EXPECT_EQ(own->m_DiscardCount, 1);
    // The right seat takes the two as a meld (adopted from the own seat).
    right->AddMeld(a, b, nullptr, nullptr, -1);
    EXPECT_TRUE(right->HasChild(a));
    EXPECT_FALSE(own->HasChild(a));
    EXPECT_EQ(a->m_State, kCardInMeld);
    EXPECT_EQ(b->m_RowPos, 1);
    EXPECT_EQ(right->m_NextMeldColumn, 1);
    right->ShowMeldFaces(0);
    EXPECT_EQ(a->m_FaceShown, 1);
    right->HideMeldFaces(0);
    EXPECT_EQ(a->m_FaceShown, 0);
    Settle();
    const SeatPoint p = right->GetCardPosition(b);
    EXPECT_EQ(b->GetPicture()->GetX(), p.x);
    EXPECT_EQ(b->GetPicture()->GetY(), p.y);
    own->ClearCards();
    EXPECT_EQ(own->m_ChildCount, 0);
    EXPECT_EQ(own->m_DiscardCount, 0);
}

TEST_F(CardTest, ViewingTheDiscardsMarksAndSpreadsThemUntilThePointerLeaves)
{
    Start();
    CSeatPanel* seat = SeatAt(1);
    std::vector<CCardSprite*> discards;
    for (int32_t i = 0; i < 3; ++i) {
        CCardSprite* card = TakeFree(scene.get());
        card->SetCardId(i);
        card->m_FaceUp = 1;
        seat->AddCard(card, kCardDiscarded, 0, 0);
        discards.push_back(card);
    }
    seat->SnapLayout();
    EngineMessage mark{kSeatMsgMarkDiscards, nullptr, 0};
    seat->OnMessage(&mark);
    EXPECT_EQ(discards[0]->m_BackColour, 255u);
    EngineMessage spread{kSeatMsgSpreadDiscards, nullptr, 0};
    seat->OnMessage(&spread);
    const SeatPoint last = seat->GetDiscardPosition(2);
    EXPECT_EQ(discards[0]->GetPicture()->GetY(), last.y - 64);
    // The pointer on one of the discards keeps the viewing; elsewhere it ends.
    InputEvent on{};
    on.hoveredControl = discards[1]->GetControlId();
    EngineMessage stay{kSeatMsgEndViewing, &on, 0};
    seat->OnMessage(&stay);
    EXPECT_EQ(discards[0]->m_BackColour, 255u);
    InputEvent off{};
    EngineMessage end{kSeatMsgEndViewing, &off, 0};
    seat->OnMessage(&end);
    EXPECT_EQ(discards[0]->m_BackColour, kNoColour);
    EXPECT_EQ(discards[0]->GetPicture()->GetY(), seat->GetDiscardPosition(0).y);
}

}  // namespace
}  // namespace scenetest
