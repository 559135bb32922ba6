#include "framework/controls/tabstripmodel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A strip of thickness 20 whose bold font is 6 pixels per character.
TabStripModel Strip(uint32_t style, int32_t length, int tabs)
{
    TabStripModel m;
    m.style = style;
    m.length = length;
    m.thickness = 20;
    m.textHeight = 12;
    m.measure = [](const std::string& t) { return static_cast<int32_t>(t.size() * 6); };
    for (int i = 0; i < tabs; ++i) m.InsertTab(i, "tab" + std::to_string(i), 100 + i);
    return m;
}

}  // namespace

TEST(TabStripModel, InsertChecksAndSelection)
{
    TabStripModel m = Strip(0, 600, 3);
    EXPECT_EQ(m.InsertTab(3, "end", 0), 3);  // at the count: appended
    EXPECT_EQ(m.InsertTab(5, "x", 0), -2);
    EXPECT_EQ(m.InsertTab(-1, "x", 0), -2);
    EXPECT_EQ(m.InsertTab(0, std::string(30, 'a'), 0), -7);
    EXPECT_EQ(m.InsertTab(0, std::string(29, 'a'), 0), 0);
    EXPECT_EQ(m.Count(), 5);
    EXPECT_EQ(m.SelectTab(2, true, false), 0);
    EXPECT_EQ(m.InsertTab(1, "new", 0), 1);  // before the selected tab: its index moves up
    EXPECT_EQ(m.selected, 3);
    EXPECT_TRUE(m.tabs[3]->selected);
    EXPECT_EQ(m.SelectTab(9, true, false), -2);
}

TEST(TabStripModel, MovesAndCopies)
{
    TabStripModel m = Strip(0, 600, 4);
    EXPECT_EQ(m.MoveTab(1, 1), 1);  // onto itself or the next place: nothing moves
    EXPECT_EQ(m.MoveTab(1, 2), 1);
    EXPECT_EQ(m.tabs[1]->text, "tab1");
    EXPECT_EQ(m.MoveTab(0, 3), 2);  // ends up before the tab that was at 3
    EXPECT_EQ(m.tabs[2]->text, "tab0");
    EXPECT_EQ(m.tabs[3]->text, "tab3");
    EXPECT_EQ(m.selected, 2);
    EXPECT_EQ(m.MoveTab(3, 0), 0);
    EXPECT_EQ(m.tabs[0]->text, "tab3");
    EXPECT_EQ(m.MoveTab(4, 0), -2);
    EXPECT_EQ(m.MoveTab(0, 5), -2);

    TabStripModel c = Strip(0, 900, 0);
    c.InsertTab(0, "Sheet", 7);
    EXPECT_EQ(c.CopyTab(0, 1), 1);
    EXPECT_EQ(c.tabs[1]->text, "Sheet (2)");
    EXPECT_EQ(c.tabs[1]->data, 7);
    EXPECT_EQ(c.selected, 1);
    EXPECT_EQ(c.CopyTab(0, 2), 2);
    EXPECT_EQ(c.tabs[2]->text, "Sheet (3)");
    EXPECT_EQ(c.CopyTab(1, 3), 3);  // a copy of a copy replaces its number; the blank stays in the base
    EXPECT_EQ(c.tabs[3]->text, "Sheet (4)");
    EXPECT_EQ(c.CopyTab(9, 0), -2);
}

TEST(TabStripModel, CopyNames)
{
    std::set<std::string> names;
    auto taken = [&names](const std::string& n) { return names.count(n) > 0; };
    struct Case {
        const char* text;
        const char* copy;
    } cases[] = {
        {"abc", "abc (2)"}, {"ab(5)", "ab(2)"},       {"ab(12)", "ab(2)"}, {"ab(1)", "ab(1) (2)"},
        {"(5)", "(5) (2)"}, {"ab(05)", "ab(05) (2)"}, {"x (9)", "x (2)"},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeCopyName(c.text, taken), c.copy) << c.text;
    names = {"abc (2)", "abc (3)"};
    EXPECT_EQ(MakeCopyName("abc", taken), "abc (4)");
}

