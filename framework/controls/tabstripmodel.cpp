/*
 * Turns a row of tabs into geometry: text widths become side-by-side positions, which are then
 * shifted so that the tab at firstVisible begins the free area, and finally become boxes and
 * outlines. Inserting, moving, copying and selecting all run RecalcLayout, which settles the
 * buttons first because their group's width decides where tabs may stand. Tab hit tests, tool
 * rectangles and dragging read what the last layout left, so a changed style, length, thickness or
 * measure function needs a new layout before they are used.
 */
#include "framework/controls/tabstripmodel.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

const TabRect kEmpty = {0, 0, 0, 0};

// Slots follow buttonState, with previous and next in 0 and 1 and the extra button in 4;
// RecalcLayout relies on this order. Tab indexes and unknown codes give -1.
int SlotOf(int32_t code)
{
    switch (code) {
    case kTabHitPrevious: return 0;
    case kTabHitNext: return 1;
    case kTabHitFirst: return 2;
    case kTabHitLast: return 3;
    case kTabHitExtra: return 4;
    default: return -1;
    }
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

// The middle points use h / 2 as a strip coordinate, which relies on boxes starting at 0 or 1, as
// PlaceTabs makes them. For shape 3 in a bottom strip, box {0, 1, 54, 19} gives h = 18 and the
// points (0,1), (4,9), (9,19), (45,19), (50,9), (54,1).
std::vector<TabPoint> MakeTabOutline(uint8_t shape, const TabRect& b, bool top)
{
    const int32_t h = b.bottom - b.top;
    const int32_t L = b.left, T = b.top, R = b.right, B = b.bottom;
    // The base faces the document: the top edge of a bottom strip, below the box of a top strip.
    const int32_t base = top ? B + 1 : T;
    const int32_t narrow = top ? T : B;
    switch (shape) {
    case 1: return {{L, base}, {L, narrow}, {L + h / 2, base}};
    case 2: return {{L, base}, {L + h / 4, h / 2}, {L, narrow}};
    case 3:
        return {{L, base}, {L + h / 4, h / 2}, {L + h / 2, narrow}, {R - h / 2, narrow}, {R - h / 4, h / 2}, {R, base}};
    case 4:
        // The last point is drawn in by h / 2, leaving out the lower corner where the next tab
        // begins.
        return {{L, base},           {L + h / 4, h / 2}, {L + h / 2, narrow},
                {R - h / 2, narrow}, {R - h / 4, h / 2}, {R - h / 2, base}};
    default: return {};
    }
}

bool OutlineContains(const std::vector<TabPoint>& o, int32_t x, int32_t y)
{
    // Winding number of the polygon around the pixel's centre.
    if (o.size() < 3) return false;
    // Corners have whole coordinates, so the half-pixel offset keeps the tested row from running
    // through one; each edge either crosses it or does not.
    const double px = x + 0.5, py = y + 0.5;
    int winding = 0;
    for (size_t i = 0; i < o.size(); ++i) {
        const TabPoint& a = o[i];
        const TabPoint& b = o[(i + 1) % o.size()];
        double cross = (b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y);
        if (a.y <= py) {
            if (b.y > py && cross > 0) ++winding;
        } else if (b.y <= py && cross < 0) {
            --winding;
        }
    }
    return winding != 0;
}

std::string MakeCopyName(const std::string& text, const std::function<bool(const std::string&)>& taken)
{
    std::string base = text;
    bool replaceNumber = false;
    const size_t n = text.size();
    // "Chart(7)" gives the base "Chart", and "Chart (12)" gives "Chart " with its blank kept,
    // which is why the replacing suffix brings none. "Chart(1)" does not count as numbered and
    // becomes "Chart(1) (2)". The length tests demand at least one character before the bracket.
    if (n > 3 && text[n - 1] == ')') {
        bool one = text[n - 3] == '(' && text[n - 2] >= '2' && text[n - 2] <= '9';
        bool two = n > 4 && text[n - 4] == '(' && text[n - 3] >= '1' && text[n - 3] <= '9' && IsDigit(text[n - 2]);
        if (one || two) {
            base = text.substr(0, n - (one ? 3 : 4));
            replaceNumber = true;
        }
    }
    for (int number = 2;; ++number) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, replaceNumber ? "(%d)" : " (%d)", number);
        std::string name = base + suffix;
        if (!taken || !taken(name)) return name;
    }
}

