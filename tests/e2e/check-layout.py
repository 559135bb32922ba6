#!/usr/bin/env python3
"""Checks the main window's layout lines of the stand-in hall's record against the screen size:
check-layout.py WxH record.txt frame.bmp. Prints each failed check; exits 1 when any failed.

Panes are form views, which widen themselves by one pixel on every side (so that their edges lie
under the splitter bars): a pane of ideal size s is s + 2 wide."""
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmppixels import Bmp  # noqa: E402

size, record, shot_path = sys.argv[1], sys.argv[2], sys.argv[3]
W, H = (int(v) for v in size.split("x"))
small = H <= 600
lines = open(record, "rb").read().decode("gbk", "replace").splitlines()
failed = []


def check(ok, what):
    if not ok:
        failed.append(what)
        print("  layout: " + what)


frame = None
children = []
for line in lines:
    m = re.match(r"layout frame at (-?\d+),(-?\d+) size (\d+)x(\d+) client (\d+)x(\d+) zoomed (\d)", line)
    if m:
        frame = [int(v) for v in m.groups()]
    m = re.match(r"layout child (\S+) id (-?\d+) at (-?\d+),(-?\d+) size (\d+)x(\d+) visible (\d)", line)
    if m:
        cls, ident, x, y, w, h, visible = m.groups()
        children.append((cls, int(ident), int(x), int(y), int(w), int(h)))

check(frame is not None, "no frame line")
if frame is None:
    sys.exit(1)
fx, fy, fw, fh, cw, ch, zoomed = frame
check(zoomed == 1, "the frame is not maximised")
border = -fx
check(fx == fy and border > 0, "the frame's border lies off the screen (%d,%d)" % (fx, fy))
check((fw, fh) == (W + 2 * border, H + 2 * border), "frame size %dx%d for a %s screen" % (fw, fh, size))


def find(cls, ident, index=0):
    found = [c for c in children if c[0] == cls and c[1] == ident]
    return found[index] if len(found) > index else None


bar = find("#32770", 141)
check(bar is not None and bar[2:4] == (0, 0) and bar[4] == cw, "dialog bar on top over the whole width: %s" % (bar,))
top = bar[5] if bar else 0
outer = find("WinlibWnd", 0xE900)
check(outer is not None and outer[2:] == (0, top, cw, ch - top), "outer splitter below the bar: %s" % (outer,))
inner = find("WinlibWnd", 0xE901)
check(inner is not None, "inner splitter")
table = find("#32770", 0xE900)  # pane (0, 0) of the outer splitter
check(table is not None, "table view")
if table:
    if small:
        # The table takes the whole width: the right-hand column has no room on the screen.
        check(table[4] >= cw - 4, "small screen: the table view is %d of %d wide" % (table[4], cw))
        check(inner is None or inner[2] >= cw - 2, "small screen: the right-hand column lies off the window")
    else:
        left = W - (240 if W <= 1024 else 300)
        check(table[4] == left + 2, "table view %d wide, expected %d + 2" % (table[4], left))
        check(table[5] == ch - top, "table view as high as the splitter")
        check(inner is not None and inner[2] > table[2] + table[4] - 2, "right-hand column right of the table")

rows = [find("#32770", 0xE900, 1), find("#32770", 0xE910), find("#32770", 0xE920), find("#32770", 0xE930)]
check(all(rows), "four panes in the right-hand column: %s" % rows)
if all(rows) and not small:
    heights = [50, 164, 200]
    for r, h in zip(rows, heights):
        check(r[5] == h + 2, "row at %d is %d high, expected %d + 2" % (r[3], r[5], h))
    check(rows[0][3] < rows[1][3] < rows[2][3] < rows[3][3], "rows top to bottom")
    check(rows[3][3] + rows[3][5] == ch, "the chat takes the rest of the column")
    for r in rows:
        check(r[2] == rows[0][2] and r[4] == rows[0][4], "rows share the column's width")
    buttons = [find("Button", i) for i in (1001, 1002, 1003, 1004)]
    check(all(buttons), "four buttons")
    if all(buttons):
        pane = rows[0]
        lefts = [b[2] - pane[2] for b in buttons]  # in the pane's client area
        bw = buttons[0][4]
        gap = lefts[0]
        check(all(b[4] == bw for b in buttons), "buttons of one width")
        check(all(lefts[i] == gap + i * (bw + gap) for i in range(4)), "buttons with equal gaps: %s" % lefts)
        check(abs((pane[2] + pane[4]) - (buttons[3][2] + bw) - gap) <= 4, "equal gap after the last button")
        mid = pane[3] + pane[5] // 2
        check(all(abs(b[3] + b[5] // 2 - mid) <= 1 for b in buttons), "buttons centred in the pane")

# The screenshot: the table scene in the table view (many colours over a grid of points, hardly
# any black), the button pane's own face beside it.
shot = Bmp(shot_path)
bw_, bh_ = shot.width, shot.height
px = shot.px


check((bw_, bh_) == (cw, ch), "screenshot %dx%d of the client area %dx%d" % (bw_, bh_, cw, ch))
if table and (bw_, bh_) == (cw, ch):
    tx, ty, tw, th = table[2], table[3], table[4], table[5]
    grid = [px(tx + tw * i // 12, ty + th * j // 12) for i in range(1, 12) for j in range(1, 12)]
    check(len(set(grid)) >= 8 and grid.count((0, 0, 0)) * 4 < len(grid), "the table shows the scene")
    if not small and all(rows):
        felt = px(tx + tw // 4, ty + th // 4)
        check(px(rows[0][2] + 3, rows[0][3] + 3) != felt, "the button pane is not the table")
sys.exit(1 if failed else 0)
