// The table's layout at the fullest state a round reaches, on the real scene: what a player must
// act on or read lies in the clear. The claim frame, the auto-play banner, the user's own chat
// bubble, the index at the top of the user's columns, the side seats' melds and discards: no two
// of them overlap, the discards keep off the middle of the table, and the marks of the side
// seats that get ready stay clear of the hands shown at the round's end.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/controls/digit_display.h"
#include "engine/controls/image_button.h"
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

// A chat line of a chair, as the notification brings it.
std::vector<uint8_t> ChatLine(int32_t user, int32_t chair, const char* text)
{
    std::vector<uint8_t> r(128, 0);
    std::memcpy(r.data(), &user, 4);
    std::memcpy(r.data() + 12, &chair, 4);
    std::memcpy(r.data() + 48, text, std::strlen(text));
    return r;
}

class BubbleTest : public LayoutTest {
protected:
    CCardSprite* Face(int32_t cls, int32_t value)
    {
        CCardSprite* card = TakeFree(scene.get());
        if (!card) return nullptr;
        card->SetCardId(Card(cls, value, m_copy++ % 4));
        card->m_FaceUp = 1;
        return card;
    }
    // The table laid with real cards: at each other seat `melds` melds of three, `discards`
    // discards, a card in play at the side seats when `inPlay`, and a hand of backs; the user's
    // hand of `own` cards in columns.
    void Lay(int32_t melds, int32_t discards, bool inPlay, int32_t backs, int32_t own)
    {
        for (int32_t view = 0; view < 3; ++view) {
            CSeatPanel* seat = SeatAt(view);
            for (int32_t r = 0; r < melds - (view == 1 ? 2 : 0); ++r)
                for (int32_t k = 0; k < 3; ++k)
                    if (CCardSprite* c = Face(r % 2, 1 + (3 * r + view) % 10)) seat->AddCard(c, kCardInMeld, r, k);
            for (int32_t i = 0; i < discards; ++i)
                if (CCardSprite* c = Face(i % 2, 1 + (7 * i + view) % 10)) seat->AddCard(c, kCardDiscarded, 0, 0);
            if (inPlay && view != 1)
                if (CCardSprite* c = Face(1, 9)) seat->AddCard(c, kCardInPlay, 0, 0);
            for (int32_t i = 0; i < backs; ++i)
                if (CCardSprite* c = TakeFree(scene.get())) {
                    c->SetCardId(kUnknownCard);
                    seat->AddCard(c, kCardInHand, 0, 0);
                }
            seat->RebuildColumns();
            seat->SnapLayout();
        }
        CSeatPanel* mine = OwnSeat();
        for (int32_t i = 0; i < own; ++i)
            if (CCardSprite* c = Face(i % 2, 1 + i / 2 % 10)) {
                c->SetPlayable(1);
                mine->AddCard(c, kCardInHand, 0, 0);
            }
        mine->ArrangeHand();
        mine->SnapLayout();
        scene->LayoutTable();
    }
    // The bubbles' ten seconds over.
    void HideBubbles()
    {
        for (uint32_t timer = 31; timer < 35; ++timer) scene->OnTimer(timer);
    }
    void Say(int32_t view, const char* text)
    {
        const int32_t chair = scene->ViewSeatToChair(view);
        const std::vector<uint8_t> line = ChatLine(app.users[chair].userId, chair, text);
        scene->ShowChatBubble(line.data(), static_cast<int32_t>(line.size()));
    }
    // What a player reads, as the player sees it now: the cards (but the others' backs and the
    // pile), the plates, the frames and pictures the table laid out, the other bubbles.
    std::vector<Box> ReadBoxes(int32_t exceptView)
    {
        std::vector<Box> boxes;
        for (int32_t i = 0; i < kCardCount; ++i) {
            CCardSprite* card = scene->GetCard(i);
            const GraphicItem* item = card->GetPicture();
            const bool read = card->m_State == kCardInMeld || card->m_State == kCardDiscarded ||
                              card->m_State == kCardInPlay || card->m_State == kCardShown ||
                              (card->m_State == kCardInHand && card->m_ViewSeat == 3);
            if (read && item->visible)
                boxes.push_back({"card " + std::to_string(card->m_CardId) + " of seat " + std::to_string(card->m_ViewSeat),
                                 ItemRect(item)});
        }
        TableBoxes t;
        AddFrames(scene.get(), &t);
        for (const auto* group : {&t.claim, &t.banner, &t.hints, &t.clock})
            boxes.insert(boxes.end(), group->begin(), group->end());
        for (int32_t view = 0; view < 4; ++view) {
            boxes.push_back({"plate " + std::to_string(view), ItemRect(SeatAt(view)->BoundItem())});
            if (view != exceptView && scene->m_ChatFrames[view]->visible)
                boxes.push_back({"bubble " + std::to_string(view), ItemRect(scene->m_ChatFrames[view])});
        }
        return boxes;
    }
    // Each bubble shown lies on the screen over none of it, its text in its middle; the seats
    // whose bubbles show.
    std::vector<int32_t> CheckBubbles(int32_t w, int32_t h)
    {
        std::vector<int32_t> shown;
        for (int32_t view = 0; view < 4; ++view) {
            const CanvasItem* frame = scene->m_ChatFrames[view];
            if (!frame->visible) continue;
            shown.push_back(view);
            const Box bubble{"bubble " + std::to_string(view), ItemRect(frame)};
            EXPECT_GE(bubble.r.left, 0) << Text(bubble);
            EXPECT_GE(bubble.r.top, 0) << Text(bubble);
            EXPECT_LE(bubble.r.right, w) << Text(bubble);
            EXPECT_LE(bubble.r.bottom, h) << Text(bubble);
            EXPECT_EQ(scene->m_ChatTexts[view]->GetX(), frame->GetX());
            EXPECT_EQ(scene->m_ChatTexts[view]->GetY(), frame->GetY());
            for (const std::string& o : Overlaps({bubble}, ReadBoxes(view))) ADD_FAILURE() << o;
        }
        return shown;
    }
    int32_t m_copy = 0;
};

