"""The attic, the demo's hidden-object scene: its dusty background, the
twenty objects hidden in it (a candle in three places, a fuse that belongs in
the fuse box, a moth that hides on a beam), the fuse box, and the hatch in
the hall that leads up.

    draw(demo_folder, Canvas)    called by make-demo-art
"""
import math
import os

SIZE = 56  # every object's picture is SIZE x SIZE


def background(path, canvas_class):
    c = canvas_class(1024, 768, (0, 0, 0, 255))
    c.vertical_gradient((58, 44, 36), (30, 22, 18))
    # Rafters under the roof and the floor boards.
    for i in range(7):
        x = 60 + i * 150
        c.rect(x, 0, x + 26, 520, (82, 60, 42))
    c.rect(0, 120, 1024, 150, (90, 66, 46))
    c.rect(0, 520, 1024, 768, (70, 50, 34))
    for y in range(530, 768, 34):
        c.rect(0, y, 1024, y + 3, (52, 36, 24))
    # Moonlight through the round window and dust in its beam.
    c.disc(820, 250, 70, (120, 130, 170))
    c.glow(820, 250, 260, (150, 160, 200), 0.25)
    for k in range(60):
        c.blend(700 + (k * 37) % 240, 260 + (k * 53) % 260, (210, 210, 230), 0.6)
    c.png(path)


def hatch(path, canvas_class):
    c = canvas_class(120, 60, (0, 0, 0, 0))
    c.rect(0, 0, 120, 60, (60, 42, 28))
    c.rect(6, 6, 114, 54, (104, 72, 46))
    for x in range(6, 114, 27):
        c.rect(x, 6, x + 2, 54, (72, 50, 32))
    c.disc(60, 44, 5, (200, 170, 90))
    c.png(path)


def fuse_box(path, canvas_class):
    c = canvas_class(80, 110, (0, 0, 0, 0))
    c.rect(0, 0, 80, 110, (110, 112, 116))
    c.rect(8, 8, 72, 102, (70, 72, 76))
    c.rect(28, 30, 52, 80, (20, 20, 22))  # the empty socket
    c.png(path)


def _candle(c, lean):
    c.rect(22 + lean, 18, 34 + lean, 50, (236, 226, 200))
    c.disc(28 + lean, 12, 5, (255, 200, 80))
    c.rect(16, 48, 40, 54, (160, 120, 60))


def _moth(c):
    for side in (-1, 1):
        c.disc(28 + side * 12, 24, 11, (150, 130, 100))
        c.disc(28 + side * 9, 36, 7, (130, 110, 86))
    c.rect(26, 14, 30, 44, (70, 56, 40))


OBJECTS = {
    # Iteration one: twelve items, fourteen objects.
    "ho_candle|1": lambda c: _candle(c, -4),
    "ho_candle|2": lambda c: _candle(c, 0),
    "ho_candle|3": lambda c: _candle(c, 4),
    "ho_fuse": lambda c: (c.rect(20, 8, 36, 48, (200, 190, 120)), c.rect(22, 2, 34, 10, (150, 150, 150)),
                          c.rect(22, 46, 34, 54, (150, 150, 150))),
    "ho_moth": _moth,
    "ho_book": lambda c: (c.rect(8, 14, 48, 46, (140, 30, 30)), c.rect(10, 16, 14, 44, (220, 200, 150))),
    "ho_cup": lambda c: (c.rect(14, 18, 38, 46, (220, 220, 230)), c.disc(42, 30, 6, (220, 220, 230))),
    "ho_bell": lambda c: (c.disc(28, 30, 16, (220, 180, 60)), c.rect(12, 30, 44, 44, (220, 180, 60)),
                          c.disc(28, 48, 4, (120, 90, 30))),
    "ho_ball": lambda c: (c.disc(28, 28, 20, (60, 120, 200)), c.rect(8, 26, 48, 30, (240, 240, 240))),
    "ho_hat": lambda c: (c.rect(6, 40, 50, 46, (40, 40, 46)), c.rect(16, 14, 40, 42, (40, 40, 46)),
                         c.rect(16, 34, 40, 38, (150, 40, 40))),
    "ho_clock": lambda c: (c.disc(28, 28, 20, (200, 170, 100)), c.disc(28, 28, 16, (245, 240, 220)),
                           c.rect(27, 14, 29, 28, (20, 20, 20)), c.rect(28, 27, 38, 29, (20, 20, 20))),
    "ho_spoon": lambda c: (c.disc(28, 14, 8, (200, 200, 210)), c.rect(26, 20, 30, 52, (200, 200, 210))),
    "ho_kite": lambda c: [c.rect(28 - (16 - abs(y - 26) * 16 // 26), y, 28 + (16 - abs(y - 26) * 16 // 26), y + 1,
                                 (220, 60, 120)) for y in range(0, 52)],
    "ho_shoe": lambda c: (c.rect(8, 30, 48, 46, (100, 60, 30)), c.rect(8, 16, 22, 32, (100, 60, 30))),
    # Iteration two: six more.
    "ho_globe": lambda c: (c.disc(28, 24, 18, (70, 140, 90)), c.disc(22, 20, 6, (60, 110, 180)),
                           c.rect(20, 44, 36, 50, (120, 90, 40))),
    "ho_teapot": lambda c: (c.disc(28, 32, 16, (180, 200, 220)), c.rect(40, 26, 52, 30, (180, 200, 220)),
                            c.disc(28, 14, 4, (180, 200, 220))),
    "ho_brush": lambda c: (c.rect(24, 4, 32, 34, (150, 100, 50)), c.rect(18, 34, 38, 52, (240, 220, 160))),
    "ho_dice": lambda c: (c.rect(10, 10, 46, 46, (245, 245, 245)), c.disc(20, 20, 3, (10, 10, 10)),
                          c.disc(28, 28, 3, (10, 10, 10)), c.disc(36, 36, 3, (10, 10, 10))),
    "ho_feather": lambda c: [c.rect(20 + int(6 * math.sin(y / 8)), y, 36 + int(6 * math.sin(y / 8)), y + 1,
                                    (230, 230, 210)) for y in range(4, 52)],
    "ho_bottle": lambda c: (c.rect(18, 20, 38, 52, (40, 120, 60)), c.rect(24, 4, 32, 20, (40, 120, 60))),
}


def draw(demo, canvas_class):
    hall = os.path.join(demo, "data", "main", "data", "scenes", "hall")
    attic = os.path.join(hall, "ho_attic")
    background(os.path.join(attic, "attic_bg.png"), canvas_class)
    fuse_box(os.path.join(attic, "fuse_box.png"), canvas_class)
    hatch(os.path.join(hall, "attic_hatch.png"), canvas_class)
    for name, paint in OBJECTS.items():
        c = canvas_class(SIZE, SIZE, (0, 0, 0, 0))
        paint(c)
        c.png(os.path.join(attic, name.replace("|", "_") + ".png"))
