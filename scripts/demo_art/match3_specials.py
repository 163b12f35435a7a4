"""The glass mosaic's special pieces: a glowing piece of each colour (left by
four or more in a line), the amber bomb and the blue lightning piece that
fall in now and then, the bomb's burst and the bolt drawn along a cleared
row or column.
"""
import math
import os

from demo_art.match3 import GLASS, gem

AMBER, BLUE = GLASS[3], GLASS[2]


def glowing(Canvas, colour):
    piece = Canvas(56, 56, (0, 0, 0, 0))
    piece.glow(28, 28, 28, (255, 250, 220), 0.8)
    gem(piece, 0, colour)
    piece.disc(28, 28, 9, (255, 255, 240), 0.65)
    for k in range(4):
        a = k * math.pi / 4
        for t in range(-20, 21):
            x, y = 28 + int(t * math.cos(a)), 28 + int(t * math.sin(a))
            piece.blend(x, y, (255, 255, 255), 0.7 * (1 - abs(t) / 21))
    return piece


def bomb(Canvas):
    piece = Canvas(56, 56, (0, 0, 0, 0))
    gem(piece, 0, AMBER)
    piece.disc(28, 31, 12, (40, 32, 30))
    piece.disc(24, 27, 3, (150, 140, 130), 0.8)
    piece.rect(27, 13, 30, 20, (90, 70, 50))
    piece.glow(29, 11, 6, (255, 230, 120), 0.9)
    return piece


def zigzag(canvas, points, colour, width, strength):
    for (x1, y1), (x2, y2) in zip(points, points[1:]):
        steps = int(max(abs(x2 - x1), abs(y2 - y1))) + 1
        for i in range(steps + 1):
            x = x1 + (x2 - x1) * i / steps
            y = y1 + (y2 - y1) * i / steps
            for dx in range(-width, width + 1):
                canvas.blend(int(x) + dx, int(y), colour, strength * (1 - abs(dx) / (width + 1)))


def lightning(Canvas):
    piece = Canvas(56, 56, (0, 0, 0, 0))
    gem(piece, 0, BLUE)
    zigzag(piece, [(32, 8), (22, 28), (32, 28), (22, 48)], (255, 255, 255), 2, 1.0)
    return piece


def burst(Canvas):
    """Two frames of a flash, drawn half as large again as the piece."""
    sheet = Canvas(168, 84, (0, 0, 0, 0))
    for ox, s in ((0, 1.0), (84, 0.75)):
        cx, cy = ox + 42, 42
        for y in range(84):
            for x in range(ox, ox + 84):
                d = math.hypot(x - cx, y - cy)
                ray = 0.5 + 0.5 * math.cos(8 * math.atan2(y - cy, x - cx))
                reach = 26 + 14 * ray * s
                if d < reach:
                    sheet.blend(x, y, (255, 150 + int(90 * (1 - d / reach)), 60), min(1.0, 1.3 * (1 - d / reach) + 0.3))
        sheet.disc(cx, cy, 12, (255, 250, 210), 0.9 * s)
    return sheet


def bolt(Canvas):
    """Upright, 24 x 120, with few kinks: the engine stretches it along each
    arm, from half a cell to the whole board."""
    picture = Canvas(24, 120, (0, 0, 0, 0))
    points = [(12, 0), (17, 30), (8, 62), (16, 92), (12, 119)]
    zigzag(picture, points, (150, 190, 255), 7, 0.4)
    zigzag(picture, points, (255, 255, 255), 2, 1.0)
    return picture


def draw(demo, Canvas):
    folder = os.path.join(demo, "data", "main", "data", "scenes", "hall", "match3_glass")
    for i, colour in enumerate(GLASS):
        glowing(Canvas, colour).png(os.path.join(folder, "glass_glow_%d.png" % i))
    bomb(Canvas).png(os.path.join(folder, "glass_bomb.png"))
    lightning(Canvas).png(os.path.join(folder, "glass_lightning.png"))
    burst(Canvas).png(os.path.join(folder, "glass_burst.png"))
    bolt(Canvas).png(os.path.join(folder, "glass_bolt.png"))
