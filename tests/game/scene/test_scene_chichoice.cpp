// The chi chooser: the combinations offered for a card in play, their follow-ups, and the user's
// choice as the scene receives it.
#include "tests/game/scene/scene_fixture.h"

#include "engine/core/control_record.h"
#include "engine/render/item_kinds.h"

namespace scenetest {
namespace {

class ChiTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Start();
        chooser = scene->GetChiChooser();
        ASSERT_NE(chooser, nullptr);
    }
    void Offer(int32_t card, const std::vector<int32_t>& hand)
    {
        int32_t ids[kChiHandIds];
        for (int32_t i = 0; i < kChiHandIds; ++i) ids[i] = i < static_cast<int32_t>(hand.size()) ? hand[i] : -1;
        chooser->ShowChiChoices(card, ids, static_cast<int32_t>(hand.size()));
    }
    // The shown items of a row as lists of card indexes (class x 10 + value), sorted per item.
    std::vector<std::vector<int32_t>> Row(int32_t first)
    {
        std::vector<std::vector<int32_t>> row;
        for (int32_t slot = first; slot < first + kChiRowItems; ++slot) {
            CChiChoiceItem* item = chooser->ItemAt(slot);
            if (!item || !item->IsShown()) continue;
            std::vector<int32_t> indexes;
            for (int32_t id : item->m_Combination) indexes.push_back(CardIndexOf(id));
            row.push_back(indexes);
        }
        return row;
    }
    // A click on an item as the input manager delivers it.
    void ClickSlot(int32_t slot)
    {
        CChiChoiceItem* item = chooser->ItemAt(slot);
        ASSERT_NE(item, nullptr);
        for (int32_t code : {2, 4, 5, 8}) {
            EngineMessage m{code, nullptr, 0};
            item->OnMessage(&m);
        }
        scene->ProcessMessages();
    }
    CChiChoiceFrame* chooser = nullptr;
};

TEST_F(ChiTest, RunsAroundTheCardWithoutFollowUpsCompleteAtOnce)
{
    // Small 4 with small 2, 3, 5, 6: (4, 2, 3), (4, 3, 5), (4, 5, 6).
    Offer(Card(0, 4, 0), {Card(0, 2, 0), Card(0, 3, 0), Card(0, 5, 0), Card(0, 6, 0)});
    EXPECT_EQ(Row(0), (std::vector<std::vector<int32_t>>{{4, 2, 3}, {4, 3, 5}, {4, 5, 6}}));
    EXPECT_TRUE(Row(kChiRowItems).empty());
    ClickSlot(1);
    EXPECT_EQ(scene->Count(kEvChiChosen), 1);
    EXPECT_EQ(scene->chosen,
              (std::vector<int32_t>{Card(0, 4, 0), Card(0, 3, 0), Card(0, 5, 0), -1, -1, -1, -1, -1, -1}));
}

TEST_F(ChiTest, AHeldCopyOfTheCardNeedsAFollowUpThatIsChosenBelow)
{
    // Small 4 with small 2, 3, 4, 5, 6: (4, 2, 3) with (4, 5, 6) below, and (4, 5, 6) with
    // (4, 2, 3); (4, 3, 5) would leave the held 4 with 2 and 6 only.
    const int32_t four = Card(0, 4, 0), held = Card(0, 4, 1);
    Offer(four, {Card(0, 2, 0), Card(0, 3, 0), held, Card(0, 5, 0), Card(0, 6, 0)});
    EXPECT_EQ(Row(0), (std::vector<std::vector<int32_t>>{{4, 2, 3}, {4, 5, 6}}));
    // The pointer on the first previews its follow-up; leaving hides it again.
    CChiChoiceItem* first = chooser->ItemAt(0);
    EngineMessage enter{2, nullptr, 0};
    first->OnMessage(&enter);
    EXPECT_EQ(Row(kChiRowItems), (std::vector<std::vector<int32_t>>{{4, 5, 6}}));
    EngineMessage leave{3, nullptr, 0};
    first->OnMessage(&leave);
    EXPECT_TRUE(Row(kChiRowItems).empty());
    ClickSlot(0);
    EXPECT_EQ(scene->Count(kEvChiChosen), 0);
    EXPECT_EQ(Row(kChiRowItems), (std::vector<std::vector<int32_t>>{{4, 5, 6}}));
    ClickSlot(kChiRowItems);
    ASSERT_EQ(scene->Count(kEvChiChosen), 1);
    EXPECT_EQ(scene->chosen, (std::vector<int32_t>{four, Card(0, 2, 0), Card(0, 3, 0), held, Card(0, 5, 0),
                                                   Card(0, 6, 0), -1, -1, -1}));
    // The choice stays for a repeat after the chooser is cleared.
    chooser->Reset();
    EXPECT_EQ(chooser->GetChoice()[3], held);
}

