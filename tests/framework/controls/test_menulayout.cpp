/*
 * These tests cover reading a binary menu template into a flat item list, and the text, size and
 * colour arithmetic for drawing menu items. The template is built word by word with the helpers
 * below, then parsed whole, cut short and with a changed version. The layout tests pass in a
 * simple width function, so expected widths can be worked out without a real font.
 */
#include "framework/controls/menulayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Words are stored low byte first.
void Word(std::vector<uint8_t>& out, uint16_t w)
{
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
}
// The closing zero word ends the string, and the parser needs it to find the next entry.
void Text(std::vector<uint8_t>& out, const std::u16string& t)
{
    for (char16_t c : t) Word(out, static_cast<uint16_t>(c));
    Word(out, 0);
}

}  // namespace

TEST(MenuTemplate, LevelsCloseAtTheirEndMarks)
{
    // Menu bar: popup "A" { item 1; popup "B" { item 2 (end) }; item 3 (end) }, popup "C" (end) { item 4 (end) }.
    std::vector<uint8_t> t;
    Word(t, 0);
    Word(t, 0);
    // A popup entry has flags and text but no id, while a plain item has its id between the two.
    Word(t, kMenuFlagPopup);
    Text(t, u"A");
    Word(t, 0);
    Word(t, 1);
    Text(t, u"one\tCtrl+1");
    Word(t, kMenuFlagPopup);
    Text(t, u"B");
    Word(t, kMenuFlagEnd);
    Word(t, 2);
    Text(t, u"two");
    Word(t, kMenuFlagEnd);
    Word(t, 3);
    Text(t, u"three");
    // The end mark on C closes the menu bar, but C's own items still follow. The parser has to
    // keep that mark until C's level is finished.
    Word(t, kMenuFlagPopup | kMenuFlagEnd);
    Text(t, u"C");
    Word(t, kMenuFlagEnd);
    Word(t, 4);
    Text(t, u"four");
    std::vector<MenuTemplateItem> items;
    ASSERT_TRUE(ParseMenuTemplate(t.data(), t.size(), items));
    // Popups and items share one list in template order: A, one, B, two, three, C, four.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[1].id, 1);
    EXPECT_EQ(items[1].text, u"one\tCtrl+1");
    EXPECT_EQ(items[6].id, 4);

    // Every shorter image of it is refused without reading beyond it.
    for (size_t n = 0; n < t.size(); ++n) {
        std::vector<uint8_t> cut(t.begin(), t.begin() + static_cast<long>(n));
        std::vector<MenuTemplateItem> some;
        EXPECT_FALSE(ParseMenuTemplate(cut.data(), cut.size(), some)) << n;
    }
    std::vector<uint8_t> wrongVersion = t;
    wrongVersion[0] = 1;
    EXPECT_FALSE(ParseMenuTemplate(wrongVersion.data(), wrongVersion.size(), items));
}

TEST(MenuLayout, ShortcutsAlignAfterTheWidestText)
{
    // Width: 7 per character, 3 per blank.
    MenuTextWidth width = [](const std::u16string& s) {
        int32_t w = 0;
        for (char16_t c : s) w += c == u' ' ? 3 : 7;
        return w;
    };
    std::vector<std::u16string> texts = {u"Open\tCtrl+O", u"Save as...", u"Go\tF5"};
    AlignShortcutTexts(texts, width);
    // Widest: "Save as... " = 9 * 7 + 2 * 3 = 69.
    EXPECT_EQ(texts[1], u"Save as...");  // no tab: unchanged
    std::u16string head = texts[0].substr(0, texts[0].find(u'\t'));
    // Blanks are added until the text reaches 69, and one fewer would fall short. "Open" is 28
    // wide and takes 14 blanks: 28 + 42 = 70.
    EXPECT_GE(width(head), 69);
    EXPECT_LT(width(head) - 3, 69);
    EXPECT_EQ(texts[0].substr(texts[0].find(u'\t')), u"\tCtrl+O");
    std::u16string head2 = texts[2].substr(0, texts[2].find(u'\t'));
    EXPECT_GE(width(head2), 69);
    EXPECT_LT(width(head2) - 3, 69);

    std::string h, s;
    // The head ends at the first tab and the shortcut starts after the last, so "b" is dropped.
    SplitMenuText("a\tb\tc", &h, &s);
    EXPECT_EQ(h, "a");
    EXPECT_EQ(s, "c");
    SplitMenuText("plain", &h, &s);
    EXPECT_EQ(h, "plain");
    // s still held "c" from the call before, so text without a tab must clear it.
    EXPECT_EQ(s, "");
}

TEST(MenuLayout, SizesGeometryAndColours)
{
    MenuSize sep = MeasureMenuItem(true, 99, 16, 15, 19);
    EXPECT_EQ(sep.width, 0);
    EXPECT_EQ(sep.height, 9);
    MenuSize item = MeasureMenuItem(false, 50, 16, 15, 19);
    EXPECT_EQ(item.width, 83);  // w + 33
    EXPECT_EQ(item.height, 19);
    EXPECT_EQ(MeasureMenuItem(false, 50, 16, 15, 12).height, 19);  // image height + 4

    MenuItemGeometry g = ComputeMenuItemGeometry({0, 0, 120, 25}, 16, 15);
    // The spare height is halved: (25 - (15 + 4)) / 2 = 3. In the 10-pixel item below it would be
    // negative and is held at 0.
    EXPECT_EQ(g.dy, 3);
    EXPECT_EQ(g.imageBox.left, 1);
    EXPECT_EQ(g.imageBox.top, 4);
    EXPECT_EQ(g.imageBox.right, 19);
    EXPECT_EQ(g.imageBox.bottom, 21);
    EXPECT_EQ(g.textRect.left, 25);
    EXPECT_EQ(g.shortcutRect.right, 104);
    EXPECT_EQ(ComputeMenuItemGeometry({0, 0, 120, 10}, 16, 15).dy, 0);  // smaller than H + 4

    EXPECT_EQ(LightenColor(0x000000, 0.5), 0x7F7F7Fu);
    // Each channel moves towards 255 by the given share and is truncated: the low byte 10 becomes
    // 10 + 245 * 0.7 = 181.5, so 181.
    EXPECT_EQ(LightenColor(0x6A240A, 0.7), static_cast<uint32_t>(181 | (189 << 8) | (210 << 16)));
    EXPECT_EQ(LightenColor(0x123456, 0.0), 0x123456u);
    // A share above 1 leaves the colour unchanged instead of being clamped to white.
    EXPECT_EQ(LightenColor(0x123456, 1.5), 0x123456u);
    EXPECT_EQ(LightenColor(0x123456, 1.0), 0xFFFFFFu);
}
