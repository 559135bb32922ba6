"""Checks of the table view's screenshots in the round cases: what the user must see at the key
moments of a round, as colours at the places the table's layout puts them (the window of the
round cases: 786 x 721 pixels).

  check-round.py deal FILE         the own hand dealt: card faces along the bottom of the table
  check-round.py settled FILE      the settlement box over the table, with its two buttons
  check-round.py box FILE          a settlement box with its two buttons, whatever its rows show
  check-round.py meld FILE X Y     a card face at X, Y (a meld laid on the table)
"""
import sys

from bmppixels import Bmp

SMALL_FACE = (247, 239, 217)
CAPITAL_FACE = (243, 219, 157)


def near(a, b, slack=24):
    return all(abs(x - y) <= slack for x, y in zip(a, b))


def face(p):
    return near(p, SMALL_FACE) or near(p, CAPITAL_FACE)


def cloth(p):
    r, g, b = p
    return g > r + 25 and g > b + 10


def dark(p):
    return max(p) < 70


def main(argv):
    what, shot = argv[1], Bmp(argv[2])
    if what == "deal":
        row = [shot.px(x, 610) for x in range(240, 548)]
        faces = sum(1 for p in row if face(p))
        return faces >= 0.75 * len(row) and cloth(shot.px(150, 470)) and cloth(shot.px(600, 170))
    if what == "settled":
        inside = [(260, 172), (200, 300), (200, 540), (600, 300)]
        green = shot.px(572, 594)
        gold = shot.px(210, 594)
        return all(dark(shot.px(x, y)) for x, y in inside) and green[1] > green[0] + 40 and gold[0] > gold[2] + 80
    if what == "box":
        # Any settlement box, whatever its rows show: its two buttons and the dark ground between.
        green = shot.px(572, 594)
        gold = shot.px(210, 594)
        return dark(shot.px(390, 594)) and green[1] > green[0] + 40 and gold[0] > gold[2] + 80
    if what == "meld":
        x, y = int(argv[3]), int(argv[4])
        return face(shot.px(x, y))
    return False


if __name__ == "__main__":
    sys.exit(0 if main(sys.argv) else 1)
