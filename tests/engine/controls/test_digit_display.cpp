// The digit display: layout on the anchor, leading zeros, value images, counting with a timed
// action, signs and units, and negative values (shown with a minus sign or refused).
#include <gtest/gtest.h>

#include "engine/controls/digit_display.h"
#include "tests/engine/controls/controls_fixture.h"

namespace {

using controlstest::SceneTest;

class DigitTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ASSERT_NE(MakeImage("digits", 100, 10, {0x00FFFF}), 0u);
    ASSERT_NE(MakeImage("bigdigits", 100, 10, {0xFF00FF}), 0u);
    ASSERT_NE(MakeImage("minus", 6, 4, {0x0000FF}), 0u);
    m_scene->GetImageFrameByName(&m_strip, "digits", 0);
    m_scene->GetImageFrameByName(&m_big, "bigdigits", 0);
    m_scene->GetImageFrameByName(&m_minus, "minus", 0);
  }
  DigitDisplay* Make(int32_t count, uint32_t flags, int32_t width = 0, int32_t spacing = 0) {
    auto* display = static_cast<DigitDisplay*>(m_scene->RegisterSystemObject(new DigitDisplay));
    EXPECT_NE(display, nullptr);
    EXPECT_NE(display->GetAnchor(), nullptr);
    EXPECT_EQ(display->GetAnchor()->GetX(), -100);
    display->MoveTo(100, 50);
    display->Show();
    DigitSetup setup;
    setup.strip = &m_strip;
    setup.digitCount = count;
    setup.digitWidth = width;
    setup.digitHeight = width ? 10 : 0;
    setup.spacing = spacing;
    setup.flags = flags;
    display->Setup(setup);
    return display;
  }
  int32_t VisibleDigits(DigitDisplay* d, int32_t count) {
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) n += d->GetDigitItem(i) && d->GetDigitItem(i)->visible;
    return n;
  }
  ImageFrame m_strip{}, m_big{}, m_minus{};
};

TEST_F(DigitTest, LeadingZerosHideAndTheNumberIsCentredOnTheAnchor) {
  DigitDisplay* d = Make(4, kDigitHideLeadingZeros);
  d->SetValue(7);
  EXPECT_EQ(VisibleDigits(d, 4), 1);
  EXPECT_EQ(d->GetDigitItem(0)->GetX(), 100);
  EXPECT_EQ(d->GetDigitItem(0)->Record()->sourceX, 70);  // the tenth of the strip for 7
  EXPECT_EQ(d->GetDigit(3), -1);
  d->SetValue(0);
  EXPECT_EQ(VisibleDigits(d, 4), 1);  // the last zero stays

  DigitDisplay* none = Make(4, kDigitHideLeadingZeros | kDigitHideLastZero);
  none->SetValue(0);
  EXPECT_EQ(VisibleDigits(none, 4), 0);

  DigitDisplay* three = Make(3, 0, 20, 2);
  three->SetValue(123);
  EXPECT_EQ(three->GetDigitItem(2)->GetX(), 78);
  EXPECT_EQ(three->GetDigitItem(1)->GetX(), 100);
  EXPECT_EQ(three->GetDigitItem(0)->GetX(), 122);
  DigitDisplay* left = Make(3, kDigitLeftAligned, 20, 2);
  left->SetValue(123);
  EXPECT_EQ(left->GetDigitItem(2)->GetX(), 111);
  DigitDisplay* two = Make(2, 0);
  two->SetValue(123);
  EXPECT_EQ(two->GetDigit(0), 3);
  EXPECT_EQ(two->GetDigit(1), 2);
  EXPECT_EQ(two->GetDigitItem(2), nullptr);
}