TEST(TabStripModel, MarksWithMultipleSelection)
{
    TabStripModel m = Strip(kTabStripMultiMark, 900, 4);
    EXPECT_EQ(Strip(0, 900, 2).UpdateMarks(0, true, false), -4);
    m.SelectTab(0, true, false);
    EXPECT_TRUE(m.tabs[0]->marked);
    EXPECT_EQ(m.UpdateMarks(2, true, true), 0);  // Ctrl toggles another tab's mark
    EXPECT_TRUE(m.tabs[2]->marked);
    EXPECT_TRUE(m.tabs[2]->markChanged);
    EXPECT_EQ(m.UpdateMarks(2, true, true), 0);
    EXPECT_FALSE(m.tabs[2]->marked);
    m.UpdateMarks(3, true, true);
    m.UpdateMarks(1, true, true);
    // A plain click on an unmarked tab marks it and unmarks the others but the selected one.
    m.SelectTab(1, true, false);
    m.tabs[2]->marked = 1;
    m.UpdateMarks(2, false, false);
    m.tabs[3]->marked = 0;
    m.UpdateMarks(3, true, false);
    EXPECT_TRUE(m.tabs[3]->marked);
    EXPECT_TRUE(m.tabs[1]->marked);  // the selected tab keeps its mark
    EXPECT_FALSE(m.tabs[0]->marked);
    EXPECT_FALSE(m.tabs[2]->marked);
    EXPECT_TRUE(m.tabs[2]->markChanged);
    EXPECT_TRUE(m.tabs[3]->markChanged);
}

TEST(TabStripModel, MeasuringAndPlacing)
{
    TabStripModel m = Strip(kTabStripTopOrLeft, 900, 3);  // "tabN": 24 pixels of text
    m.SelectTab(1, true, false);
    ASSERT_EQ(m.ButtonCount(), 2);  // previous and next
    EXPECT_EQ(m.GroupWidth(), 2 * 17 + 3);
    const int32_t start = m.GroupWidth();
    // Boxes H + w + 4 = 48 wide, overlapping by H / 2.
    EXPECT_EQ(m.tabs[0]->box.left, start);
    EXPECT_EQ(m.tabs[0]->box.right, start + 48);
    EXPECT_EQ(m.tabs[1]->box.left, start + 38);
    EXPECT_EQ(m.tabs[0]->textRect.left, start + 10);
    EXPECT_EQ(m.tabs[0]->textRect.right, start + 10 + 28);
    EXPECT_EQ(m.tabs[0]->box.top, 0);
    EXPECT_EQ(m.tabs[0]->box.bottom, 18);
    EXPECT_EQ(m.tabs[0]->shape, 4);
    EXPECT_EQ(m.tabs[1]->shape, 3);  // selected
    EXPECT_EQ(m.tabs[2]->shape, 3);  // last

    // The outline of a full tab at the top: base along the bottom, narrow side at the top.
    std::vector<TabPoint> o = MakeTabOutline(3, {0, 0, 48, 18}, true);
    ASSERT_EQ(o.size(), 6u);
    EXPECT_EQ(o[0].x, 0);
    EXPECT_EQ(o[0].y, 19);
    EXPECT_EQ(o[1].x, 4);
    EXPECT_EQ(o[1].y, 9);
    EXPECT_EQ(o[2].x, 9);
    EXPECT_EQ(o[2].y, 0);
    EXPECT_EQ(o[3].x, 39);
    EXPECT_EQ(o[5].x, 48);
    std::vector<TabPoint> o4 = MakeTabOutline(4, {0, 1, 48, 19}, false);
    EXPECT_EQ(o4[0].y, 1);  // a bottom strip's base is its top
    EXPECT_EQ(o4[5].x, 39);
    EXPECT_EQ(o4[5].y, 1);
    EXPECT_EQ(MakeTabOutline(1, {0, 1, 10, 19}, false).size(), 3u);

    EXPECT_EQ(m.HitTab(start + 24, 10), 0);  // middle of tab 0 (tab 1's slant starts later)
    EXPECT_EQ(m.HitTab(start + 60, 10), 1);
    EXPECT_EQ(m.HitTab(start + 1, 1), kTabHitNothing);  // outside the slant
    EXPECT_EQ(m.HitTab(800, 10), kTabHitNothing);
    TabRect prev = m.ButtonRect(kTabHitPrevious);
    EXPECT_EQ(m.HitButton(prev.left + 2, prev.top + 2), kTabHitPrevious);
    TabRect next = m.ButtonRect(kTabHitNext);
    EXPECT_EQ(next.left, prev.right);
    EXPECT_EQ(m.HitButton(next.left + 2, next.top + 2), kTabHitNext);
    EXPECT_TRUE(m.ButtonRect(kTabHitFirst).IsEmpty());
}

TEST(TabStripModel, AutoButtonsOnlyWhenTheTabsDoNotFit)
{
    TabStripModel m = Strip(kTabStripAutoButtons | kTabStripExtraButton, 600, 3);
    EXPECT_EQ(m.ButtonCount(), 1);  // only the extra button
    EXPECT_EQ(m.GroupWidth(), 20);
    EXPECT_EQ(m.tabs[0]->box.left, 20);  // the tab area begins right after it
    TabStripModel narrow = Strip(kTabStripAutoButtons | kTabStripFourButtons, 100, 5);
    EXPECT_EQ(narrow.ButtonCount(), 4);
    TabStripModel one = Strip(kTabStripAutoButtons, 10, 1);
    EXPECT_EQ(one.ButtonCount(), 0);
    EXPECT_EQ(one.tabs[0]->box.left, 0);
    // At the far end: the buttons stand after the tabs.
    TabStripModel end = Strip(kTabStripButtonsAtEnd | kTabStripExtraButton, 600, 2);
    EXPECT_EQ(end.ButtonCount(), 3);
    EXPECT_EQ(end.tabs[0]->box.left, 0);
    EXPECT_EQ(end.ButtonRect(kTabHitExtra).right, 600 - 2);
    EXPECT_LT(end.ButtonRect(kTabHitNext).right, end.ButtonRect(kTabHitExtra).left + 1);
}

