#!/usr/bin/env python3
"""Makes the skin that dovi ships: every picture, palette, cursor, voice and effect that the table
scene and the client load by name, drawn here from these sources at build time.

    make_skin.py --out <folder> --packer <skinpack> [--gbk-mirror <folder>]... [--link <folder>]...
                 [--rc <file>] [--jobs N]

Pictures are drawn with ImageMagick (characters with the CJK font fonts-wqy-zenhei) into PNG files
and packed by skinpack (assets/tools) into .pps images, the .quad palette and .ani cursors. Voices
are spoken by espeak-ng (Mandarin from pinyin, the dialect folders in Cantonese, a male and a
female voice), effects are made by sox. The output folder then holds:

    skins/Common/   the scene's images, palette and cursors, and the chat-bubble PNGs
    skins/skin1/, skins/skin2/   the window skins: skin.ini, skin.ico and their bitmaps
    sound/Common/   the effects; sound/00, 01, 10, 11/ the 32 voices of each voice folder
    res/            the executable's 17 "SOUND" waves, 29000 to 29016
    hall/Share/Image/portrait/   the players' portraits that the stand-in hall keeps for the client

File names are UTF-8 there (the form Wine maps GBK names to). A --gbk-mirror folder gets skins/ and
sound/ with the same files under their GBK names (hard links), as the native build opens them; a
--link folder gets links skins and sound to the output (Wine follows them), a --link-skins folder
the link skins only, a --link-hall folder a link Share to the hall's files. --rc writes the
resource script that puts the 17 waves into the executable.

Everything is deterministic: the same sources give the same files. A finished output whose
recorded source hash matches is left as it is, and finished outputs are kept in a cache folder
($DOVI_ASSET_CACHE, default ~/.cache/dovi/skin) so that a clean build does not draw them again.
"""
import argparse
import concurrent.futures
import hashlib
import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "WenQuanYi-Zen-Hei"

SMALL = "一二三四五六七八九十"
CAPITAL = "壹贰叁肆伍陆柒捌玖拾"
INK = "#1b1712"
RED = "#c3141d"
GOLD = "#e8c36a"
DARK_GOLD = "#9a7428"

# ---- picture jobs -------------------------------------------------------------------------------
# A picture is one ImageMagick command: a list of frames (each a list of arguments that draws one
# frame) appended top to bottom into a PNG. Each entry of PICTURES: (file name in skins/Common,
# frames, frame milliseconds (0: none), palette file or None).

PICTURES = []
PNG_FILES = []  # pictures that stay PNG files: (file name, frame)
WORK_PNGS = {}  # extra PNG pictures: work name -> frames (cursors, skin bitmaps)


def picture(name, frames, ms=0, palette=None):
    PICTURES.append((name, frames if isinstance(frames[0], list) else [frames], ms, palette))


def canvas(w, h, colour="none"):
    return ["-size", "%dx%d" % (w, h), "xc:" + colour]


def text(s, size, fill, x=0, y=0, gravity="center", stroke=None, width=0, font=FONT, aa=True):
    args = [] if aa else ["+antialias"]
    args += ["-font", font, "-pointsize", str(size), "-gravity", gravity]
    if stroke:
        args += ["-stroke", stroke, "-strokewidth", str(width), "-fill", fill,
                 "-annotate", "%+d%+d" % (x, y), s, "-stroke", "none"]
    args += ["-fill", fill, "-annotate", "%+d%+d" % (x, y), s, "-gravity", "northwest"]
    if not aa:
        args += ["-antialias"]
    return args


def draw(fill, stroke, width, shape):
    return ["-fill", fill, "-stroke", stroke, "-strokewidth", str(width), "-draw", shape,
            "-stroke", "none"]


def rounded(w, h, fill, border, r=5, inset=0.5, width=1):
    return draw(fill, border, width, "roundrectangle %g,%g %g,%g %d,%d" %
                (inset, inset, w - 1 - inset, h - 1 - inset, r, r))


def gradient(w, h, top, bottom):
    return ["-size", "%dx%d" % (w, h), "gradient:%s-%s" % (top, bottom)]


def over(inner, x=0, y=0):
    """Composes a sub-picture (a list of arguments that makes one) over the current one."""
    return ["("] + inner + [")", "-geometry", "%+d%+d" % (x, y), "-composite"]


def masked(w, h, inner, r=5):
    """A sub-picture cut to a rounded rectangle, composed over the current one. The sub-picture
    gets an alpha channel first: a gradient has none, and its corners would stay black."""
    return over(inner + ["-alpha", "set", "(", "-size", "%dx%d" % (w, h), "xc:none", "-fill", "white", "-draw",
                         "roundrectangle 0,0 %d,%d %d,%d" % (w - 1, h - 1, r, r), ")",
                         "-compose", "DstIn", "-composite", "-compose", "Over"])


# ---- the cards ---------------------------------------------------------------------------------

INDEX_SIZE = 23  # the index glyph: within rows 3 to 26 of the face, clear of the next card's edge at 30
INDEX_TOP = -1


def card_cell(cls, value, veil=False):
    """One card, 32 x 126: its index at the top (the part a column shows: 30 rows of it when the
    next card lies over it, the top 34 in the settlement box), again large in the middle and small
    at the foot. Small characters on ivory, capitals on warm yellow with a double line; 2, 7 and 10
    in red (the cards of the 2-7-10 combination), the others in black ink. Nothing is drawn near
    the index but the paper: a line under it would add a stroke (一 would read 二, 十 土)."""
    glyph = (SMALL if cls == 0 else CAPITAL)[value - 1]
    ink = RED if value in (2, 7, 10) else INK
    paper = "#f8f0da" if cls == 0 else "#f4dc9e"
    args = canvas(32, 126, "none") + rounded(32, 126, paper, "#5d4423", r=4)
    if cls == 1:
        args += draw("none", "#b08a3c", 1, "roundrectangle 2.5,2.5 29.5,123.5 3,3")
    args += text(glyph, INDEX_SIZE, ink, 0, INDEX_TOP, "north", ink, 0.7)
    args += text(glyph, 29, ink, 0, 12, "center")
    args += text(glyph, 18, ink, 0, 4, "south")
    if veil:
        args += draw("#40404080", "none", 0, "roundrectangle 0,0 31,125 4,4")
    return args


def face_strip(veil=False):
    cells = [card_cell(c, v, veil) for c in (0, 1) for v in range(1, 11)]
    args = canvas(640, 126, "none")
    for i, cell in enumerate(cells):
        args += over(cell, 32 * i, 0)
    return args


