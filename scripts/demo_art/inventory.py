"""The HUD's inventory bar and the items' icons: a dark wooden strip with
eight framed slots that slides up from the bottom of the screen, and the
icon of each item the player can collect (the hall's key). Drawn with
make-demo-art's Canvas, which the caller passes in.

    draw(demo_folder, Canvas)    called by make-demo-art
"""
import os

SLOTS, CELL, BOUND = 8, 76, 10
BAR_W, BAR_H = SLOTS * CELL + 12, CELL
WOOD = (58, 38, 24)
WOOD_DARK = (36, 22, 14)
BRASS = (170, 132, 62)
GOLD = (214, 176, 70)


def bar(path, Canvas):
    c = Canvas(BAR_W, BAR_H, (0, 0, 0, 0))
    c.rect(0, 0, BAR_W, BAR_H, WOOD_DARK, 0.92)
    c.rect(2, 2, BAR_W - 2, BAR_H - 2, WOOD, 0.92)
    # The grain: faint darker lines along the strip.
    for y in range(6, BAR_H - 4, 7):
        c.rect(4, y, BAR_W - 4, y + 1, WOOD_DARK, 0.35)
    # A brass frame around each slot, where the item's icon sits.
    for i in range(SLOTS):
        x1, y1 = i * CELL + BOUND, BOUND - 2
        x2, y2 = (i + 1) * CELL - BOUND + 1, CELL - BOUND - 1
        c.rect(x1 - 2, y1 - 2, x2 + 2, y2 + 2, BRASS, 0.8)
        c.rect(x1, y1, x2, y2, WOOD_DARK, 0.95)
    c.png(path)


def key_icon(path, Canvas):
    c = Canvas(64, 64, (0, 0, 0, 0))
    # The ring up-left, the shaft across to the bit down-right.
    c.disc(18, 18, 13, GOLD)
    for step in range(0, 34):
        x, y = 26 + step, 26 + step
        c.disc(x, y, 3, GOLD)
    c.rect(48, 52, 54, 60, GOLD)
    c.rect(54, 44, 60, 50, GOLD)
    for y in range(10, 27):
        for x in range(10, 27):
            if (x - 18) ** 2 + (y - 18) ** 2 <= 36:
                c.px[y * c.w + x] = [0, 0, 0, 0]
    c.png(path)


def draw(demo, Canvas):
    main = os.path.join(demo, "data", "main")
    hud = os.path.join(main, "common", "hud")
    icons = os.path.join(main, "data", "interface", "inventory")
    os.makedirs(hud, exist_ok=True)
    os.makedirs(icons, exist_ok=True)
    bar(os.path.join(hud, "inventory_bar.png"), Canvas)
    key_icon(os.path.join(icons, "key.png"), Canvas)