TabStripModel::TabStripModel()
    : style(0), length(0), thickness(0), textHeight(0), selected(-1), firstVisible(0),
      dropTarget(kTabHitNothing), buttonState{0, 0, 0, 0, 0}, editOpen(false), editRect(kEmpty)
{
}

void TabStripModel::SetState(int32_t code, int32_t state)
{
    int slot = SlotOf(code);
    if (slot >= 0) buttonState[slot] = state;
}

int32_t TabStripModel::StateOf(int32_t code) const
{
    int slot = SlotOf(code);
    return slot < 0 ? 0 : buttonState[slot];
}

int TabStripModel::InsertTab(int index, const std::string& text, int32_t data)
{
    if (index < 0 || index > Count()) return -2;
    if (text.size() > static_cast<size_t>(kTabTextMax)) return -7;
    // Only the new item and the list are touched here, so a failed allocation returns before the
    // selection or layout changes.
    try {
        auto item = std::make_unique<TabStripItem>();
        item->text = text;
        item->data = data;
        tabs.insert(tabs.begin() + index, std::move(item));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The selection follows its tab, which has moved one place right; with nothing selected, -1
    // stays.
    if (selected >= index) ++selected;
    RecalcLayout(kTabLayoutFit, selected);
    return index;
}

// The target `to` is a gap between tabs, counted before the removal. Moving tab 1 to gap 4
// therefore lands at index 3, and the gaps on either side of the tab mean no move.
int TabStripModel::MoveTab(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to > Count()) return -2;
    if (to == from || to == from + 1) return from;
    std::unique_ptr<TabStripItem> item = std::move(tabs[from]);
    tabs.erase(tabs.begin() + from);
    int at = to > from ? to - 1 : to;
    tabs.insert(tabs.begin() + at, std::move(item));
    for (auto& t : tabs) t->selected = 0;
    tabs[at]->selected = 1;
    selected = at;
    RecalcLayout(kTabLayoutShow, at);
    return at;
}

int TabStripModel::CopyTab(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to > Count()) return -2;
    // Name and data are read before the insertion, which may shift the source tab to another
    // index.
    std::string name = MakeCopyName(tabs[from]->text, [this](const std::string& candidate) {
        for (const auto& t : tabs)
            if (t->text == candidate) return true;
        return false;
    });
    int32_t data = tabs[from]->data;
    int r = InsertTab(to, name, data);
    // The longer name can exceed the limit: 26 characters plus " (2)" make 30, so InsertTab
    // answers -7 and the selection stays as it was.
    if (r < 0) return r;
    SelectTab(r, false, false);
    return r;
}

int TabStripModel::SelectTab(int index, bool scroll, bool ctrl)
{
    if (index < 0 || index >= Count()) return -2;
    if (selected >= 0 && selected < Count()) tabs[selected]->selected = 0;
    tabs[index]->selected = 1;
    selected = index;
    if (scroll) {
        RecalcLayout(kTabLayoutShow, index);
    } else {
        // Starting at the chosen tab, the Fit layout then steps back to earlier tabs while the
        // last one still ends inside the area.
        firstVisible = index;
        RecalcLayout(kTabLayoutFit, index);
    }
    // The selection is already updated, so with ctrl UpdateMarks sees index == selected and
    // toggles no mark.
    UpdateMarks(index, scroll, ctrl);
    return 0;
}

int TabStripModel::UpdateMarks(int index, bool notify, bool ctrl)
{
    if (!(style & kTabStripMultiMark)) return -4;
    for (auto& t : tabs) t->markChanged = 0;
    if (index < 0 || index >= Count()) return 0;
    TabStripItem& tab = *tabs[index];
    if (!ctrl) {
        // A plain click on a tab that is already marked keeps the whole set of marks; only an
        // unmarked tab replaces it, and the selected tab's mark survives even then.
        if (!tab.marked) {
            tab.marked = 1;
            tab.markChanged = 1;
            for (int i = 0; i < Count(); ++i) {
                if (i == index || i == selected || !tabs[i]->marked) continue;
                tabs[i]->marked = 0;
                if (notify) tabs[i]->markChanged = 1;
            }
        }
    } else if (index != selected) {
        tab.marked = !tab.marked;
        // A quiet toggle changes the mark but reports no change and runs no layout.
        if (!notify) return 0;
        tab.markChanged = 1;
    }
    if (notify) RecalcLayout(kTabLayoutShow, index);
    return 0;
}

