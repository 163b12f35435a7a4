"""The hall's wall clock: a face with twelve hour marks, its two hands and the
pendulum that swings below it. Drawn with make-demo-art's Canvas, which the
caller passes in."""
import math
import os

WOOD = (92, 58, 34)
DARK_WOOD = (60, 36, 22)
CREAM = (236, 226, 196)
INK = (40, 30, 24)
BRASS = (196, 156, 70)


def face(Canvas, path):
    c = Canvas(96, 96, (0, 0, 0, 0))
    c.disc(48, 48, 47, DARK_WOOD)
    c.disc(48, 48, 43, WOOD)
    c.disc(48, 48, 37, CREAM)
    for hour in range(12):
        a = hour * math.pi / 6
        for r in range(30, 35):  # the hour marks, longer at 12, 3, 6 and 9
            if r < 32 and hour % 3:
                continue
            x = int(round(48 + r * math.sin(a)))
            y = int(round(48 - r * math.cos(a)))
            c.rect(x - 1, y - 1, x + 2, y + 2, INK)
    c.png(path)


def hand(Canvas, path, width, length):
    """A hand pointing up from its pivot at the bottom centre of the picture."""
    c = Canvas(width, length, (0, 0, 0, 0))
    c.rect(width // 2 - 1, 0, width // 2 + 2, length, INK)
    c.rect(0, length // 5, width, length // 5 + 3, INK)
    c.disc(width // 2, length - 3, width // 2, BRASS)
    c.png(path)


def pendulum(Canvas, path):
    """A rod hanging from the top centre with a brass bob at its end."""
    c = Canvas(36, 140, (0, 0, 0, 0))
    c.rect(16, 0, 20, 118, BRASS)
    c.disc(18, 120, 16, BRASS)
    c.disc(14, 116, 6, (236, 206, 120))
    c.png(path)


def draw(room, Canvas):
    face(Canvas, os.path.join(room, "clock_face.png"))
    hand(Canvas, os.path.join(room, "clock_hour.png"), 8, 24)
    hand(Canvas, os.path.join(room, "clock_minute.png"), 6, 34)
    pendulum(Canvas, os.path.join(room, "clock_pendulum.png"))
