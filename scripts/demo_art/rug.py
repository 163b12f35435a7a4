"""The hall's rug that hides the key: a woven runner with a border, stripes
and fringes at both ends, which the player drags aside along the floor.
Drawn with make-demo-art's Canvas, which the caller passes in.

    draw(room_folder, Canvas)    called by make-demo-art
"""
import os

RUG_W, RUG_H = 200, 70
FRINGE = 6
RED = (128, 38, 36)
DARK_RED = (84, 24, 26)
OCHRE = (190, 140, 64)
CREAM = (226, 206, 160)


def draw(room, Canvas):
    c = Canvas(RUG_W, RUG_H, (0, 0, 0, 0))
    body = (FRINGE, 0, RUG_W - FRINGE, RUG_H)
    c.rect(*body, DARK_RED)
    c.rect(FRINGE + 4, 4, RUG_W - FRINGE - 4, RUG_H - 4, OCHRE)
    c.rect(FRINGE + 8, 8, RUG_W - FRINGE - 8, RUG_H - 8, RED)
    # Woven bands across the runner, and a diamond in its middle.
    for x in range(FRINGE + 20, RUG_W - FRINGE - 16, 24):
        c.rect(x, 12, x + 4, RUG_H - 12, DARK_RED)
    cx, cy = RUG_W // 2, RUG_H // 2
    for y in range(cy - 16, cy + 17):
        half = 16 - abs(y - cy)
        c.rect(cx - half * 2, y, cx + half * 2 + 1, y + 1, CREAM)
    # Fringes: a thread every third pixel at both ends.
    for y in range(2, RUG_H - 2, 3):
        c.rect(0, y, FRINGE, y + 1, CREAM)
        c.rect(RUG_W - FRINGE, y, RUG_W, y + 1, CREAM)
    c.png(os.path.join(room, "rug.png"))