TEST_F(DigitTest, ValueImagesStepsAndCounting) {
  auto* early = static_cast<DigitDisplay*>(m_scene->RegisterSystemObject(new DigitDisplay));
  EXPECT_EQ(early->AddValueImage(10, m_big), 0);  // before the set-up: ignored

  DigitDisplay* d = Make(3, kDigitHideLeadingZeros);
  d->AddValueImage(100, m_big);
  d->SetValue(99);
  EXPECT_EQ(d->GetStrip().imageId, m_strip.imageId);
  d->SetValue(100);
  EXPECT_EQ(d->GetStrip().imageId, m_big.imageId);
  EXPECT_EQ(d->GetDigitItem(0)->Record()->imageId, static_cast<int32_t>(m_big.imageId));

  d->SetValue(0);
  d->StepValue();  // at 0 counting down: stays
  EXPECT_EQ(d->GetValue(), 0);
  d->SetValue(2);
  d->StepValue();
  EXPECT_EQ(d->GetValue(), 1);

  d->SetValue(10);
  ASSERT_TRUE(d->CountTo(3, -2, 0, 9100, nullptr, 0));
  std::vector<int32_t> shown;
  for (int i = 0; i < 20 && d->GetValue() != 3; ++i) {
    const int32_t before = d->GetValue();
    Tick();
    if (d->GetValue() != before) shown.push_back(d->GetValue());
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{8, 6, 4, 3}));
  Tick(2);
  EXPECT_EQ(m_scene->heard, std::vector<int32_t>{9100});

  // A display deleted while it counts ends its action quietly.
  d->SetValue(50);
  d->CountTo(0, 1, 0, 9200, nullptr, 0);
  Tick(2);
  d->Destroy();
  Tick(5);
}

TEST_F(DigitTest, NegativeValuesShowAMinusSignOrAreRefused) {
  DigitDisplay* d = Make(3, kDigitHideLeadingZeros, 10, 0);
  d->SetValue(5);
  EXPECT_FALSE(d->SetValue(-42));
  EXPECT_EQ(d->GetValue(), 5);
  EXPECT_TRUE(m_log->Contains("数字显示错误，不能显示负数:-42"));
  EXPECT_FALSE(d->CountTo(-3, 1, 0, 0, nullptr, 0));
  d->SetValue(1);
  d->SetStep(-5);
  d->StepValue();  // a countdown stops at zero
  EXPECT_EQ(d->GetValue(), 0);

  d->AddSymbol(kDigitMinusSymbol, "负号", m_minus);
  EXPECT_TRUE(d->SetValue(-42));
  EXPECT_EQ(d->GetDigit(0), 2);
  EXPECT_EQ(d->GetDigit(1), 4);
  EXPECT_EQ(d->GetDigit(2), -1);
  ASSERT_NE(d->GetSignItem(), nullptr);
  EXPECT_TRUE(d->GetSignItem()->visible);
  EXPECT_EQ(d->GetSignItem()->GetWidth(), 6);
  EXPECT_LT(d->GetSignItem()->GetX(), d->GetDigitItem(1)->GetX());
  EXPECT_TRUE(d->SetValue(INT32_MIN));  // its magnitude does not fit 32 signed bits
  EXPECT_EQ(d->GetDigit(0), 8);
  EXPECT_TRUE(d->SetValue(12));
  EXPECT_FALSE(d->GetSignItem()->visible);
}

TEST_F(DigitTest, SignAndUnitItemsStandBesideTheDigits) {
  DigitDisplay* d = Make(2, kDigitUnitItem | kDigitSignItem, 10, 2);
  ASSERT_NE(d->GetUnitItem(), nullptr);
  ASSERT_NE(d->GetSignItem(), nullptr);
  d->AddSymbol(100, "分", m_minus);
  d->ShowUnit(100);
  d->ShowSign(kDigitMinusSymbol);  // no symbol yet: nothing
  EXPECT_FALSE(d->GetSignItem()->visible);
  d->SetValue(34);
  // Digits at 106 and 94 (12 apart); the unit right of the last digit with the spacing as gap.
  EXPECT_EQ(d->GetDigitItem(0)->GetX(), 106);
  EXPECT_EQ(d->GetUnitItem()->GetX(), 106 + (6 + 10) / 2 + 2);
  EXPECT_TRUE(d->GetUnitItem()->visible);
  d->SetSymbolGaps(-1, 5);
  EXPECT_EQ(d->GetUnitItem()->GetX(), 106 + 8 + 5);
  d->SetSymbolSizes(0, 0, 12, 4);
  EXPECT_EQ(d->GetUnitItem()->GetWidth(), 12);
  d->HideUnit();
  EXPECT_FALSE(d->GetUnitItem()->visible);
  // Deleting the display deletes every item it made.
  const int32_t items = Core()->GetItemCount();
  d->Destroy();
  EXPECT_EQ(Core()->GetItemCount(), items - 5);
}

}  // namespace
