"""The cellar under the hall (the bubble shooter "bubbleshooter"): the stone
room, the table of old boards the jars hang from, fireflies in jars of four
colours, an iron hook, a jar tied to the beam, a crate, a spark jar and a
stone, the burst of light of a freed jar, the jar launcher, the back
button, the trapdoor in the hall and the firefly jar's inventory icon.
Drawn with make-demo-art's Canvas, which the caller passes in.

    draw(demo_folder, Canvas)    called by make-demo-art
"""
import math
import os

JAR = 48
GLOWS = [(250, 190, 60), (120, 230, 90), (90, 160, 250), (240, 110, 170)]
GLASS = (190, 210, 220)
IRON = (96, 100, 108)
WOOD = (120, 82, 46)
WOOD_DARK = (70, 46, 26)


def jar(Canvas, glow=None, strap=False, spark=False):
    c = Canvas(JAR, JAR, (0, 0, 0, 0))
    cx, cy = 24, 26
    # The glass body, its neck and a lid.
    c.disc(cx, cy, 19, GLASS, 0.45)
    c.rect(16, 3, 32, 9, IRON)
    if glow:
        c.glow(cx, cy, 18, glow, 1.0)
        c.disc(cx, cy, 5, glow)
        c.disc(cx - 1, cy - 1, 2, (255, 255, 230))
    if spark:
        c.glow(cx, cy, 19, (255, 250, 200), 1.0)
        for k in range(8):
            a = k * math.pi / 4
            for t in range(4, 17):
                c.blend(int(cx + math.cos(a) * t), int(cy + math.sin(a) * t), (255, 255, 255), 0.9)
    if strap:
        c.rect(20, 0, 28, 48, WOOD_DARK, 0.9)
        c.rect(8, 24, 40, 30, WOOD_DARK, 0.9)
    c.disc(cx - 8, cy - 8, 3, (255, 255, 255), 0.6)
    return c


def hook(Canvas):
    c = Canvas(JAR, JAR, (0, 0, 0, 0))
    c.rect(21, 0, 27, 28, IRON)
    for k in range(0, 181, 6):
        a = math.radians(k)
        c.disc(int(24 - 12 * math.cos(a)), int(30 + 12 * math.sin(a)), 3, IRON)
    c.disc(12, 30, 4, (150, 150, 160))
    return c


def crate(Canvas):
    c = Canvas(JAR, JAR, (0, 0, 0, 0))
    c.rect(2, 2, 46, 46, WOOD_DARK)
    c.rect(5, 5, 43, 43, WOOD)
    for k in range(5, 43):
        c.rect(k, k, k + 3, k + 1, WOOD_DARK)
    return c


def stone(Canvas):
    c = Canvas(JAR, JAR, (0, 0, 0, 0))
    c.disc(24, 24, 21, (80, 80, 84))
    c.disc(24, 24, 18, (118, 116, 112))
    c.disc(17, 16, 5, (150, 148, 144))
    return c


def burst(Canvas):
    c = Canvas(64, 64, (0, 0, 0, 0))
    c.glow(32, 32, 32, (255, 245, 190), 1.0)
    c.disc(32, 32, 6, (255, 255, 255))
    return c


def room(Canvas):
    c = Canvas(1024, 768, (40, 34, 32, 255))
    c.vertical_gradient((30, 26, 28), (58, 48, 40))
    # Stone courses on the walls either side of the table.
    for y in range(0, 768, 48):
        shift = 0 if (y // 48) % 2 == 0 else 40
        for x in range(-40 + shift, 1024, 80):
            c.rect(x + 2, y + 2, x + 78, y + 46, (64, 56, 52), 0.5)
    # The beam the jars hang from.
    c.rect(270, 20, 754, 40, WOOD_DARK)
    return c


def table(Canvas):
    w, h = 432, 700
    c = Canvas(w, h, (46, 36, 30, 235))
    for x in range(0, w, 48):
        c.rect(x, 0, x + 2, h, (30, 22, 18), 0.8)
    # The line the jars must not reach (y 600 on screen).
    c.rect(0, 558, w, 562, (200, 80, 60), 0.8)
    return c


def launcher(Canvas):
    # Drawn pointing down: its "angle" 180 points it up the table.
    c = Canvas(64, 64, (0, 0, 0, 0))
    c.disc(32, 20, 18, IRON)
    c.rect(26, 20, 38, 62, (130, 130, 138))
    c.disc(32, 20, 8, (60, 60, 66))
    return c


def ring(Canvas):
    c = Canvas(JAR, JAR, (0, 0, 0, 0))
    for y in range(JAR):
        for x in range(JAR):
            d = abs(math.hypot(x - 24, y - 24) - 20)
            if d < 2:
                c.blend(x, y, (200, 190, 160), 0.6 * (1 - d / 2))
    return c


def back(Canvas):
    c = Canvas(120, 40, (52, 36, 28, 235))
    c.rect(0, 0, 120, 2, (190, 150, 90))
    c.rect(0, 38, 120, 40, (190, 150, 90))
    c.centred_text("BACK", 12, 3, (240, 220, 180))
    return c


def trapdoor(Canvas):
    c = Canvas(120, 50, (0, 0, 0, 0))
    c.rect(0, 0, 120, 50, WOOD_DARK)
    c.rect(4, 4, 116, 46, WOOD)
    for x in (40, 80):
        c.rect(x, 4, x + 2, 46, WOOD_DARK)
    c.disc(100, 25, 5, IRON)
    return c


def draw(demo, Canvas):
    main = os.path.join(demo, "data", "main", "data")
    folder = os.path.join(main, "scenes", "hall", "bubbleshooter")
    pictures = {
        "cellar_bg.png": room(Canvas),
        "cellar_table.png": table(Canvas),
        "cellar_render.png": Canvas(8, 8, (0, 0, 0, 0)),
        "bubble_04.png": hook(Canvas),
        "bubble_05.png": jar(Canvas, GLOWS[0], strap=True),
        "bubble_06.png": crate(Canvas),
        "bubble_07.png": jar(Canvas, spark=True),
        "bubble_08.png": stone(Canvas),
        "cellar_burst.png": burst(Canvas),
        "cellar_gun.png": launcher(Canvas),
        "cellar_place.png": ring(Canvas),
        "cellar_back.png": back(Canvas),
    }
    for i, colour in enumerate(GLOWS):
        pictures["bubble_%02d.png" % i] = jar(Canvas, colour)
    for name, canvas in pictures.items():
        canvas.png(os.path.join(folder, name))
    trapdoor(Canvas).png(os.path.join(main, "scenes", "hall", "cellar_trapdoor.png"))
    jar(Canvas, GLOWS[1]).png(os.path.join(main, "interface", "inventory", "firefly_jar.png"))