TEST_F(ChiTest, KansTakeNoPartAndAHandWithoutCombinationsOffersNothing)
{
    // Three small 5s are a kan: only the run 3-4 with a capital... none with the 5s.
    Offer(Card(0, 4, 0), {Card(0, 5, 0), Card(0, 5, 1), Card(0, 5, 2), Card(0, 3, 0), Card(0, 2, 0)});
    EXPECT_EQ(Row(0), (std::vector<std::vector<int32_t>>{{4, 3, 2}}));
    Offer(Card(0, 4, 0), {Card(0, 4, 1), Card(0, 4, 2), Card(0, 4, 3)});
    EXPECT_TRUE(Row(0).empty());
    Offer(Card(0, 1, 0), {Card(0, 9, 0), Card(1, 5, 0)});
    EXPECT_TRUE(Row(0).empty());
    // Mixed triples and 2-7-10.
    Offer(Card(0, 7, 0), {Card(0, 2, 0), Card(0, 10, 0), Card(1, 7, 0), Card(1, 7, 1)});
    const auto row = Row(0);
    EXPECT_NE(std::find(row.begin(), row.end(), std::vector<int32_t>{7, 2, 10}), row.end());
    EXPECT_NE(std::find(row.begin(), row.end(), std::vector<int32_t>{7, 17, 17}), row.end());
}

TEST_F(ChiTest, CardIdsFromOutsideAreRefusedWithALogLine)
{
    Offer(200, {Card(0, 2, 0), Card(0, 3, 0)});
    EXPECT_TRUE(Row(0).empty());
    EXPECT_TRUE(LogHas("吃牌选择错误"));
    Offer(Card(0, 4, 0), {Card(0, 2, 0), 99, Card(0, 3, 0), -7});
    EXPECT_EQ(Row(0), (std::vector<std::vector<int32_t>>{{4, 2, 3}}));
    EXPECT_EQ(chooser->m_HandCount, 2);
    std::vector<int32_t> many(40, Card(0, 2, 0));
    int32_t ids[kChiHandIds];
    std::copy(many.begin(), many.begin() + kChiHandIds, ids);
    chooser->ShowChiChoices(Card(0, 4, 0), ids, 40);  // a count beyond the list is cut to it
    EXPECT_LE(chooser->m_HandCount, kChiHandIds);
}

TEST_F(ChiTest, ItemsDrawTheirThreeCards)
{
    Offer(Card(1, 5, 0), {Card(1, 4, 0), Card(1, 6, 0)});
    CChiChoiceItem* item = chooser->ItemAt(0);
    ASSERT_TRUE(item->IsShown());
    CanvasItem* canvas = item->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetWidth(), kChiItemWidth);
    EXPECT_EQ(canvas->GetHeight(), kChiItemHeight);
    // Something is drawn at each card's place (the face's inner part is opaque).
    const CanvasRecord* rec = canvas->Record();
    for (int32_t y : {93 - 30 - 50, 93 + 30 + 50}) {
        EXPECT_NE(rec->pixels[static_cast<size_t>(y) * rec->width + 16] >> 24, 0u) << y;
    }
}

}  // namespace
}  // namespace scenetest