int TabStripModel::ButtonCount() const
{
    int n = 0;
    for (int32_t s : buttonState)
        if (s != kTabButtonAbsent) ++n;
    return n;
}

int32_t TabStripModel::GroupWidth() const
{
    int n = ButtonCount();
    // Buttons are squares of side thickness - 3, and the 3 extra pixels leave room for the frame.
    // At thickness 20, four buttons need 4 * 17 + 3 = 71.
    return n == 0 ? 0 : n * (thickness - 3) + 3;
}

int32_t TabStripModel::AreaStart() const
{
    return (style & kTabStripButtonsAtEnd) ? 0 : GroupWidth();
}

int32_t TabStripModel::AreaEnd() const
{
    return (style & kTabStripButtonsAtEnd) ? length - GroupWidth() : length;
}

TabRect TabStripModel::GroupRect() const
{
    int32_t gw = GroupWidth();
    if (gw == 0) return kEmpty;
    int32_t g0 = (style & kTabStripButtonsAtEnd) ? length - gw : 0;
    const int32_t H = thickness;
    return AtTop() ? TabRect{g0, 0, g0 + gw - 1, H - 1} : TabRect{g0, 1, g0 + gw - 1, H};
}

TabRect TabStripModel::ButtonRect(int32_t code) const
{
    if (StateOf(code) == kTabButtonAbsent) return kEmpty;
    // Group order: the extra button at the outer end, then first, previous, next, last.
    const int32_t order[5] = {kTabHitFirst, kTabHitPrevious, kTabHitNext, kTabHitLast, kTabHitExtra};
    bool atEnd = (style & kTabStripButtonsAtEnd) != 0;
    int position = 0;
    if (code == kTabHitExtra) {
        position = atEnd ? ButtonCount() - 1 : 0;
    } else {
        position = (!atEnd && StateOf(kTabHitExtra) != kTabButtonAbsent) ? 1 : 0;
        // Counts the present buttons that stand before this one. At thickness 20, with the group
        // at the start holding extra, previous and next, the next button has position 2 and left
        // edge 1 + 2 * 17 = 35.
        for (int32_t c : order) {
            if (c == code) break;
            if (c != kTabHitExtra && StateOf(c) != kTabButtonAbsent) ++position;
        }
    }
    TabRect g = GroupRect();
    const int32_t w = thickness - 3;
    int32_t left = g.left + 1 + position * w;
    return {left, g.top + 1, left + w, g.bottom - 1};
}

int32_t TabStripModel::HitButton(int32_t x, int32_t y) const
{
    const int32_t order[5] = {kTabHitExtra, kTabHitFirst, kTabHitPrevious, kTabHitNext, kTabHitLast};
    for (int32_t code : order) {
        TabRect r = ButtonRect(code);
        if (!r.IsEmpty() && x >= r.left && x < r.right && y >= r.top && y < r.bottom) return code;
    }
    return kTabHitNothing;
}

// Lower indexes are tried first and win any overlap. The shape test skips hidden tabs.
int32_t TabStripModel::HitTab(int32_t x, int32_t y) const
{
    for (int i = 0; i < Count(); ++i)
        if (tabs[i]->shape >= 1 && tabs[i]->shape <= 4 && OutlineContains(tabs[i]->outline, x, y)) return i;
    return kTabHitNothing;
}

TabRect TabStripModel::TabToolRect(int index) const
{
    if (index < 0 || index >= Count()) return kEmpty;
    TabRect r = tabs[index]->textRect;
    if ((style & kTabStripButtonsAtEnd) && GroupWidth() > 0) {
        int32_t cut = length - GroupWidth();
        // A tab that starts under the button group has no visible text, so it gets no tool
        // rectangle.
        if (r.left >= cut) return kEmpty;
        r.right = std::min(r.right, cut);
    }
    return r;
}

// The first pass finds the widest text, which equal-width tabs need before any can be placed.
// Neighbours overlap by half the thickness: at 20, widths 30 and 40 give tabs from 0 to 54 and
// from 44 to 108, and 108 is returned.
int32_t TabStripModel::MeasureTabs()
{
    const int32_t H = thickness;
    int32_t widest = 0;
    for (auto& t : tabs) {
        t->measuredWidth = measure ? measure(t->text) : 0;
        widest = std::max(widest, t->measuredWidth);
    }
    int32_t x = 0, end = 0;
    for (auto& t : tabs) {
        int32_t w = (style & kTabStripEqualWidth) ? widest : t->measuredWidth;
        t->measuredWidth = w;
        t->measuredLeft = x;
        end = x + H + w + 4;
        x = end - H / 2;
    }
    return end;
}