// Late in a round a bubble finds a place that covers no card, frame or label a player reads, or,
// where the table has none left (a narrow table), none shows and the line stands in the chat
// pane; on a large table every seat's shows, also all four at once.
TEST_F(BubbleTest, ABubbleShowsOnlyWhereItCoversNothingAPlayerReads)
{
    for (auto [w, h] : {std::pair<int32_t, int32_t>{786, 721}, {1024, 768}, {1280, 1024}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        Start(w, h);
        scene->m_StartButton->Hide();
        Lay(4, 7, true, 3, 18);
        for (int32_t view = 0; view < 4; ++view) Say(view, "这一手打得好，再来一局吧");
        const std::vector<int32_t> shown = CheckBubbles(w, h);
        if (w == 1280) EXPECT_EQ(shown.size(), 4u);
        scene->CleanupSystem();
        scene.reset();
    }
}

// Early in a round the narrow table of a 1024 x 768 screen has room for each seat's bubble; when
// cards come where a bubble stands, it moves out of their way or goes.
TEST_F(BubbleTest, OnTheNarrowTableABubbleShowsAndGivesWayToTheCards)
{
    Start(786, 721);
    scene->m_StartButton->Hide();
    Lay(0, 1, false, 14, 15);
    for (int32_t view = 0; view < 4; ++view) {
        Say(view, "你好");
        EXPECT_TRUE(scene->m_ChatFrames[view]->visible) << view;
        HideBubbles();
    }
    // The left seat's bubble, then its melds and its card in play where the bubble may stand.
    Say(0, "你好");
    ASSERT_TRUE(scene->m_ChatFrames[0]->visible);
    CSeatPanel* left = SeatAt(0);
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t k = 0; k < 3; ++k) left->AddCard(Face(0, 1 + r), kCardInMeld, r, k);
    left->AddCard(Face(1, 9), kCardInPlay, 0, 0);
    left->Layout(0);
    Settle();
    CheckBubbles(786, 721);
}

}  // namespace
}  // namespace scenetest
