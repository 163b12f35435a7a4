"""The lantern's glass mosaic (the match-3 board "match3_glass" under the
hall): the lead frame with its closed and locked cells, five colours of
glass, a fixed lead rivet, the selection ring and the new-piece sparkle as
two-cell sprite sheets, and the "back" button.
"""
import math
import os

BOARD = 8
CELL = 60
CLOSED = (3, 4)  # column, row
LOCKED = (5, 2)

GLASS = [(220, 60, 60), (70, 170, 80), (70, 110, 220), (235, 200, 70), (170, 90, 200)]


def gem(canvas, ox, colour):
    """A rounded glass piece with a light edge, drawn into a 56 x 56 cell at ox."""
    cx, cy, r = ox + 28, 28, 24
    for y in range(56):
        for x in range(ox, ox + 56):
            d = math.hypot(x - cx, y - cy) / r
            if d <= 1:
                shade = 0.75 + 0.25 * (1 - d)
                canvas.blend(x, y, tuple(int(v * shade) for v in colour), 1)
    canvas.disc(cx - 8, cy - 9, 6, (255, 255, 255), 0.55)


def ring(canvas, ox, colour, strength):
    cx, cy = ox + 28, 28
    for y in range(56):
        for x in range(ox, ox + 56):
            d = abs(math.hypot(x - cx, y - cy) - 25)
            if d < 3:
                canvas.blend(x, y, colour, strength * (1 - d / 3))


def board(Canvas, path):
    size = BOARD * CELL
    c = Canvas(size, size, (58, 52, 60, 255))
    for r in range(BOARD):
        for col in range(BOARD):
            x, y = col * CELL, r * CELL
            fill = (24, 26, 40) if (col + r) % 2 else (30, 32, 48)
            if (col, r) == CLOSED:
                fill = (70, 64, 72)
            c.rect(x + 2, y + 2, x + CELL - 2, y + CELL - 2, fill)
            if (col, r) == LOCKED:
                c.rect(x + 4, y + 4, x + CELL - 4, y + 8, (150, 150, 160))
                c.rect(x + 4, y + CELL - 8, x + CELL - 4, y + CELL - 4, (150, 150, 160))
            if r == 0:
                c.rect(x + 10, y + 2, x + CELL - 10, y + 5, (120, 110, 70))
    c.png(path)


def draw(demo, Canvas):
    folder = os.path.join(demo, "data", "main", "data", "scenes", "hall", "match3_glass")
    bg = Canvas(1024, 768, (0, 0, 0, 255))
    bg.vertical_gradient((16, 14, 26), (34, 24, 30))
    bg.glow(512, 384, 420, (120, 90, 60), 0.25)
    bg.png(os.path.join(folder, "glass_bg.png"))
    board(Canvas, os.path.join(folder, "glass_board.png"))
    for i, colour in enumerate(GLASS):
        piece = Canvas(56, 56, (0, 0, 0, 0))
        gem(piece, 0, colour)
        piece.png(os.path.join(folder, "glass_%d.png" % i))
    rivet = Canvas(56, 56, (0, 0, 0, 0))
    rivet.disc(28, 28, 22, (96, 96, 104))
    rivet.disc(28, 28, 14, (140, 140, 150))
    rivet.disc(23, 22, 5, (210, 210, 220), 0.7)
    rivet.png(os.path.join(folder, "glass_lead.png"))
    select = Canvas(112, 56, (0, 0, 0, 0))
    ring(select, 0, (255, 240, 180), 0.9)
    ring(select, 56, (255, 210, 120), 0.5)
    select.png(os.path.join(folder, "glass_select.png"))
    sparkle = Canvas(112, 56, (0, 0, 0, 0))
    for k, (ox, s) in enumerate(((0, 1.0), (56, 0.6))):
        sparkle.glow(ox + 28, 28, 26, (255, 255, 230), 0.7 * s)
        sparkle.rect(ox + 27, 6, ox + 29, 50, (255, 255, 255), s)
        sparkle.rect(ox + 6, 27, ox + 50, 29, (255, 255, 255), s)
    sparkle.png(os.path.join(folder, "glass_sparkle.png"))
    back = Canvas(120, 40, (52, 36, 28, 235))
    back.rect(0, 0, 120, 2, (190, 150, 90))
    back.rect(0, 38, 120, 40, (190, 150, 90))
    back.centred_text("BACK", 12, 3, (240, 220, 180))
    back.png(os.path.join(folder, "glass_back.png"))