def card_back():
    """The back, 32 x 126. Its edge is a dark outline inside a gold line, so that the pile (cards
    two pixels apart) and the other players' hands (three apart) show one edge for every card
    instead of one flat block of border."""
    lattice = gradient(32, 126, "#2f5d7c", "#1b3a52")
    for k in range(-126, 160, 10):  # a lattice of thin diagonal lines
        lattice += draw("none", "#5f8fae", 1, "line 0,%d 32,%d" % (k, k + 32))
        lattice += draw("none", "#5f8fae", 1, "line 0,%d 32,%d" % (k + 32, k))
    args = canvas(32, 126, "none") + masked(32, 126, lattice, r=4)
    args += rounded(32, 126, "none", "#0b1620", r=4, width=1)
    args += rounded(32, 126, "none", "#e6d08a", r=3, inset=1.5, width=1)
    for dark, gold in ((0, 1), (31, 30)):  # the long edges pixel-sharp: what a fanned pile shows
        args += draw("#0b1620", "none", 0, "rectangle %d,4 %d,121" % (dark, dark))
        args += draw("#e6d08a", "none", 0, "rectangle %d,4 %d,121" % (gold, gold))
    args += draw("#1b3a52", "#d9c27a", 1, "circle 16,63 16,53")
    args += text("字", 14, GOLD, 0, 0, "center")
    return args


# ---- controls ------------------------------------------------------------------------------------

def button_frames(w, h, label, size, base, ink="#2a1a05", r=6):
    """Four frames of an image button: normal, under the pointer, pressed, disabled."""
    looks = [(base[0], base[1], ink, 0), ("#fff2b8", base[0], ink, 0),
             (base[1], base[0], "#1a0f00", 1), ("#9a9a9a", "#6e6e6e", "#4a4a4a", 0)]
    frames = []
    for top, bottom, colour, shift in looks:
        f = canvas(w, h, "none") + masked(w, h, gradient(w, h, top, bottom), r)
        f += rounded(w, h, "none", "#5a3b0c", r=r)
        f += text(label, size, colour, shift, shift, "center")
        frames.append(f)
    return frames


def pieces_strip(labels, colours, w, h, gap):
    args = canvas(len(labels) * w + (len(labels) - 1) * gap, h, "none")
    for i, (label, colour) in enumerate(zip(labels, colours)):
        piece = canvas(w, h, "none") + masked(w, h, gradient(w, h, colour[0], colour[1]), 5)
        piece += rounded(w, h, "none", "#f5e3a8", r=5)
        piece += text(label, 15 if len(label) == 1 else 14, "white", 0, 0, "center", "#00000080", 2)
        args += over(piece, i * (w + gap), 0)
    return args


def frame_piece(w, h, left_cap, right_cap):
    args = canvas(w, h, "none") + over(gradient(w, h, "#7a4a1c", "#3e2208"))
    args += draw("none", GOLD, 2, "line 0,1 %d,1" % (w - 1))
    args += draw("none", GOLD, 2, "line 0,%d %d,%d" % (h - 2, w - 1, h - 2))
    if left_cap:
        args += draw("none", GOLD, 2, "line 1,0 1,%d" % (h - 1))
    if right_cap:
        args += draw("none", GOLD, 2, "line %d,0 %d,%d" % (w - 2, w - 2, h - 1))
    return args


def digit_strip(w, h, fill, stroke, size):
    args = canvas(10 * w, h, "none")
    for d in range(10):
        cell = canvas(w, h, "none") + text(str(d), size, fill, 0, 0, "center", stroke, 2)
        args += over(cell, d * w, 0)
    return args


def label(w, h, s, size, fill, stroke=None, bg="none"):
    args = canvas(w, h, bg)
    return args + text(s, size, fill, 0, 0, "center", stroke, 2 if stroke else 0)


def badge(w, h, s, size, fill, ink="white", border=GOLD, r=6):
    return canvas(w, h, "none") + rounded(w, h, fill, border, r=r, width=2) + \
        text(s, size, ink, 0, 0, "center")


def seal(size, s, colour, ring=GOLD, text_size=None):
    c = size / 2.0
    args = canvas(size, size, "none")
    args += draw(colour, ring, 3, "circle %g,%g %g,%g" % (c, c, c, 2.5))
    args += draw("none", "#ffffff90", 1, "circle %g,%g %g,%g" % (c, c, c, 8.5))
    return args + text(s, text_size or int(size * 0.55), "white", 0, 0, "center", "#00000060", 2)


def vertical(w, h, s, size, colour):
    """A banner with the characters written top to bottom."""
    args = canvas(w, h, "none") + rounded(w, h, colour, GOLD, r=6, width=2)
    step = (h - 10) / len(s)
    for i, ch in enumerate(s):
        args += text(ch, size, "white", 0, int(5 + step * i + (step - size) / 2) - 2, "north",
                     "#00000080", 2)
    return args


def base_digits():
    """The digits of the base score and silver, 16 x 14 each: the display sets them 5 pixels
    closer than their cells, so each digit has room for itself and a gap at a pitch of 11."""
    return digit_strip(16, 14, GOLD, "#2a1800", 14)


def name_plate():
    """A seat's name plate, 200 x 32: dark, so that the names on it (green, grey or red) stand out."""
    plate = canvas(200, 32, "none") + masked(200, 32, gradient(200, 32, "#3c2410", "#160b03"), 8)
    return plate + rounded(200, 32, "none", GOLD, r=8, width=2)


