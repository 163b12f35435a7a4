"""The paintable and cloth pictures: the fog on the hall's window that the
player wipes off, the study's curtains either side of its window, and the
pennant that hangs from the attic's beam. Drawn with make-demo-art's Canvas,
which the caller passes in.

    draw(demo, Canvas)    called by make-demo-art
"""
import math
import os

FOG_W, FOG_H = 264, 260
CURTAIN_W, CURTAIN_H = 70, 240
FLAG_W, FLAG_H = 70, 80


def fog(path, Canvas):
    # A milky pane, thicker towards the bottom, with soft drops; never quite
    # opaque, so the moon glows through.
    c = Canvas(FOG_W, FOG_H, (0, 0, 0, 0))
    for y in range(FOG_H):
        for x in range(FOG_W):
            t = y / (FOG_H - 1)
            wave = 0.04 * math.sin(x * 0.09 + y * 0.05) + 0.03 * math.sin(y * 0.21)
            c.blend(x, y, (196, 204, 212), min(0.92, 0.72 + 0.16 * t + wave))
    for i in range(40):
        cx, cy = (i * 97) % FOG_W, (i * 61 + 13) % FOG_H
        c.disc(cx, cy, 2 + i % 3, (226, 232, 238), 0.5)
    c.png(path)


def curtain(path, Canvas):
    # Deep red velvet in vertical folds, a gold tie band near the bottom.
    c = Canvas(CURTAIN_W, CURTAIN_H, (0, 0, 0, 0))
    for x in range(CURTAIN_W):
        fold = 0.75 + 0.25 * math.cos(x / CURTAIN_W * math.pi * 5)
        col = (int(150 * fold), int(34 * fold), int(40 * fold))
        c.rect(x, 0, x + 1, CURTAIN_H, col)
    band = CURTAIN_H - 56
    c.rect(0, band, CURTAIN_W, band + 8, (206, 164, 72))
    c.rect(0, 0, CURTAIN_W, 6, (60, 40, 30))      # the rod's rings
    c.png(path)


def pennant(path, Canvas):
    # A faded blue pennant with a white star, hanging point down.
    c = Canvas(FLAG_W, FLAG_H, (0, 0, 0, 0))
    for y in range(FLAG_H):
        half = (FLAG_W / 2) * (1 - y / FLAG_H)
        x1, x2 = int(FLAG_W / 2 - half), int(FLAG_W / 2 + half)
        c.rect(x1, y, x2, y + 1, (58, 86, 150))
    c.rect(0, 0, FLAG_W, 5, (120, 90, 60))       # the cord along the top
    c.disc(FLAG_W // 2, 24, 7, (230, 230, 220))
    c.png(path)


def draw(demo, Canvas):
    scenes = os.path.join(demo, "data", "main", "data", "scenes")
    fog(os.path.join(scenes, "hall", "window_fog.png"), Canvas)
    curtain(os.path.join(scenes, "study", "curtain.png"), Canvas)
    pennant(os.path.join(scenes, "hall", "ho_attic", "attic_pennant.png"), Canvas)
