#include "framework/controls/buttonlayout.h"

#include <gtest/gtest.h>

TEST(ButtonLayout, ShiftingKeepsChannelsInRange)
{
    EXPECT_EQ(ShiftColorChannels(0xFFFFFF, -255), 0x000000u);
    EXPECT_EQ(ShiftColorChannels(0x00000AFA, 20), static_cast<uint32_t>(255 | (15 << 8) | (5 << 16)));
    EXPECT_EQ(ShiftColorChannels(0x102030, -0x20), 0x001020u);  // red 0x30 may drop 0x30, blue only 0x10
    EXPECT_EQ(ShiftColorChannels(0x102030, 0), 0x102030u);
}

TEST(ButtonLayout, ImageBesideOrInsteadOfTheCaption)
{
    CtlRect item = {0, 0, 100, 24}, image, caption = item;
    PlaceButtonImage(item, 16, 16, true, 3, false, 1, 1, &image, &caption);
    EXPECT_EQ(image.left, 3);
    EXPECT_EQ(image.top, 4);
    EXPECT_EQ(caption.left, 19);
    caption = item;
    PlaceButtonImage(item, 16, 16, false, 3, true, 1, 1, &image, &caption);
    EXPECT_EQ(image.left, 43);  // centred, then moved by the pressed shift
    EXPECT_EQ(image.top, 5);
    EXPECT_EQ(caption.left, 0);
    CtlRect odd = {0, 0, 23, 23};
    PlaceButtonImage(odd, 16, 16, false, 3, false, 0, 0, &image, &caption);
    EXPECT_EQ(image.left, 3);
    EXPECT_EQ(GrayLevel(255, 255, 255), 255);
    EXPECT_EQ(GrayLevel(255, 0, 0), 76);
    EXPECT_EQ(GrayLevel(0, 0, 255), 29);
}

TEST(ButtonLayout, LabelFittedToItsText)
{
    CtlRect r = {100, 10, 300, 50};
    CtlRect right = FitLabelRect(r, 60, 12, false, LabelAlign::Right);
    EXPECT_EQ(right.right, 300);  // keeps its right edge
    EXPECT_EQ(right.left, 240);
    EXPECT_EQ(right.bottom, 22);
    CtlRect centre = FitLabelRect(r, 61, 13, true, LabelAlign::Center);
    EXPECT_EQ(centre.left, 169);
    EXPECT_EQ(centre.right, 231);
    EXPECT_EQ(centre.top, 23);
    EXPECT_EQ(centre.bottom, 37);
    CtlRect left = FitLabelRect(r, 60, 12, false, LabelAlign::Left);
    EXPECT_EQ(left.left, 100);
    EXPECT_EQ(left.right, 160);
}
