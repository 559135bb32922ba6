// The table's layout at the fullest state a round reaches, on the real scene: what a player must
// act on or read lies in the clear. The claim frame, the auto-play banner, the user's own chat
// bubble, the index at the top of the user's columns, the side seats' melds and discards: no two
// of them overlap, the discards keep off the middle of the table, and the marks of the side
// seats that get ready stay clear of the hands shown at the round's end.
#include <algorithm>
#include <vector>

#include "engine/controls/digit_display.h"
#include "tests/game/scene/layout_boxes.h"
#include "tests/game/scene/scene_fixture.h"

namespace scenetest {
namespace {

// More than a round ever showed in hundreds of refereed rounds (at most ten discards and five
// melds a seat, ten columns in the user's hand).
constexpr int32_t kDiscards = 12;
constexpr int32_t kMelds = 5;
constexpr int32_t kColumns = 10;

class LayoutTest : public SceneTest {
protected:
    // Where a card of the seat in the state, row and place would stand.
    SeatPoint At(CSeatPanel* seat, int32_t state, int32_t row, int32_t pos)
    {
        CCardSprite probe(0);
        probe.m_State = state;
        probe.m_Row = row;
        probe.m_RowPos = pos;
        return seat->GetCardPosition(&probe);
    }
    // The boxes of a side seat in its fullest state: five melds of four cards each (the hand
    // above them raised), or a full hand of fifteen beside two melds; twelve discards; a card in
    // play.
    void Side(int32_t view, TableBoxes* t)
    {
        std::vector<Box>* melds = &t->sideMelds;
        std::vector<Box>* discards = &t->sideDiscards;
        std::vector<Box>* hand = &t->sideHands;
        CSeatPanel* seat = SeatAt(view);
        const std::string name = view == 0 ? "left " : "right ";
        t->inPlay.push_back({name + "card in play", CardRect(seat->GetInPlayPosition(), 0)});
        for (int32_t r = 0; r < kMelds; ++r)
            for (int32_t k = 0; k < 4; ++k)
                melds->push_back({name + "meld " + std::to_string(r), CardRect(seat->GetMeldPosition(r, k), 90)});
        for (int32_t r = 0; r < kDiscards; ++r)
            discards->push_back({name + "discard " + std::to_string(r), CardRect(seat->GetDiscardPosition(r), 0)});
        for (auto [meldColumns, cards] : {std::pair<int32_t, int32_t>{kMelds, 7}, {2, 15}}) {
            seat->m_NextMeldColumn = meldColumns;
            seat->m_HandCount = cards;
            for (int32_t r = 0; r < cards; ++r)
                hand->push_back({name + "hand " + std::to_string(r), CardRect(At(seat, kCardInHand, r, 0), 90)});
        }
        seat->m_NextMeldColumn = 0;
        seat->m_HandCount = 0;
    }
};

TEST_F(LayoutTest, NothingAPlayerMustSeeLiesUnderAnotherThingAtTheFullestState)
{
    // The demo's table on a 1024 x 768 screen (786 x 721), a small screen's (780 x 720), one
    // from a wider low screen, a whole 1024 x 768 one and a large one.
    for (auto [w, h] : {std::pair<int32_t, int32_t>{786, 721}, {780, 720}, {960, 720}, {1024, 768}, {1280, 1024}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        Start(w, h);
        TableBoxes t;
        Side(0, &t);
        Side(2, &t);
        // The user's hand of ten columns, four cards high: the top of each card shows its index.
        CSeatPanel* own = OwnSeat();
        own->m_ColumnCount = kColumns;
        for (int32_t r = 0; r < kColumns; ++r)
            for (int32_t k = 0; k < 4; ++k)
                t.ownIndex.push_back({"own column " + std::to_string(r), IndexStrip(At(own, kCardInHand, r, k))});
        own->m_ColumnCount = 0;
        for (int32_t r = 0; r < kDiscards; ++r)
            t.ownCards.push_back({"own discard " + std::to_string(r), CardRect(own->GetDiscardPosition(r), 0)});
        t.ownCards.push_back({"own card in play", CardRect(own->GetInPlayPosition(), 90)});
        // The top seat's melds and discards, and the pile.
        CSeatPanel* top = SeatAt(1);
        for (int32_t r = 0; r < kMelds; ++r)
            for (int32_t k = 0; k < 4; ++k) t.others.push_back({"top meld", CardRect(top->GetMeldPosition(r, k), 0)});
        for (int32_t r = 0; r < kDiscards; ++r)
            t.others.push_back({"top discard " + std::to_string(r), CardRect(top->GetDiscardPosition(r), 0)});
        top->m_NextMeldColumn = kMelds;
        t.inPlay.push_back({"top card in play", CardRect(top->GetInPlayPosition(), 90)});
        top->m_NextMeldColumn = 0;
        for (int32_t i = 0; i < kCardCount; ++i)
            if (scene->GetCard(i)->m_State == kCardFree)
                t.middle.push_back({"pile", ItemRect(scene->GetCard(i)->GetPicture())});
        // The frames and pictures as the table laid them out; the bubble's frame stands in its
        // rectangle.
        AddFrames(scene.get(), &t);
        EXPECT_EQ(ItemRect(scene->m_ChatFrames[3]).left, t.bubble[0].r.left);
        for (const std::string& o : TableOverlaps(t)) ADD_FAILURE() << o;
        // Everything of these on the screen.
        for (const auto* boxes : {&t.claim, &t.banner, &t.bubble, &t.hints, &t.sideDiscards, &t.inPlay, &t.others}) {
            for (const Box& box : *boxes) {
                EXPECT_GE(box.r.left, 0) << Text(box);
                EXPECT_GE(box.r.top, 0) << Text(box);
                EXPECT_LE(box.r.right, w) << Text(box);
                EXPECT_LE(box.r.bottom, h) << Text(box);
            }
        }
        scene->CleanupSystem();
        scene.reset();
    }
}

// At the round's end every hand lies face up and the points of the round stand beside the plates;
// a seat that gets ready shows its mark where neither its shown hand, its melds and discards nor
// its points lie.
TEST_F(LayoutTest, AReadyMarkStaysClearOfTheShownHandAndThePoints)
{
    Start(786, 721);
    for (int32_t view : {0, 1, 2}) {
        SCOPED_TRACE("view " + std::to_string(view));
        CSeatPanel* seat = SeatAt(view);
        for (int32_t k = 0; k < 3; ++k) seat->AddCard(TakeFree(scene.get()), kCardInMeld, 0, k);
        for (int32_t k = 0; k < 3; ++k) seat->AddCard(TakeFree(scene.get()), kCardInMeld, 1, k);
        for (int32_t i = 0; i < 6; ++i) seat->AddCard(TakeFree(scene.get()), kCardDiscarded, 0, 0);
        std::vector<int32_t> ids;
        for (int32_t v = 1; v <= 8; ++v) {
            CCardSprite* card = TakeFree(scene.get());
            seat->AddCard(card, kCardInHand, 0, 0);
            ids.push_back(Card(0, v, 0));
        }
        seat->ShowHandAtEnd(ids.data(), static_cast<int32_t>(ids.size()));
        seat->ArrangeShownHand();
        seat->SnapShownLayout();
        seat->AddScore(-1234);
        seat->ShowReadyMark();
        ASSERT_TRUE(seat->m_ReadyMark->visible);
        const RectI mark = ItemRect(seat->m_ReadyMark);
        EXPECT_GE(mark.left, 0);
        EXPECT_LE(mark.right, 786);
        EXPECT_GE(mark.top, 0);
        std::vector<Box> apart = {{"the points' label", ItemRect(seat->m_PointsPicture)},
                                  {"the plate", ItemRect(seat->BoundItem())}};
        for (int32_t i = 0; i < seat->m_ChildCount; ++i) apart.push_back({"a card", ItemRect(seat->ChildCard(i)->GetPicture())});
        for (int32_t i = 0; i < 10; ++i)
            if (const PictureItem* digit = seat->m_ScoreDisplay->GetDigitItem(i); digit && digit->visible)
                apart.push_back({"a digit of the points", ItemRect(digit)});
        for (const Box& box : apart) EXPECT_FALSE(Overlap(mark, box.r)) << "the mark lies under " << Text(box);
    }
}

}  // namespace
}  // namespace scenetest
