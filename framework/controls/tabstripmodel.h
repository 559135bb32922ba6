// The tab strip's tabs and layout without a window: inserting, moving, copying, selecting and
// marking tabs, the navigation buttons, where every tab and button stands, the outline of each
// tab, and the drop target of a drag. All geometry is in strip coordinates: a horizontal strip as
// it is, a vertical one as a horizontal strip as long as the window is high.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Style bits of the strip window.
enum : uint32_t {
    kTabStripEqualWidth = 0x0001,
    kTabStripFourButtons = 0x0002,
    kTabStripAutoButtons = 0x0004,
    kTabStripMultiMark = 0x0010,
    kTabStripRename = 0x0020,
    kTabStripDragMove = 0x0040,
    kTabStripDragCopy = 0x0080,
    kTabStripExtraButton = 0x0100,
    kTabStripButtonsAtEnd = 0x0200,
    kTabStripTopOrLeft = 0x0400,
    kTabStripVertical = 0x0800,
};

// Hit-test results and button codes (a tab is its index, 0 or more).
enum : int32_t {
    kTabHitFirst = -1,
    kTabHitPrevious = -2,
    kTabHitNext = -3,
    kTabHitLast = -4,
    kTabHitExtra = -5,
    kTabHitNothing = -6,
};

// Button states.
enum : int32_t {
    kTabButtonAbsent = 0,
    kTabButtonNormal = 1,
    kTabButtonHot = 2,
    kTabButtonPressed = 3,
};

// Layout kinds of RecalcLayout.
enum : int32_t {
    kTabLayoutPrevious = 0,
    kTabLayoutNext = 1,
    kTabLayoutShow = 2,
    kTabLayoutFit = 3,
    kTabLayoutFirst = 4,
    kTabLayoutLast = 5,
    kTabLayoutEdit = 6,
    kTabLayoutKeep = 7,
};

constexpr int kTabTextMax = 29;  // characters of a tab's text at insertion

struct TabRect {
    int32_t left, top, right, bottom;
    bool IsEmpty() const { return right <= left || bottom <= top; }
};
struct TabPoint {
    int32_t x, y;
};

struct TabStripItem {
    std::string text;
    int32_t data = 0;
    TabRect box = {};
    TabRect textRect = {};
    // The polygon of the visible part (strip coordinates), from which the window builds the
    // tab's region; empty for shape 0.
    std::vector<TabPoint> outline;
    // 0 not shown; 1 sliver of the selected tab before the first visible one; 2 sliver of another
    // tab there; 3 full tab (the selected or the last one); 4 full tab partly covered by the next.
    uint8_t shape = 0;
    int32_t selected = 0;
    int32_t marked = 0;
    int32_t markChanged = 0;
    int32_t measuredLeft = 0;   // start of the tab when all stand side by side from 0
    int32_t measuredWidth = 0;  // text width used for the box
};

// The points of a tab's outline for its shape and box; `top` for a strip at the top (or left).
std::vector<TabPoint> MakeTabOutline(uint8_t shape, const TabRect& box, bool top);
// True when the point lies inside the polygon (winding rule).
bool OutlineContains(const std::vector<TabPoint>& outline, int32_t x, int32_t y);

// The name of a copy of a tab called `text`: a bracketed number 2 to 99 at its end is replaced
// ("%s(%d)"), otherwise " (n)" is appended; n from 2 upward, the first name that `taken` says no
// tab carries.
std::string MakeCopyName(const std::string& text, const std::function<bool(const std::string&)>& taken);

class TabStripModel {
public:
    // Width of a text in the bold font (single line).
    using Measure = std::function<int32_t(const std::string&)>;

    TabStripModel();

    uint32_t style;
    int32_t length;      // along the strip
    int32_t thickness;   // H
    int32_t textHeight;  // height of a line in the bold font (for the rename edit)
    Measure measure;

    std::vector<std::unique_ptr<TabStripItem>> tabs;
    int32_t selected;
    int32_t firstVisible;
    int32_t dropTarget;
    // previous, next, first, last, extra
    int32_t buttonState[5];
    // The rename edit's place while one is open (kind 6).
    bool editOpen;
    TabRect editRect;

    int Count() const { return static_cast<int>(tabs.size()); }
    bool AtTop() const { return (style & kTabStripTopOrLeft) != 0; }

    // -2 bad index, -7 text too long, else the index.
    int InsertTab(int index, const std::string& text, int32_t data);
    // -2 bad index; from when nothing moves; else the new position (the moved tab is selected).
    int MoveTab(int from, int to);
    // -2 bad index; else the insertion's result (the copy is selected quietly).
    int CopyTab(int from, int to);
    // -2 bad index, else 0.
    int SelectTab(int index, bool scroll, bool ctrl);
    // -4 without multiple marks, else 0; sets markChanged on each tab whose mark changed.
    int UpdateMarks(int index, bool notify, bool ctrl);
    void RecalcLayout(int kind, int index);

    // The end of the last tab when all stand side by side from 0; sets their measured places.
    int32_t MeasureTabs();
    void PlaceTabs(int32_t groupWidth);

    int ButtonCount() const;
    int32_t GroupWidth() const;
    int32_t AreaStart() const;
    int32_t AreaEnd() const;
    // The place of a button (code -1 to -5); empty when it is absent.
    TabRect ButtonRect(int32_t code) const;
    // The group's frame rectangle (empty without buttons).
    TabRect GroupRect() const;
    int32_t StateOf(int32_t code) const;
    void SetState(int32_t code, int32_t state);
    // A button under the point (strip coordinates), or kTabHitNothing.
    int32_t HitButton(int32_t x, int32_t y) const;
    // A tab under the point by its outline, or kTabHitNothing.
    int32_t HitTab(int32_t x, int32_t y) const;
    // The tooltip rectangle of a tab: its text rectangle cut at a button group at the end.
    TabRect TabToolRect(int index) const;

    // While dragging: moves the drop target for a pointer at strip position p; returns the layout
    // kind that was run (-1 for none).
    int DragTo(int32_t p);
    // The drop marker's left edge.
    int32_t DropMarkerX() const;

private:
    void PositionEdit();
    bool LastEndsBeyondArea() const;
};
