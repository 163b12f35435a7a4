"""The garden behind the hall and its search: the lawn with the tangled
flower bed that leads into the search, the search's picture with its
pieces and their silhouettes for the bar along the bottom, the flower pot's
close-up, the hall's garden door, and the icon of the lantern's wick that
the search gives. Drawn with make-demo-art's Canvas, which the caller passes
in.

    draw(demo_folder, Canvas)    called by make-demo-art
"""
import math
import os

SIZE = 96
TONE = (150, 160, 150)
CLEAR = (0, 0, 0, 0)


def line(c, x1, y1, x2, y2, r, colour):
    steps = max(1, int(math.hypot(x2 - x1, y2 - y1)))
    for i in range(steps + 1):
        t = i / steps
        c.disc(int(x1 + (x2 - x1) * t), int(y1 + (y2 - y1) * t), r, colour)


def ring(c, cx, cy, r, width, colour):
    for y in range(cy - r - 1, cy + r + 2):
        for x in range(cx - r - 1, cx + r + 2):
            d = math.hypot(x - cx, y - cy)
            if r - width <= d <= r:
                c.blend(x, y, colour, 1.0)


# Each object drawn whole on a SIZE x SIZE canvas; objects in parts draw
# only the parts asked for, at their places in the whole.
def can(c, parts=None):
    green = (70, 128, 84)
    c.rect(22, 36, 66, 82, green)
    line(c, 64, 48, 88, 26, 4, green)          # the spout
    c.rect(82, 18, 94, 28, (96, 150, 104))     # the rose
    ring(c, 44, 36, 18, 5, green)              # the handle over the top
    c.rect(22, 36, 66, 40, (52, 100, 64))


def trowel(c, parts=None):
    c.rect(42, 6, 54, 36, (120, 78, 44))       # the handle
    c.rect(45, 36, 51, 46, (150, 150, 160))
    for y in range(46, 92):
        half = int(18 * math.sin((y - 46) / 46 * math.pi) + 2)
        c.rect(48 - half, y, 48 + half, y + 1, (176, 180, 192))


def wick(c, parts=(1, 2)):
    cord = (236, 222, 176)
    if 1 in parts:
        for y in range(8, 48, 6):               # the braid, burnt at the top
            line(c, 44, y, 52, y + 6, 4, cord)
        c.disc(48, 8, 6, (60, 50, 44))
    if 2 in parts:
        for y in range(48, 84, 6):
            line(c, 52, y, 44, y + 6, 4, cord)
        c.rect(38, 84, 58, 92, (180, 160, 110))  # the brass foot


def key_ring(c, parts=(1, 2, 3)):
    brass = (214, 176, 70)
    if 1 in parts:
        ring(c, 48, 26, 20, 5, brass)
    if 2 in parts:
        line(c, 34, 42, 18, 84, 3, brass)
        c.rect(10, 74, 20, 80, brass)
        c.rect(12, 82, 22, 88, brass)
    if 3 in parts:
        line(c, 62, 42, 78, 84, 3, (190, 196, 204))
        c.rect(76, 74, 86, 80, (190, 196, 204))
        c.disc(64, 44, 5, (190, 196, 204))


def seeds(c, parts=None):
    c.rect(22, 10, 74, 88, (222, 206, 160))
    c.rect(22, 10, 74, 20, (176, 150, 96))
    for k in range(5):                          # a flower on the packet
        a = k * 2 * math.pi / 5
        c.disc(48 + int(12 * math.cos(a)), 52 + int(12 * math.sin(a)), 8, (220, 90, 120))
    c.disc(48, 52, 6, (240, 200, 60))


def gloves(c, parts=None):
    blue = (80, 110, 170)
    c.rect(28, 40, 68, 90, blue)
    for i, x in enumerate((28, 38, 48, 58)):
        c.rect(x + 1, 12 + (i % 2) * 6, x + 9, 44, blue)
    line(c, 26, 60, 12, 40, 5, blue)           # the thumb
    c.rect(28, 82, 68, 90, (60, 86, 140))


def shears(c, parts=None):
    steel = (186, 190, 200)
    line(c, 20, 10, 62, 60, 4, steel)
    line(c, 76, 10, 34, 60, 4, steel)
    ring(c, 28, 72, 14, 5, (180, 60, 50))      # the handles
    ring(c, 68, 72, 14, 5, (180, 60, 50))
    c.disc(48, 42, 4, (90, 90, 96))


# Object name: (drawer, number of parts). A part's scene picture is the
# part cropped; its "picked_" partner keeps it at its place in the whole.
OBJECTS = {
    "can": (can, 1), "trowel": (trowel, 1), "lantern_wick": (wick, 2), "key_ring": (key_ring, 3),
    "seeds": (seeds, 1), "gloves": (gloves, 1), "shears": (shears, 1),
}


def whole(Canvas, drawer, parts=None):
    c = Canvas(SIZE, SIZE, CLEAR)
    if parts is None:
        drawer(c)
    else:
        drawer(c, parts)
    return c