TEST(TabStripModel, ScrollingWithTheButtons)
{
    // 10 tabs of 48 pixels (38 apart) do not fit into 200 pixels.
    TabStripModel m = Strip(kTabStripFourButtons, 200, 10);
    m.SelectTab(0, true, false);
    EXPECT_EQ(m.firstVisible, 0);
    m.RecalcLayout(kTabLayoutNext, 0);
    EXPECT_EQ(m.firstVisible, 1);
    EXPECT_EQ(m.tabs[0]->shape, 1);  // the selected tab before the first visible one: a sliver
    EXPECT_EQ(m.tabs[0]->box.right - m.tabs[0]->box.left, 10);
    m.RecalcLayout(kTabLayoutNext, 0);
    EXPECT_EQ(m.tabs[0]->shape, 0);
    EXPECT_EQ(m.tabs[1]->shape, 2);
    m.RecalcLayout(kTabLayoutPrevious, 0);
    EXPECT_EQ(m.firstVisible, 1);
    m.RecalcLayout(kTabLayoutLast, 0);
    // As many tabs as fit end at the last: the fit moves back while the last tab ends inside
    // the area, and takes back the move that pushed it beyond.
    EXPECT_GT(m.firstVisible, 0);
    EXPECT_LE(m.tabs.back()->box.right, m.AreaEnd());
    EXPECT_GT(m.tabs.back()->box.right + 38, m.AreaEnd());
    int last = m.firstVisible;
    m.RecalcLayout(kTabLayoutNext, 0);
    EXPECT_EQ(m.firstVisible, last);  // nothing more to scroll... once the last tab is inside
    m.RecalcLayout(kTabLayoutFirst, 0);
    EXPECT_EQ(m.firstVisible, 0);
    // Selecting with scrolling makes the tab visible.
    m.SelectTab(9, true, false);
    EXPECT_GE(m.tabs[9]->box.left, m.AreaStart());
    EXPECT_LE(m.tabs[9]->box.right, m.AreaEnd());
    // Selecting without scrolling puts the tab first, then fits.
    m.SelectTab(5, false, false);
    EXPECT_LE(m.firstVisible, 5);
}

TEST(TabStripModel, DropTargetFollowsThePointer)
{
    TabStripModel m = Strip(kTabStripDragMove, 900, 4);
    m.SelectTab(1, true, false);
    m.dropTarget = 1;
    const TabStripItem& t1 = *m.tabs[1];
    EXPECT_EQ(m.DragTo(t1.textRect.left + 2), -1);
    EXPECT_EQ(m.dropTarget, 1);
    EXPECT_EQ(m.DragTo(m.tabs[1]->textRect.right + 5), kTabLayoutShow);
    EXPECT_EQ(m.dropTarget, 2);
    EXPECT_EQ(m.DragTo(m.tabs[2]->textRect.left - 6), kTabLayoutShow);
    EXPECT_EQ(m.dropTarget, 1);
    m.dropTarget = 0;
    EXPECT_EQ(m.DragTo(0), -1);  // not below 0
    EXPECT_EQ(m.dropTarget, 0);
    m.dropTarget = 3;
    EXPECT_EQ(m.DragTo(950), kTabLayoutNext);
    EXPECT_EQ(m.dropTarget, 4);  // after the last tab
    EXPECT_EQ(m.DropMarkerX(), m.tabs[3]->textRect.right + 5 - 3);
    m.dropTarget = 2;
    EXPECT_EQ(m.DropMarkerX(), m.tabs[2]->textRect.left - 5 - 3);
}

TEST(TabStripModel, RenameEditGrowsWithTheText)
{
    TabStripModel m = Strip(kTabStripRename, 900, 2);
    m.SelectTab(1, true, false);
    m.editOpen = true;
    m.tabs[1]->text = "tab1 longer";
    m.RecalcLayout(kTabLayoutEdit, 1);
    const TabStripItem& t = *m.tabs[1];
    EXPECT_EQ(m.editRect.left, t.textRect.left + 2);
    EXPECT_EQ(m.editRect.right - m.editRect.left, 12 * 6);  // the text and one "X"
    EXPECT_EQ(m.editRect.bottom - m.editRect.top, 12);
    EXPECT_EQ(t.textRect.right - t.textRect.left, 11 * 6 + 4);
}
