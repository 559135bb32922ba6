// The dealt table as it is drawn: each card shows the right cell of the face strip (or the back)
// at its layout position, pixel for pixel, on the felt, at two screen sizes.
#include "tests/game/scene/scene_fixture.h"

#include "engine/controls/image_button.h"
#include "engine/resource/image_record.h"

namespace scenetest {
namespace {

class PixelTest : public SceneTest, public ::testing::WithParamInterface<std::pair<int32_t, int32_t>> {};

TEST_P(PixelTest, EveryUprightCardShowsItsOwnCellAtItsPlace)
{
    const auto [w, h] = GetParam();
    Start(w, h);
    scene->m_StartButton->Hide();
    DealShowcase(scene.get());
    Settle();
    Paint();
    int32_t checked = 0;
    for (int32_t view = 0; view < 4; ++view) {
        CSeatPanel* seat = SeatAt(view);
        for (int32_t i = 0; i < seat->m_ChildCount; ++i) {
            CCardSprite* card = seat->ChildCard(i);
            const SeatPoint p = seat->GetCardPosition(card);
            ASSERT_EQ(card->GetPicture()->GetX(), p.x);
            ASSERT_EQ(card->GetPicture()->GetY(), p.y);
        }
    }
    for (CCardSprite* card : UncoveredCards(scene.get())) {
        EXPECT_EQ(CardMismatches(scene.get(), card, [&](int32_t x, int32_t y) { return PixelAt(x, y); }), 0)
            << "card " << card->m_CardId << " state " << card->m_State;
        ++checked;
    }
    EXPECT_GE(checked, 15);
    // The felt around the pile, not one flat colour and green.
    const uint32_t felt = PixelAt(w / 4, h / 2);
    EXPECT_GT((felt >> 8) & 0xFF, (felt >> 16) & 0xFF);
    EXPECT_GT((felt >> 8) & 0xFF, felt & 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PixelTest,
                         ::testing::Values(std::pair<int32_t, int32_t>{1024, 768},
                                           std::pair<int32_t, int32_t>{1280, 1024}));

TEST_F(SceneTest, AHoveredHandCardIsTintedAndADimmedOneDarkened)
{
    Start();
    scene->m_StartButton->Hide();
    DealShowcase(scene.get());
    Settle();
    CSeatPanel* own = OwnSeat();
    CCardSprite* card = own->m_Columns[0].cards[own->m_Columns[0].count - 1];
    Paint();
    const int32_t x = card->GetPicture()->GetX(), y = card->GetPicture()->GetTop() + 14;
    const uint32_t before = PixelAt(x - 10, y);
    PointerTo(x - 10, y);
    Settle();
    Paint();
    EXPECT_EQ(card->m_Hover, 1);
    EXPECT_NE(PixelAt(x - 10, y), before);
    PointerTo(5, 5);
    own->DimCardsOfIndex(CardIndexOf(card->m_CardId));
    own->Layout(0);
    Settle();
    Paint();
    const uint32_t dimmed = PixelAt(x - 10, y);
    EXPECT_LT((dimmed & 0xFF) + ((dimmed >> 8) & 0xFF), (before & 0xFF) + ((before >> 8) & 0xFF));
    EXPECT_EQ(card->m_record->GetEventMessage(8), nullptr);
}

}  // namespace
}  // namespace scenetest