// Needs the places from MeasureTabs and must be given the current group width. It also clamps
// firstVisible, which callers rely on.
void TabStripModel::PlaceTabs(int32_t groupWidth)
{
    const int32_t H = thickness;
    const bool top = AtTop();
    const int32_t start = (style & kTabStripButtonsAtEnd) ? 0 : groupWidth;
    if (tabs.empty()) return;
    firstVisible = std::max(0, std::min(firstVisible, Count() - 1));
    // With tabs measured at 0 and 44, firstVisible 1 and no group at the start, the shift is -44:
    // tab 1 moves to 0 and tab 0 shows as a sliver.
    const int32_t shift = start - tabs[firstVisible]->measuredLeft;
    for (int i = 0; i < Count(); ++i) {
        TabStripItem& t = *tabs[i];
        if (i < firstVisible - 1) {
            // The box keeps its old value here, so check the shape before reading it.
            t.shape = 0;
            t.textRect = kEmpty;
        } else if (i == firstVisible - 1) {
            t.box = {start, 1, start + H / 2, H - 1};
            t.textRect = kEmpty;
            t.shape = t.selected ? 1 : 2;
        } else {
            int32_t left = t.measuredLeft + shift;
            int32_t y0 = top ? 0 : 1, y1 = top ? H - 2 : H - 1;
            t.box = {left, y0, left + H + t.measuredWidth + 4, y1};
            t.textRect = {left + H / 2, y0, left + H / 2 + t.measuredWidth + 4, y1};
            t.shape = (t.selected || i == Count() - 1) ? 3 : 4;
        }
        t.outline = MakeTabOutline(t.shape, t.box, top);
    }
}

bool TabStripModel::LastEndsBeyondArea() const
{
    return !tabs.empty() && tabs.back()->box.right > AreaEnd();
}

void TabStripModel::PositionEdit()
{
    if (selected < 0 || selected >= Count()) return;
    for (;;) {
        const TabStripItem& t = *tabs[selected];
        // The extra "X" leaves room for one more typed character.
        int32_t width = measure ? measure(t.text + "X") : 0;
        int32_t height = textHeight;
        int32_t top = t.textRect.top + (t.textRect.bottom - t.textRect.top - height) / 2;
        editRect = {t.textRect.left + 2, top, t.textRect.left + 2 + width, top + height};
        // Scrolls on until the edit fits or the selected tab is the first visible one; after that
        // the edit can only be cut at the area's end.
        if (editRect.right <= AreaEnd() || firstVisible >= selected) break;
        ++firstVisible;
        MeasureTabs();
        PlaceTabs(GroupWidth());
    }
    editRect.right = std::min(editRect.right, AreaEnd());
}

