// The dealt table as it is drawn: each card shows the right cell of the face strip (or the back)
// at its layout position, pixel for pixel, on the felt, at two screen sizes.
#include "tests/game/scene/scene_fixture.h"

#include "engine/controls/image_button.h"
#include "engine/resource/image_record.h"

namespace scenetest {
namespace {

// The blend weighs an opaque pixel by 255/256: a channel may come out one lower than the image's.
bool Near(uint32_t a, uint32_t b) {
  for (int32_t shift : {0, 8, 16}) {
    const int32_t d = static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF);
    if (d < -1 || d > 1) return false;
  }
  return true;
}

// The pixel of an image (4 bytes blue, green, red, alpha) as 0xRRGGBB, and its alpha.
uint32_t ImagePixel(const ImageRecord* image, int32_t x, int32_t y, uint32_t* alpha) {
  const uint8_t* p = image->pixels + (static_cast<size_t>(y) * image->width + x) * 4;
  *alpha = p[3];
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

class PixelTest : public SceneTest, public ::testing::WithParamInterface<std::pair<int32_t, int32_t>> {
 protected:
  // Counts the opaque pixels of an upright card's visible top (its top 28 rows, inside the
  // border) that differ from the face strip's cell (or the back).
  int32_t Mismatches(CCardSprite* card) {
    const ImageRecord* image =
        ResourceManager::GetInstance()->GetImage(card->m_FaceUp ? scene->Images().m_FaceImage : scene->Images().m_BackImage);
    if (!image) return -1;
    const int32_t cell = card->m_FaceUp ? FaceCellX(card->m_CardId) : 0;
    const int32_t left = card->GetPicture()->GetLeft(), top = card->GetPicture()->GetTop();
    int32_t wrong = 0, compared = 0;
    for (int32_t y = 3; y < 28; ++y) {
      for (int32_t x = 3; x < 29; ++x) {
        uint32_t alpha = 0;
        const uint32_t want = ImagePixel(image, cell + x, y, &alpha);
        if (alpha != 255) continue;
        ++compared;
        if (!Near(PixelAt(left + x, top + y), want)) ++wrong;
      }
    }
    return compared > 300 ? wrong : -1;
  }
};

TEST_P(PixelTest, EveryUprightCardShowsItsOwnCellAtItsPlace) {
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
      if (card->GetPicture()->placement.angle != 0.0) continue;
      // A card whose top another card covers is not looked at: the top of each column, the
      // discards of the last row and the cards in play.
      const bool covered =
          (card->m_State == kCardInHand && view == 3 && card->m_RowPos + 1 < seat->m_Columns[card->m_Row].count) ||
          (card->m_State == kCardDiscarded && card->m_Row + 4 < seat->m_DiscardCount) ||
          (card->m_State == kCardInMeld) || (card->m_State == kCardInHand && view != 3);
      if (covered) continue;
      EXPECT_EQ(Mismatches(card), 0) << "view " << view << " card " << card->m_CardId << " state " << card->m_State;
      ++checked;
    }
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

TEST_F(SceneTest, AHoveredHandCardIsTintedAndADimmedOneDarkened) {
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