def square_banner(s):
    """A four-character pattern name, 63 x 88 like the two-character banners: two rows of two,
    so that it stays inside its row of the settlement box and clear of the melds beside it."""
    w, h = 63, 88
    args = canvas(w, h, "none") + rounded(w, h, "#b0101a", GOLD, r=6, width=2)
    for i, ch in enumerate(s):
        args += text(ch, 25, "white", (i % 2) * 27 - 13, (i // 2) * 34 - 17, "center", "#00000080", 2)
    return args


def fire_burst(w, h):
    """The mark of the chair that let the win: a burst of sixteen points, "放" over "炮"."""
    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
    points = []
    for i in range(32):
        outer = i % 2 == 0
        a = math.pi * i / 16
        rx, ry = (cx - 1, cy - 1) if outer else (cx - 7, cy - 8)
        points.append("%.1f,%.1f" % (cx + rx * math.sin(a), cy - ry * math.cos(a)))
    args = canvas(w, h, "none") + draw("#ff7a1aE8", "#ffe05a", 2, "polygon " + " ".join(points))
    args += text("放", 18, "white", 0, -10, "center", "#6a1a00", 3)
    return args + text("炮", 18, "white", 0, 11, "center", "#6a1a00", 3)


def drawn_mark():
    """The drawn round's mark, 88 x 59, its plate 63 wide on the right of the picture: the box
    draws it centred 5 pixels left of the pattern banners, and so it lies where they do, clear of
    the fifth meld's card."""
    return canvas(88, 59, "none") + over(canvas(63, 59, "none") + rounded(63, 59, "#505050c0", "#c8c8c8", r=8, width=2) +
                                         text("臭牌", 24, "#f0f0f0", 0, 0, "center", "#000000", 2), 17, 0)


def settlement_box():
    """The settlement box, 520 x 550: a row frame for each chair (rows 115 apart from y 21), a
    line before the names and figures (the melds and the pattern on its left share their space)
    and the title on a gold plate above the first row, dark on light."""
    box = canvas(520, 550, "none") + masked(520, 550, gradient(520, 550, "#4a2c12", "#24140a"), 16)
    box += rounded(520, 550, "none", GOLD, r=16, width=3)
    for c in range(4):
        g = 73 + 115 * c
        box += draw("#00000040", "#c8a04a80", 1, "roundrectangle 14,%d 506,%d 8,8" % (g - 52, g + 55))
    box += draw("none", "#c8a04a80", 1, "line 362,22 362,484")  # the names and figures to its right
    box += over(canvas(112, 26, "none") + masked(112, 26, gradient(112, 26, "#fff0b8", "#e0b04a"), 8) +
                rounded(112, 26, "none", "#6a4a14", r=8) + text("结  算", 19, "#3a1e04", 0, 0, "center", "#3a1e04", 0.6),
                204, 3)
    return box


def glow(w, h, colour):
    return canvas(w, h, "none") + draw(colour, "none", 0,
                                       "roundrectangle 4,4 %d,%d 6,6" % (w - 5, h - 5)) + \
        ["-blur", "0x3"]


def fireworks(frames):
    result = []
    colours = ["#ffd84a", "#ff6a3d", "#7fe0ff", "#ff9de0", "#b0ff6a"]
    for f in range(frames):
        args = canvas(100, 100, "none")
        r = 8 + f * 4.5
        alpha = max(0, 255 - f * 22)
        for k in range(12):
            a = 2 * math.pi * k / 12 + f * 0.08
            x, y = 50 + r * math.cos(a), 50 + r * math.sin(a)
            colour = colours[k % len(colours)] + "%02x" % alpha
            args += draw(colour, "none", 0, "circle %.1f,%.1f %.1f,%.1f" % (x, y, x + 2.5, y))
            x2, y2 = 50 + r * 0.6 * math.cos(a + 0.26), 50 + r * 0.6 * math.sin(a + 0.26)
            args += draw(colour, "none", 0, "circle %.1f,%.1f %.1f,%.1f" % (x2, y2, x2 + 1.5, y2))
        result.append(args)
    return result


def clock_pointer(seat):
    # The pointer is a red wedge on the ring, towards the seat whose turn it is.
    points = {0: "2,36 14,28 14,44", 1: "36,2 28,14 44,14", 2: "70,36 58,28 58,44",
              3: "36,70 28,58 44,58"}[seat]
    return canvas(72, 72, "none") + draw("#ff3a2a", "#ffffff", 1, "polygon " + points)


def corner(mirror):
    """A gold corner ornament for the top right of the table (mirrored: the top left), 88 x 117.
    Its lines hug the two outer edges and its curls hang on the long arm, below row 60: the base
    score and silver panels lie in the top left corner inside it and stay clear."""
    args = canvas(88, 117, "none")
    args += draw(GOLD, "none", 0, "rectangle 0,1 86,2") + draw(GOLD, "none", 0, "rectangle 85,1 86,116")
    args += draw(DARK_GOLD, "none", 0, "rectangle 0,5 83,5") + draw(DARK_GOLD, "none", 0, "rectangle 83,5 83,116")
    args += draw("none", GOLD, 2, "arc 63,65 79,81 90,360")  # an S scroll hung on the inner line
    args += draw("none", GOLD, 2, "arc 63,81 79,97 270,540")
    args += draw(GOLD, "none", 0, "circle 71,89 71,86.5")
    args += draw("none", GOLD, 2, "line 79,73 82,73")
    args += draw(RED, GOLD, 1, "circle 84,3.5 84,0.5")
    if mirror:
        args += ["-flop"]
    return args


def bubble(tail):
    w, h = 187, 144
    args = canvas(w, h, "none")
    body = {"left": (14, 4, 186, 139), "up": (2, 16, 184, 140), "right": (1, 4, 172, 139),
            "bottom": (2, 2, 184, 126)}[tail]
    tip = {"left": "1,70 16,58 16,82", "up": "40,1 30,18 54,18", "right": "186,70 171,58 171,82",
           "bottom": "40,143 30,124 54,124"}[tail]
    args += draw("#1e2f3fdd", "#cfe3ff", 2, "roundrectangle %d,%d %d,%d 14,14" % body)
    args += draw("#1e2f3fdd", "none", 0, "polygon " + tip)
    return args


def cursor_frames(kind):
    """32 x 32 frames of a cursor (hot spot in the table below)."""
    frames = []
    arrow = "polygon 1,1 1,24 7,18 12,29 16,27 11,17 19,17"
    if kind == "标准":
        for glint in ("#fff7d0", "#ffffff"):
            frames.append(canvas(32, 32) + draw(GOLD, "#3a2400", 1, arrow) +
                          draw(glint, "none", 0, "polygon 3,5 3,14 8,12"))
    elif kind == "出牌":
        for k in range(4):
            f = canvas(32, 32) + draw(GOLD, "#3a2400", 1, arrow)
            f += draw("#f8f0da", RED, 1, "roundrectangle %d,14 %d,30 2,2" % (18 + k % 2, 27 + k % 2))
            f += draw(RED, "none", 0, "rectangle %d,18 %d,20" % (21 + k % 2, 24 + k % 2))
            frames.append(f)
    elif kind == "抓牌":
        for k in range(2):
            f = canvas(32, 32) + draw("#f8f0da", INK, 1, "roundrectangle 10,%d 22,30 2,2" % (2 + k))
            f += draw("#e9b98a", "#5a3b1c", 1, "roundrectangle 4,12 28,24 6,6")
            f += draw("none", "#5a3b1c", 1, "line 10,12 10,18")
            f += draw("none", "#5a3b1c", 1, "line 16,12 16,18")
            f += draw("none", "#5a3b1c", 1, "line 22,12 22,18")
            frames.append(f)
    elif kind == "翻信":
        for k in range(3):
            f = canvas(32, 32) + draw(GOLD, "#3a2400", 1, "polygon 1,1 1,16 5,12 9,18 11,17 8,11 13,11")
            f += draw("#fdf6e3", "#5a3b1c", 1, "rectangle 8,14 30,30")
            flap = 14 + 8 * (k - 1) if k else 22
            f += draw("none", "#5a3b1c", 1, "polyline 8,14 19,%d 30,14" % flap)
            frames.append(f)
    elif kind == "看牌":
        for k in range(2):
            f = canvas(32, 32) + draw("#bfe3ff60", "#1b3a52", 3, "circle 12,12 12,3")
            f += draw("none", "#1b3a52", 4, "line 19,19 29,29")
            f += draw("#ffffff", "none", 0, "circle %d,8 %d,6" % (9 + k, 9 + k))
            frames.append(f)
    elif kind == "点击":
        for k in range(3):
            f = canvas(32, 32) + draw(GOLD, "#3a2400", 1, arrow)
            r = 3 + 3 * k
            f += draw("none", "#ffffff%02x" % (230 - 60 * k), 1, "circle 2,2 %d,2" % (2 + r))
            frames.append(f)
    return frames


CURSORS = [("标准", 30, 1, 1), ("抓牌", 25, 16, 16), ("出牌", 15, 1, 1), ("翻信", 20, 1, 1),
           ("看牌", 25, 12, 12), ("点击", 12, 1, 1)]


def define_pictures():
    # The table and its palette: the felt is indexed on the palette that "pal.quad" names.
    # The screen stretches its background over the whole table: a felt with a soft light in
    # the middle, large enough to stay fine on big windows.
    felt = ["-size", "800x600", "radial-gradient:#2b7d4e-#0f3520", "-seed", "11", "-attenuate",
            "0.25", "+noise", "Gaussian", "-blur", "0x0.6", "+dither", "-colors", "64"]
    WORK_PNGS["felt"] = [felt]
    picture("大字牌桌面.pps", felt, palette="pal.quad")
    picture("开始.pps", button_frames(104, 42, "开 始", 22, ("#ffe08a", "#d09a2a")))
    picture("大写字牌面.pps", face_strip())
    picture("大写字背面.pps", card_back())
    picture("蒙皮.pps", face_strip(veil=True))
    clock_colours = [("#7cf07c", "#0b3d0b"), ("#ffd23c", "#5a3a00"), ("#ff4a3a", "#4a0000"),
                     ("#ffffff", "#202020"), ("#7fc8ff", "#0a2a4a"), ("#ffb070", "#4a2000"),
                     ("#d6d6d6", "#303030")]
    for i, (fill, stroke) in enumerate(clock_colours):
        picture("澜桥数字%d.pps" % (i + 1), digit_strip(18, 26, fill, stroke, 26))
    picture("两.pps", label(21, 16, "两", 15, GOLD, "#3a2400"))
    picture("分.pps", label(21, 16, "分", 15, GOLD, "#3a2400"))
    picture("托管按钮.pps", button_frames(80, 28, "托 管", 16, ("#d8f0ff", "#5a9ad0")))
    # Small enough to stand between the side seats' melds on a narrow table.
    banner = canvas(200, 44, "none") + rounded(200, 44, "#101820c0", GOLD, r=10, width=2)
    banner += text("托管中", 32, "#ff0000", 0, 0, "center", aa=False)
    picture("托管中.pps", banner)
    picture("提示框.pps", canvas(180, 44, "none") + rounded(180, 44, "#fff6c8", "#8a5a1c", r=8, width=2))
    chooser = canvas(450, 500, "none")
    chooser += rounded(450, 500, "#00000000", "#00000000", r=1)
    chooser += draw("#102a1ce0", GOLD, 2, "roundrectangle 100,66 430,270 12,12")
    chooser += draw("#2a1a10e0", GOLD, 2, "roundrectangle 100,276 430,478 12,12")
    chooser += text("吃", 26, GOLD, 115, 150, "northwest", "#00000080", 2)
    chooser += text("落", 26, GOLD, 115, 356, "northwest", "#00000080", 2)
    picture("大字牌选择框.pps", chooser)
    # Narrow enough to stand between the side seats' four-card melds on a narrow table.
    picture("等待操作.pps", canvas(212, 40, "none") + rounded(212, 40, "#000000a0", GOLD, r=10) +
            text("等待其他玩家操作…", 20, "white", 0, 0, "center"))
    picture("准备.pps", badge(64, 30, "准备", 18, "#2e9e4a"))
    picture("请求看牌.pps", button_frames(100, 30, "请求看牌", 16, ("#e8f8d8", "#7ab04a")))
    actions = [("碰", "#2a6fd0"), ("吃", "#2e9e4a"), ("跑", "#e07a1f"), ("扫", "#8e44ad"),
               ("提", "#16a0a0"), ("龙", "#c89410"), ("坎", "#a0522d")]
    for ch, colour in actions:
        picture(ch + ".pps", seal(96, ch, colour))
    picture("胡.pps", seal(128, "胡", "#d01020", text_size=76))
    # As large as the settlement box draws it (49 x 61), its two characters one over the other:
    # squeezed from a wide picture into that size they could not be read.
    picture("放炮效果.pps", fire_burst(49, 61))
    picture("基础分.pps", label(57, 16, "基础分", 14, GOLD, "#2a1800"))
    picture("基础银.pps", label(57, 16, "基础银", 14, "#e0e6ee", "#202830"))
    picture("结算框.pps", settlement_box())
    picture("减号2.pps", label(14, 20, "-", 24, "#ffe14a", "#5a3a00"))
    picture("加号2.pps", label(14, 20, "+", 22, "#ffe14a", "#5a3a00"))
    drawn = canvas(200, 80, "none") + rounded(200, 80, "#20202090", "#c8c8c8", r=10, width=3)
    drawn += text("荒  庄", 44, "#e6e6e6", 0, 0, "center", "#000000", 2)
    picture("荒庄.pps", drawn)
    picture("胡点.pps", label(44, 20, "胡点", 16, "#ffe14a", "#5a3a00"))
    picture("庄.pps", badge(35, 30, "庄", 20, RED))
    picture("中庄.pps", badge(60, 30, "中庄", 18, "#b0101a"))
    picture("她比烟花更多情.pps", fireworks(10), ms=80)
    picture("过吃消碰胡框（左）.pps", frame_piece(8, 31, True, False))
    picture("过吃消碰胡框（右）.pps", frame_piece(8, 31, False, True))
    picture("过吃消碰胡框（38）.pps", frame_piece(42, 31, False, False))
    picture("过吃消碰胡框（71）.pps", frame_piece(75, 31, False, False))
    picture("过吃碰胡消.pps", pieces_strip("过吃碰胡消", [("#9a9a9a", "#5a5a5a"), ("#4ac06a", "#1e7a3a"),
                                                   ("#4a8ef0", "#1a4aa0"), ("#f04a4a", "#a01010"),
                                                   ("#f0a040", "#a05a10")], 38, 21, 1))
    picture("打牌不打.pps", pieces_strip(["打牌", "不打"], [("#4ac06a", "#1e7a3a"),
                                                     ("#c07a5a", "#7a3a1e")], 71, 21, 0))
    picture("报不报.pps", pieces_strip(["报", "不报"], [("#f04a4a", "#a01010"),
                                                   ("#9a9a9a", "#5a5a5a")], 71, 21, 0))
    waits = []
    for k in range(8):
        f = canvas(170, 48, "none") + rounded(170, 48, "#000000a0", GOLD, r=12)
        f += text("等待开始" + "·" * (k % 4), 22, "white", 16, 0, "west")
        f += draw(GOLD, "none", 0, "circle %d,24 %d,24" % (150, 150 + 2 + (k % 4)))
        waits.append(f)
    picture("waitsolo.pps", waits, ms=150)
    # Found by name (the folder is registered by stem).
    picture("排序.pps", button_frames(60, 26, "排序", 15, ("#fff0c0", "#c8963a")))
    picture("截图.pps", button_frames(60, 26, "截图", 15, ("#fff0c0", "#c8963a")))
    picture("普通话.pps", button_frames(60, 26, "普通话", 14, ("#e0f0ff", "#6a9ad0")))
    picture("攸县话.pps", button_frames(60, 26, "攸县话", 14, ("#ffe0e0", "#d06a6a")))
    picture("关闭.pps", button_frames(80, 30, "关 闭", 16, ("#ffe08a", "#d09a2a")))
    picture("继续.pps", button_frames(80, 30, "继 续", 16, ("#d8ffd0", "#5ab04a")))
    picture("基础分基础银数字.pps", base_digits())
    picture("结算框胡数字.pps", digit_strip(12, 16, "#fff0c0", "#3a2400", 16))
    picture("胡点数字.pps", digit_strip(14, 20, "#ffe14a", "#5a3a00", 20))
    picture("盖牌提示.pps", canvas(212, 40, "none") + rounded(212, 40, "#000000a0", GOLD, r=10) +
            text("请拖一张牌出来盖牌", 20, "#ffe14a", 0, 0, "center"))
    picture("光晕.pps", glow(46, 140, "#fff27acc"))
    picture("光晕2.pps", glow(46, 140, "#7ae8ffcc"))
    stamp = canvas(267, 227, "none") + draw("none", "#c3141d70", 6, "roundrectangle 8,8 258,218 22,22")
    stamp += draw("none", "#c3141d50", 2, "roundrectangle 20,20 246,206 16,16")
    stamp += text("dovi", 72, "#c3141d60", 0, -46, "center")
    stamp += text("字牌", 78, "#c3141d60", 0, 50, "center")
    picture("印章.pps", stamp)
    picture("花纹.pps", corner(False))
    picture("花纹1.pps", corner(True))
    left = canvas(102, 26, "none") + rounded(102, 26, "#00000080", GOLD, r=8)
    left += text("余张", 16, GOLD, 12, 0, "east")
    picture("余张.pps", left)
    picture("时钟底图.pps", canvas(72, 72, "none") + draw("#16202ae0", GOLD, 3, "circle 36,36 36,5") +
            draw("none", "#ffffff50", 1, "circle 36,36 36,11"))
    for seat in range(4):
        picture("时钟%d.pps" % seat, clock_pointer(seat))
    picture("用户栏.pps", name_plate())
    cups = []
    for k in range(4):
        f = canvas(32, 32, "none") + draw("#f4f0e6", "#6a4a2a", 1, "roundrectangle 6,14 22,28 3,3")
        f += draw("none", "#6a4a2a", 2, "arc 18,16 28,24 270,90")
        for s in range(3):
            y0 = 12 - (k + s) % 4
            f += draw("none", "#ffffffb0", 1, "arc %d,%d %d,%d 180,360" % (8 + 4 * s, y0 - 4, 11 + 4 * s, y0))
        cups.append(f)
    picture("茶杯.pps", cups, ms=250)
    plugs = []
    for k in range(2):
        f = canvas(32, 32, "none") + draw("#c8c8c8", "#404040", 1, "roundrectangle 2,10 14,22 3,3")
        f += draw("#c8c8c8", "#404040", 1, "roundrectangle 18,10 30,22 3,3")
        if k == 0:
            f += draw("none", "#ff3030", 3, "line 10,4 22,28") + draw("none", "#ff3030", 3, "line 22,4 10,28")
        plugs.append(f)
    picture("断线.pps", plugs, ms=500)
    for name, ch, colour in [("碰小", "碰", "#2a6fd0"), ("坎小", "坎", "#a0522d"), ("扫小", "扫", "#8e44ad"),
                             ("龙小", "龙", "#c89410"), ("跑小", "跑", "#e07a1f"), ("提小", "提", "#16a0a0")]:
        picture(name + ".pps", seal(32, ch, colour, text_size=18))
    picture("臭牌.pps", drawn_mark())
    for name in ["七对", "双龙", "天胡", "地胡", "顺胡", "碰胡", "扫胡", "对胡"]:
        picture(name + ".pps", vertical(63, 88, name, 30, "#b0101a"))
    for name in ["双龙七对", "三龙七对", "三大连胡", "四清连胡", "五福连胡", "跑起连胡", "提龙连胡"]:
        picture(name + ".pps", square_banner(name))
    for tail in ("left", "up", "right", "bottom"):
        PNG_FILES.append(("chat%s.png" % tail, bubble(tail)))
    for name, jiffies, hx, hy in CURSORS:
        WORK_PNGS["cursor-" + name] = cursor_frames(name)


# ---- window skins ------------------------------------------------------------------------------

SKINS = [
    ("skin1", "翠绿牌桌", ("#1d5c38", "#2f7a4e", "#e8c36a"), (46, 70, 26), (115, 148, 66)),
    ("skin2", "朱红牌桌", ("#6a1a1a", "#9a3030", "#f0d080"), (110, 30, 20), (200, 120, 90)),
]


def skin_bitmaps(colours):
    dark, light, gold = colours
    return {
        "SplitterVerBK.bmp": gradient(8, 64, light, dark) + ["-rotate", "90", "-resize", "8x64!"],
        "SplitterHorBK.bmp": gradient(64, 6, light, dark),
        # Tiled over the button pane (50 pixels high): one tile covers it.
        "Operate2BK.bmp": gradient(300, 64, light, dark) + draw("none", gold, 1, "line 0,1 299,1"),
        "CommDlgBK.bmp": gradient(330, 86, light, dark) + draw("none", gold, 2, "rectangle 1,1 328,84"),
        "skin.png": canvas(32, 32, "none") + draw(dark, gold, 2, "roundrectangle 1,1 30,30 6,6") +
        text("牌", 20, gold, 0, 0, "center"),
    }


# The window dressing that our skin library paints and the button pane draws: the dialog bar's
# band (its left DlgBarBKLeftWidth columns drawn as they are, the rest stretched over the bar), the
# bar's button that opens the skin menu, and the button pane's button face. Each button is a strip
# of three looks, top to bottom: normal, under the pointer, pressed.
DLGBAR_LEFT = 112
PANE_BUTTON = (52, 24)


def dressing_bitmaps(colours):
    dark, light, gold = colours
    bar = gradient(600, 28, light, dark) + draw("none", gold, 1, "line 0,27 599,27")
    bar += draw("none", "#00000060", 1, "line 0,0 599,0")
    bar += over(seal(22, "牌", RED, text_size=13), 6, 3)
    bar += text("字牌", 17, gold, 34, 0, "west") + draw("none", gold, 1, "line 80,7 80,21")
    bar += draw(gold, "none", 0, "circle 90,14 92,14") + draw(gold, "none", 0, "circle 100,14 101,14")

    def plate(w, h, looks, label=None, arrow=False):
        frames = []
        for top, bottom, ink, shift in looks:
            f = canvas(w, h, "none") + masked(w, h, gradient(w, h, top, bottom), 5)
            f += rounded(w, h, "none", gold, r=5)
            if label:
                f += text(label, 13, ink, shift - (6 if arrow else 0), shift, "center")
            if arrow:
                x, y = w - 13 + shift, h // 2 - 2 + shift
                f += draw(ink, "none", 0, "polygon %d,%d %d,%d %d,%d" % (x, y, x + 7, y, x + 3, y + 4))
            frames.append(["("] + f + [")"])
        # The corners take the colour the band has at a button's middle.
        return [a for f in frames for a in f] + ["-append", "+repage", "-background", mid, "-alpha", "remove"]

    mid = "#%02x%02x%02x" % tuple((int(dark[i:i + 2], 16) + int(light[i:i + 2], 16)) // 2 for i in (1, 3, 5))

    gold_looks = [("#f4dc92", "#c99a3e", INK, 0), ("#fff2b8", "#e0b454", INK, 0),
                  ("#c99a3e", "#f4dc92", INK, 1)]
    face_looks = [(light, dark, None, 0), (gold, light, None, 0), (dark, light, None, 1)]
    return {
        "DlgBarBK.bmp": bar,
        "SkinMenuBtn.bmp": plate(60, 22, gold_looks, "换肤", arrow=True),
        "Operate2Btn.bmp": plate(PANE_BUTTON[0], PANE_BUTTON[1], face_looks),
    }


def dressing_ini_lines():
    """The [BitmapResource] and [DLGBAR] keys of the dressing (the button pane's caption colour
    lies on its face)."""
    return ["DlgBarBK=DlgBarBK.bmp", "SkinMenuBtn=SkinMenuBtn.bmp", "Operate2Btn=Operate2Btn.bmp"], \
        ["BTNTextColor=246 231 176"]


def skin_ini(name, fg, bg):
    lines = [
        "[SKIN]", "Name=" + name, "",
        "[BitmapResource]", "DlgBarBKLeftWidth=%d" % DLGBAR_LEFT, "CommDlgBK=CommDlgBK.bmp",
        "SplitterVerBK=SplitterVerBK.bmp", "SplitterHorBK=SplitterHorBK.bmp",
        "Operate2BK=Operate2BK.bmp"] + dressing_ini_lines()[0] + ["",
        "[JPGResource]", "",
        "[DLGBAR]", "AdvertLeft=3", "AdvertTop=3", "BTNWidth=%d" % PANE_BUTTON[0],
        "BTNHeight=%d" % PANE_BUTTON[1], "BTNTopOffset=8", "BTNInterval=4"] + dressing_ini_lines()[1] + ["",
        "[SPLITTER]", "VerWidth=8", "HorHeight=6", "",
        "[FRAMECOLOR]", "LeftIn=0 0 0", "LeftOut=128 128 128", "RightIn=212 208 200",
        "RightOut=255 255 255", "",
        "[CommColors]", "WaitBarfg=%d %d %d" % fg, "WaitBarbg=%d %d %d" % bg, "",
    ]
    return "\r\n".join(lines).encode("gbk")


# ---- the hall's portraits -----------------------------------------------------------------------
# Not the program's own: the platform's hall keeps the players' portraits (Share/Image/portrait/
# <id>_0.bmp under its folder) and the stand-in hall puts these there. 32 x 32, the background in
# the client's mask colour (0, 128, 128) and drawn without smoothing, so that no edge pixel mixes
# with it.
PORTRAITS = [("#2b1d14", "#b03a2e"), ("#111111", "#2e6db0"), ("#6b4226", "#3a8f4a"), ("#d8b25a", "#7a3fa0"),
             ("#3b2a20", "#d9822b"), ("#202020", "#c2185b"), ("#8a8a8a", "#455a64"), ("#5a3a1a", "#6d4c41")]


def portrait(hair, coat, long_hair):
    args = canvas(32, 32, "#008080") + ["+antialias"]
    args += draw(coat, "none", 0, "ellipse 16,33 13,11 180,360")
    args += draw("#f6e7b0", "none", 0, "polygon 13,23 19,23 16,27")
    if long_hair:
        args += draw(hair, "none", 0, "rectangle 8,10 23,24")
    args += draw("#f1c9a0", "none", 0, "ellipse 16,14 7,8 0,360")
    args += draw(hair, "none", 0, "ellipse 16,10 8,5 180,360")
    args += draw("#2a1a05", "none", 0, "point 13,14") + draw("#2a1a05", "none", 0, "point 19,14")
    return args + draw("#b0503a", "none", 0, "line 15,18 17,18")


def hall_portraits():
    return {"%d_0.bmp" % (i + 1): portrait(hair, coat, i % 2 == 1) for i, (hair, coat) in enumerate(PORTRAITS)}


# ---- sounds ------------------------------------------------------------------------------------

VOICE_CALLS = {  # file stem -> (pinyin for Mandarin, characters for the dialect)
    "吃": ("chi1", "吃"), "吃一个落一个": ("chi1 yi2 ge4, luo4 yi2 ge4", "吃一个落一个"),
    "碰": ("peng4", "碰"), "碰三大": ("peng4, san1 da4", "碰，三大"),
    "碰四清": ("peng4, si4 qing1", "碰，四清"), "扫": ("sao3", "扫"),
    "扫三大": ("sao3, san1 da4", "扫，三大"), "扫四清": ("sao3, si4 qing1", "扫，四清"),
    "提龙": ("ti2 long2", "提龙"), "跑": ("pao3", "跑"), "胡牌": ("hu2 pai2", "胡牌"),
    "报警": ("wu3 fu2 bao4 jing3", "五福报警"),
}
PINYIN_VALUES = ["yi1", "er4", "san1", "si4", "wu3", "liu4", "qi1", "ba1", "jiu3", "shi2"]
for _v in range(10):
    VOICE_CALLS[str(_v + 1)] = ("xiao3 " + PINYIN_VALUES[_v], "小" + SMALL[_v])
    VOICE_CALLS[str(_v + 11)] = ("da4 " + PINYIN_VALUES[_v], "大" + CAPITAL[_v])

# Folder name: first digit the player's voice flag (0 a man's voice, 1 a woman's), second digit the
# language (0 the dialect, 1 Mandarin).
VOICE_FOLDERS = {"00": ("yue+m3", 1), "01": ("cmn-latn-pinyin+m3", 0),
                 "10": ("yue+f3", 1), "11": ("cmn-latn-pinyin+f3", 0)}

SOX_FORMAT = ["-r", "22050", "-b", "16", "-c", "1", "-e", "signed-integer"]

EFFECTS = {  # sound/Common; each a sox synthesis
    "打出牌.wav": ["synth", "0.12", "brownnoise", "fade", "0", "0.12", "0.11", "lowpass", "1800",
                 "gain", "-n", "-3"],
    "发牌.wav": ["synth", "0.10", "pinknoise", "fade", "q", "0.02", "0.10", "0.07", "highpass",
               "900", "gain", "-n", "-8"],
    "翻牌.wav": ["synth", "0.05", "brownnoise", "pad", "0", "0.05", "repeat", "1", "lowpass", "2500",
               "gain", "-n", "-4"],
    "点炮.wav": ["synth", "0.6", "brownnoise", "synth", "0.6", "sine", "mix", "70-40", "fade", "0",
               "0.6", "0.55", "gain", "-n", "-1"],
    "过.wav": ["synth", "0.25", "sine", "660-440", "fade", "0", "0.25", "0.1", "gain", "-n", "-6"],
    "接触到牌.wav": ["synth", "0.03", "sine", "2200", "fade", "0", "0.03", "0.02", "gain", "-n", "-12"],
    "胡点.wav": ["synth", "0.35", "sine", "1320", "synth", "0.35", "sine", "mix", "1760", "fade", "0",
               "0.35", "0.3", "gain", "-n", "-6"],
}
SPOKEN_EFFECTS = {"打牌.wav": "da3 pai2", "包子.wav": "bu4 da3"}

# The executable's "SOUND" resources: 29010 a button press, 29011 the pointer on a button,
# 29012 being called, 29013 a call sent, 29014 a message box, 29015 a request to answer,
# 29016 the last three seconds of the countdown; the others are short chimes.
RESOURCE_SOUNDS = {
    29010: ["synth", "0.04", "square", "1200", "fade", "0", "0.04", "0.03", "lowpass", "3000",
            "gain", "-n", "-10"],
    29011: ["synth", "0.03", "sine", "1800", "fade", "0", "0.03", "0.02", "gain", "-n", "-16"],
    29012: ["synth", "0.18", "sine", "880", "synth", "0.18", "sine", "mix", "1320", "pad", "0", "0.05",
            "repeat", "2", "gain", "-n", "-6"],
    29013: ["synth", "0.2", "sine", "523-784", "fade", "0", "0.2", "0.05", "gain", "-n", "-6"],
    29014: ["synth", "0.3", "sine", "740", "fade", "0", "0.3", "0.25", "gain", "-n", "-6"],
    29015: ["synth", "0.15", "sine", "988", "pad", "0", "0.08", "synth", "0.15", "sine", "mix", "1319",
            "repeat", "1", "gain", "-n", "-6"],
    29016: ["synth", "0.08", "square", "1000", "pad", "0", "0.12", "repeat", "2", "lowpass", "4000",
            "gain", "-n", "-8"],
}
for _i, _f in enumerate(range(29000, 29010)):
    RESOURCE_SOUNDS[_f] = ["synth", "0.2", "sine", str(440 + 55 * _i), "fade", "0", "0.2", "0.15",
                           "gain", "-n", "-8"]


# ---- running the tools -------------------------------------------------------------------------

OUTPUTS = ("skins", "sound", "res", "hall")  # the output's folders, as the cache keeps them


def run(args, **kw):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (args[0], result.stderr.decode("utf-8", "replace")[-2000:]))
    return result


def im_frames(frames, out):
    args = ["convert"]
    for f in frames:
        args += ["("] + f + [")"]
    if len(frames) > 1:
        args += ["-append"]
    return run(args + ["-strip", "PNG32:" + out])


def speak(voice, words, out, language_env):
    wav = out + ".raw.wav"
    run(["espeak-ng", "-v", voice, "-s", "150", "-w", wav, words], env=language_env)
    run(["sox", wav] + SOX_FORMAT + [out, "silence", "1", "0.01", "-60d", "reverse", "silence",
                                      "1", "0.01", "-60d", "reverse", "gain", "-n", "-1"])
    os.remove(wav)


def synth(effect, out):
    run(["sox", "-R", "-n"] + SOX_FORMAT + [out] + effect)


def source_hash(packer):
    h = hashlib.sha256()
    for path in sorted([os.path.abspath(__file__), os.path.join(HERE, "..", "tools", "skinpack.cpp"),
                        os.path.join(HERE, "..", "tools", "pps_writer.h")]):
        with open(path, "rb") as f:
            h.update(f.read())
    for tool in (["convert", "-version"], ["espeak-ng", "--version"], ["sox", "--version"]):
        h.update(run(tool).stdout.split(b"\n")[0])
    return h.hexdigest()[:24]


def build(out, packer, jobs, keep_work=False):
    define_pictures()
    work = os.path.join(out, "work")
    common = os.path.join(out, "skins", "Common")
    for d in (work, common, os.path.join(out, "res"), os.path.join(out, "sound", "Common")):
        os.makedirs(d, exist_ok=True)
    env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
    env.pop("LANGUAGE", None)

    tasks = []
    manifest = []
    for i, (name, frames, ms, palette) in enumerate(PICTURES):
        png = os.path.join(work, "p%03d.png" % i)
        tasks.append((im_frames, frames, png))
        row = ["pps", png, os.path.join(common, name), str(len(frames)), str(ms)]
        if palette:
            row.append(os.path.join(common, palette))
        manifest.append(row)
    for name, frames in WORK_PNGS.items():
        tasks.append((im_frames, frames, os.path.join(work, name + ".png")))
    manifest.insert(0, ["quad", os.path.join(work, "felt.png"), os.path.join(common, "pal.quad"), "table"])
    for name, jiffies, hx, hy in CURSORS:
        manifest.append(["ani", os.path.join(work, "cursor-%s.png" % name),
                         os.path.join(common, name + ".ani"), str(len(WORK_PNGS["cursor-" + name])),
                         str(jiffies), str(hx), str(hy)])
    for name, frame in PNG_FILES:
        tasks.append((im_frames, [frame], os.path.join(common, name)))
    for folder, name, colours, fg, bg in SKINS:
        target = os.path.join(out, "skins", folder)
        os.makedirs(target, exist_ok=True)
        with open(os.path.join(target, "skin.ini"), "wb") as f:
            f.write(skin_ini(name, fg, bg))
        for file, frame in list(skin_bitmaps(colours).items()) + list(dressing_bitmaps(colours).items()):
            if file.endswith(".bmp"):
                tasks.append((lambda fr, o: run(["convert"] + fr + ["-alpha", "off", "BMP3:" + o]),
                              frame, os.path.join(target, file)))
            else:
                tasks.append((lambda fr, o: run(["convert"] + fr + ["-define", "icon:auto-resize=32,16",
                                                                    o]),
                              frame, os.path.join(target, "skin.ico")))
    faces = os.path.join(out, "hall", "Share", "Image", "portrait")
    os.makedirs(faces, exist_ok=True)
    for file, frame in hall_portraits().items():
        tasks.append((lambda fr, o: run(["convert"] + fr + ["-alpha", "off", "-type", "TrueColor", "BMP3:" + o]),
                      frame, os.path.join(faces, file)))
    for folder, (voice, dialect) in VOICE_FOLDERS.items():
        target = os.path.join(out, "sound", folder)
        os.makedirs(target, exist_ok=True)
        for stem, (pinyin, chars) in VOICE_CALLS.items():
            tasks.append((lambda w, o, v=voice: speak(v, w, o, env), chars if dialect else pinyin,
                          os.path.join(target, stem + ".wav")))
    for name, effect in EFFECTS.items():
        tasks.append((synth, effect, os.path.join(out, "sound", "Common", name)))
    for name, words in SPOKEN_EFFECTS.items():
        tasks.append((lambda w, o: speak("cmn-latn-pinyin+m1", w, o, env), words,
                      os.path.join(out, "sound", "Common", name)))
    for rid, effect in RESOURCE_SOUNDS.items():
        tasks.append((synth, effect, os.path.join(out, "res", "sound%d.wav" % rid)))

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for future in [pool.submit(fn, a, b) for fn, a, b in tasks]:
            future.result()
    with open(os.path.join(work, "manifest.txt"), "w", encoding="utf-8") as f:
        for row in manifest:
            f.write("\t".join(row) + "\n")
    run([packer, os.path.join(work, "manifest.txt")])
    if not keep_work:
        shutil.rmtree(work)


def mirror_gbk(out, target):
    for top in ("skins", "sound"):
        root = os.path.join(out, top)
        for folder, _, files in os.walk(root):
            rel = os.path.relpath(folder, out)
            dest = os.path.join(os.fsencode(target), rel.encode("gbk"))
            os.makedirs(dest, exist_ok=True)
            for name in files:
                link = os.path.join(dest, name.encode("gbk"))
                if os.path.lexists(link):
                    os.remove(link)
                try:
                    os.link(os.path.join(folder, name), link)
                except OSError:
                    shutil.copyfile(os.path.join(folder, name), link)


def link_into(out, target, parts=("skins", "sound")):
    os.makedirs(target, exist_ok=True)
    for top in parts:
        link = os.path.join(target, top)
        if os.path.islink(link) or os.path.exists(link):
            if os.path.islink(link) and os.path.realpath(link) == os.path.realpath(os.path.join(out, top)):
                continue
            if os.path.isdir(link) and not os.path.islink(link):
                shutil.rmtree(link)
            else:
                os.remove(link)
        os.symlink(os.path.relpath(os.path.join(out, top), target), link)


def write_rc(out, rc):
    lines = ["// Made by assets/skin/make_skin.py: the executable's 17 wave sounds.\n"]
    for rid in sorted(RESOURCE_SOUNDS):
        lines.append('%d SOUND "%s"\n' % (rid, os.path.join(out, "res", "sound%d.wav" % rid)))
    text = "".join(lines)
    if not os.path.exists(rc) or open(rc).read() != text:
        with open(rc, "w") as f:
            f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--packer", required=True)
    parser.add_argument("--gbk-mirror", action="append", default=[])
    parser.add_argument("--link", action="append", default=[])
    parser.add_argument("--link-skins", action="append", default=[],
                        help="a folder that gets a link to skins only (its programs find sounds elsewhere)")
    parser.add_argument("--link-hall", action="append", default=[],
                        help="a folder that gets a link Share to the hall's files (the stand-in hall's)")
    parser.add_argument("--rc")
    parser.add_argument("--stamp")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--keep-work", action="store_true", help="keep the drawn PNG files (to look at)")
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    digest = source_hash(args.packer)
    marker = os.path.join(out, ".source-hash")
    current = open(marker).read().strip() if os.path.exists(marker) else ""
    if current != digest:
        cache_root = os.environ.get("DOVI_ASSET_CACHE") or os.path.join(
            os.path.expanduser("~"), ".cache", "dovi", "skin")
        cached = os.path.join(cache_root, digest)
        for top in OUTPUTS:
            shutil.rmtree(os.path.join(out, top), ignore_errors=True)
        if os.path.isdir(cached):
            for top in OUTPUTS:
                shutil.copytree(os.path.join(cached, top), os.path.join(out, top))
        else:
            build(out, args.packer, max(1, args.jobs), args.keep_work)
            try:
                os.makedirs(cache_root, exist_ok=True)
                staging = tempfile.mkdtemp(dir=cache_root)
                for top in OUTPUTS:
                    shutil.copytree(os.path.join(out, top), os.path.join(staging, top))
                os.replace(staging, cached)
            except OSError:
                pass  # without a cache the next clean build draws again
        with open(marker, "w") as f:
            f.write(digest + "\n")
    for target in args.gbk_mirror:
        mirror_gbk(out, os.path.abspath(target))
    for target in args.link:
        link_into(out, os.path.abspath(target))
    for target in args.link_skins:
        link_into(out, os.path.abspath(target), ("skins",))
    for target in args.link_hall:
        link_into(os.path.join(out, "hall"), os.path.abspath(target), ("Share",))
    if args.rc:
        write_rc(out, os.path.abspath(args.rc))
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write(digest + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