// Chooses firstVisible according to the kind and then places the tabs. Buttons come first, since
// GroupWidth, AreaStart and AreaEnd depend on which are present.
void TabStripModel::RecalcLayout(int kind, int index)
{
    int32_t& extra = buttonState[4];
    if (style & kTabStripExtraButton) {
        if (extra == kTabButtonAbsent) extra = kTabButtonNormal;
    } else {
        extra = kTabButtonAbsent;
    }
    int32_t total = MeasureTabs();
    // A group of one button is exactly as wide as the strip is thick: (thickness - 3) + 3.
    int32_t extraWidth = extra != kTabButtonAbsent ? thickness : 0;
    // Automatic buttons vanish when everything fits beside the extra button, or with a single tab;
    // the kind then no longer matters, except for the rename edit.
    if ((style & kTabStripAutoButtons) && (Count() <= 1 || length - extraWidth >= total)) {
        for (int slot = 0; slot < 4; ++slot) buttonState[slot] = kTabButtonAbsent;
        firstVisible = 0;
        PlaceTabs(GroupWidth());
        if (kind == kTabLayoutEdit && editOpen) PositionEdit();
        return;
    }
    // Previous and next stay from here on, first and last only in the four-button style. Hot and
    // pressed states are kept, as only absent buttons are reset to normal.
    for (int slot = 0; slot < 4; ++slot) {
        bool present = slot < 2 || (style & kTabStripFourButtons);
        if (!present) buttonState[slot] = kTabButtonAbsent;
        else if (buttonState[slot] == kTabButtonAbsent) buttonState[slot] = kTabButtonNormal;
    }
    // The cases below read tabs.back(), so an empty strip must leave here.
    if (tabs.empty()) return;
    const int32_t gw = GroupWidth();
    const int last = Count() - 1;
    switch (kind) {
    case kTabLayoutPrevious:
        PlaceTabs(gw);
        if (firstVisible > 0) --firstVisible;
        break;
    case kTabLayoutNext:
        PlaceTabs(gw);
        // Stops stepping forward once the last tab is wholly inside the area.
        if (LastEndsBeyondArea() && firstVisible != last) ++firstVisible;
        break;
    case kTabLayoutShow: {
        PlaceTabs(gw);
        if (index < 0 || index > last) break;
        // A sliver stands directly before the first visible tab, so one step back shows it in
        // full.
        if (tabs[index]->shape == 1 || tabs[index]->shape == 2) {
            --firstVisible;
            break;
        }
        // Only the selected or the last tab has shape 3, so only these are scrolled into view, at
        // most until the tab is itself the first visible one.
        while (firstVisible < index && tabs[index]->shape == 3 && tabs[index]->box.left > AreaStart() &&
               tabs[index]->box.right > AreaEnd()) {
            ++firstVisible;
            MeasureTabs();
            PlaceTabs(gw);
        }
        break;
    }
    case kTabLayoutFirst: firstVisible = 0; break;
    case kTabLayoutEdit:
        PlaceTabs(gw);
        if (editOpen) PositionEdit();
        return;
    case kTabLayoutKeep: break;
    // Starting from the last tab, the Fit steps below then bring back as many earlier tabs as
    // there is room for.
    case kTabLayoutLast: firstVisible = last; [[fallthrough]];
    default:
        PlaceTabs(gw);
        // Steps back until the last tab would be cut, then undoes that step. With the last of
        // three tabs ending at 91, 145 and 189 for firstVisible 2, 1 and 0 and an area end of 150,
        // it settles on 1.
        while (tabs.back()->box.right < AreaEnd() && firstVisible >= 0) {
            --firstVisible;
            if (firstVisible < 0) {
                ++firstVisible;
                break;
            }
            MeasureTabs();
            PlaceTabs(gw);
            if (LastEndsBeyondArea()) {
                ++firstVisible;
                break;
            }
        }
        break;
    }
    // The cases may have changed firstVisible after their own placement, so the tabs are placed
    // again.
    MeasureTabs();
    PlaceTabs(gw);
}

// Moves the target by at most one tab per call, so a distant pointer needs several calls.
// dropTarget must be a tab index, Count() for behind the last tab, or kTabHitNothing.
int TabStripModel::DragTo(int32_t p)
{
    if (tabs.empty() || dropTarget == kTabHitNothing) return -1;
    const int32_t q = thickness / 4;
    // A target behind the last tab is judged by the last tab again, so the pointer can bring it
    // back.
    dropTarget = std::min(dropTarget, Count() - 1);
    const TabStripItem& target = *tabs[dropTarget];
    if (p >= length) {
        ++dropTarget;
        RecalcLayout(kTabLayoutNext, dropTarget);
        return kTabLayoutNext;
    }
    if (p >= target.textRect.right + q) {
        ++dropTarget;
        // dropTarget may now equal Count(), but the layout needs an existing tab.
        RecalcLayout(kTabLayoutShow, std::min(dropTarget, Count() - 1));
        return kTabLayoutShow;
    }
    if (p < target.textRect.left - q && dropTarget > 0) {
        --dropTarget;
        RecalcLayout(kTabLayoutShow, dropTarget);
        return kTabLayoutShow;
    }
    return -1;
}

// At thickness 20, a tab whose text starts at 54 puts the marker at 54 - 5 - 3 = 46.
int32_t TabStripModel::DropMarkerX() const
{
    if (tabs.empty()) return 0;
    const int32_t q = thickness / 4;
    int32_t x;
    if (dropTarget >= Count()) x = tabs.back()->textRect.right + q - 3;
    else x = tabs[std::max(0, dropTarget)]->textRect.left - q - 3;
    return std::min(x, length - 7);
}