def cropped(Canvas, c):
    xs = [i % c.w for i, p in enumerate(c.px) if p[3] > 0]
    ys = [i // c.w for i, p in enumerate(c.px) if p[3] > 0]
    x1, y1, x2, y2 = min(xs), min(ys), max(xs) + 1, max(ys) + 1
    out = Canvas(x2 - x1, y2 - y1, CLEAR)
    for y in range(y1, y2):
        for x in range(x1, x2):
            out.px[(y - y1) * out.w + (x - x1)] = list(c.px[y * c.w + x])
    return out


def silhouette(c):
    for p in c.px:
        if p[3] > 0:
            p[0], p[1], p[2] = TONE
    return c


def lawn(Canvas, w, h):
    bg = Canvas(w, h, (0, 0, 0, 255))
    bg.vertical_gradient((120, 150, 190), (200, 190, 150))
    bg.rect(0, h * 2 // 5, w, h, (74, 118, 60))
    for x in range(0, w, 23):                  # tufts of grass
        for y in range(h * 2 // 5 + 12, h, 31):
            bg.rect(x + (y % 7), y, x + (y % 7) + 3, y + 8, (58, 98, 48))
    return bg


def search(folder, Canvas):
    bg = lawn(Canvas, 1024, 768)
    bg.rect(0, 600, 1024, 768, (60, 44, 32))     # the path the bar lies on
    bg.rect(700, 150, 1000, 380, (110, 76, 48))  # the potting shed's wall
    bg.rect(680, 130, 1020, 160, (86, 56, 36))
    bg.png(os.path.join(folder, "iho_garden_bg.png"))
    basket = Canvas(150, 110, CLEAR)
    basket.rect(0, 30, 150, 110, (168, 122, 66))
    for x in range(0, 150, 12):
        basket.rect(x, 30, x + 4, 110, (140, 98, 50))
    ring(basket, 75, 34, 40, 6, (140, 98, 50))
    basket.png(os.path.join(folder, "basket.png"))
    pot = Canvas(110, 110, CLEAR)
    pot.rect(14, 40, 96, 110, (188, 96, 60))
    pot.rect(6, 30, 104, 46, (204, 112, 72))
    for k in range(3):
        line(pot, 40 + k * 15, 32, 30 + k * 25, 2, 3, (60, 130, 60))
    pot.png(os.path.join(folder, "flower_pot.png"))
    for name, (drawer, parts) in OBJECTS.items():
        silhouette(whole(Canvas, drawer)).png(os.path.join(folder, "sil_%s.png" % name))
        if parts == 1:
            whole(Canvas, drawer).png(os.path.join(folder, "iho_%s.png" % name))
            continue
        for n in range(1, parts + 1):
            part = whole(Canvas, drawer, (n,))
            where = os.path.join(folder, "zz_pot") if name == "key_ring" and n == 3 else folder
            part.png(os.path.join(where, "picked_%s_%02d.png" % (name, n)))
            cropped(Canvas, part).png(os.path.join(where, "iho_%s_%02d.png" % (name, n)))


def close_up(folder, Canvas):
    inside = Canvas(480, 360, (0, 0, 0, 255))
    inside.vertical_gradient((110, 70, 46), (70, 44, 30))
    inside.disc(240, 200, 150, (84, 60, 40))     # the soil in the pot
    inside.png(os.path.join(folder, "pot_inside.png"))
    close = Canvas(48, 48, CLEAR)
    close.rect(0, 0, 48, 48, (150, 40, 34))
    for i in range(8, 40):
        close.rect(i, i, i + 3, i + 3, (240, 230, 220))
        close.rect(46 - i, i, 49 - i, i + 3, (240, 230, 220))
    close.png(os.path.join(folder, "pot_close.png"))


def location(folder, Canvas):
    bg = lawn(Canvas, 1024, 768)
    bg.rect(0, 250, 1024, 310, (46, 84, 42))     # the hedge along the back
    for x in range(0, 1024, 40):
        bg.disc(x + 20, 256, 22, (52, 94, 46))
    for k in range(18):                         # flowers along the borders
        x, y = 30 + (k * 113) % 400, 360 + (k * 67) % 360
        line(bg, x, y + 30, x, y, 2, (56, 110, 50))
        bg.disc(x, y, 7, (230, 200 - (k * 29) % 120, 90 + (k * 41) % 140))
    bg.png(os.path.join(folder, "garden_bg.png"))
    bed = Canvas(320, 220, CLEAR)
    bed.rect(0, 120, 320, 220, (96, 66, 42))     # the bed's earth
    for k in range(14):                         # tangled stems and flowers
        x = 12 + k * 22
        line(bed, x, 200, x + (k % 3 - 1) * 30, 40 + (k * 37) % 70, 3, (56, 110, 50))
        bed.disc(x + (k % 3 - 1) * 30, 40 + (k * 37) % 70, 9, (220, 90 + (k * 23) % 100, 120))
    bed.png(os.path.join(folder, "flower_bed.png"))
    gate = Canvas(120, 160, CLEAR)
    gate.rect(0, 0, 120, 160, (150, 120, 90))
    for x in range(8, 120, 22):
        gate.rect(x, 8, x + 10, 160, (196, 170, 130))
    gate.png(os.path.join(folder, "gate_back.png"))


def hall_door(folder, Canvas):
    door = Canvas(100, 220, CLEAR)
    door.rect(0, 0, 100, 220, (78, 92, 58))
    door.rect(10, 10, 90, 110, (150, 190, 220))  # a glazed upper half
    door.rect(48, 10, 52, 110, (78, 92, 58))
    door.rect(10, 58, 90, 62, (78, 92, 58))
    door.rect(80, 130, 90, 140, (212, 176, 80))  # the handle
    door.png(os.path.join(folder, "garden_door.png"))


def draw(demo, Canvas):
    main = os.path.join(demo, "data", "main")
    garden = os.path.join(main, "data", "scenes", "garden")
    search(os.path.join(garden, "iho_garden"), Canvas)
    close_up(os.path.join(garden, "iho_garden", "zz_pot"), Canvas)
    location(garden, Canvas)
    hall_door(os.path.join(main, "data", "scenes", "hall"), Canvas)
