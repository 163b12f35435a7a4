"""The workbench and the items mended or found around it: the workbench
room, the lantern in its three states (empty frame, glass fitted, wick
fitted) with its own close-up scene, the glass shards and the wick, the
study's amulet drawn from three parts (a ring, a stone, a chain), the oil
can between the bar's two decorations, and the common "inventory_plus"
frame every plus item wears in the bar. Drawn with make-demo-art's Canvas.

    draw(demo_folder, Canvas)    called by make-demo-art
"""
import math
import os

WOOD = (92, 62, 38)
WOOD_DARK = (52, 34, 20)
BRASS = (176, 134, 60)
GLASS = (170, 210, 230)
AMBER = (255, 196, 96)
WICK = (236, 226, 200)
CLEAR = (0, 0, 0, 0)


def frame(c, cx, cy, w, h):
    """The lantern's brass frame: cap, four posts, base."""
    c.rect(cx - w // 2, cy - h // 2, cx + w // 2, cy - h // 2 + h // 10, BRASS)
    c.rect(cx - w // 2, cy + h // 2 - h // 10, cx + w // 2, cy + h // 2, BRASS)
    for x in (cx - w // 2, cx + w // 2 - max(2, w // 12)):
        c.rect(x, cy - h // 2, x + max(2, w // 12), cy + h // 2, BRASS)
    c.disc(cx, cy - h // 2 - h // 12, max(2, w // 8), BRASS)


def lantern(c, cx, cy, w, h, glass, wick):
    if glass:
        c.rect(cx - w // 2 + 2, cy - h // 2 + h // 10, cx + w // 2 - 2, cy + h // 2 - h // 10, GLASS, 0.55)
    if wick:
        c.glow(cx, cy, w // 2, AMBER, 0.7)
        c.rect(cx - max(1, w // 24), cy, cx + max(1, w // 24), cy + h // 4, WICK)
        c.disc(cx, cy - h // 20, max(2, w // 10), (255, 236, 170))
    frame(c, cx, cy, w, h)


def state_icons(icons, Canvas):
    for n, (glass, wick) in enumerate([(False, False), (True, False), (True, True)], 1):
        c = Canvas(64, 64, CLEAR)
        lantern(c, 32, 34, 36, 48, glass, wick)
        c.png(os.path.join(icons, "lantern_s%02d.png" % n))


def shards_icon(path, Canvas):
    c = Canvas(64, 64, CLEAR)
    for (x, y, r) in [(20, 24, 11), (40, 20, 9), (34, 42, 13), (16, 46, 7)]:
        for yy in range(y - r, y + r):
            half = r - abs(yy - y)
            c.rect(x - half, yy, x + half // 2, yy + 1, GLASS, 0.8)
        c.rect(x - 1, y - r + 2, x + 1, y, (255, 255, 255), 0.9)
    c.png(path)


def wick_icon(path, Canvas):
    c = Canvas(64, 64, CLEAR)
    for i in range(40):
        t = i / 39
        c.disc(int(14 + 36 * t), int(50 - 30 * t + 6 * math.sin(t * 6)), 3, WICK)
    c.disc(50, 20, 4, (60, 50, 40))
    c.png(path)


def oil_can(path, Canvas, size):
    c = Canvas(size, size, CLEAR)
    k = size / 64
    c.rect(int(14 * k), int(28 * k), int(44 * k), int(56 * k), (120, 40, 30))
    c.rect(int(24 * k), int(20 * k), int(34 * k), int(28 * k), BRASS)
    for i in range(14):
        c.disc(int((44 + i * 1.3) * k), int((40 - i * 1.6) * k), max(1, int(2 * k)), BRASS)
    c.rect(int(4 * k), int(32 * k), int(14 * k), int(36 * k), (80, 30, 20))
    c.png(path)


def amulet_parts(folder, Canvas):
    ring = Canvas(48, 48, CLEAR)
    ring.disc(24, 24, 20, (214, 176, 70))
    for y in range(48):
        for x in range(48):
            if (x - 24) ** 2 + (y - 24) ** 2 <= 13 * 13:
                ring.px[y * 48 + x] = [0, 0, 0, 0]
    ring.png(os.path.join(folder, "amulet_ring.png"))
    stone = Canvas(20, 20, CLEAR)
    stone.disc(10, 10, 9, (40, 120, 170))
    stone.disc(7, 7, 3, (180, 230, 255), 0.8)
    stone.png(os.path.join(folder, "amulet_stone.png"))
    chain = Canvas(40, 12, CLEAR)
    for x in range(4, 40, 8):
        chain.disc(x, 6, 4, (200, 200, 190))
        chain.disc(x, 6, 2, (0, 0, 0), 1.0)
    chain.png(os.path.join(folder, "amulet_chain.png"))


def amulet_whole(path, Canvas, size):
    c = Canvas(size, size, CLEAR)
    r = size // 2 - 4
    c.disc(size // 2, size // 2, r, (214, 176, 70))
    c.disc(size // 2, size // 2, r * 2 // 3, (60, 40, 24))
    c.disc(size // 2, size // 2, r // 3, (40, 120, 170))
    c.png(path)


def plus_frame(folder, Canvas):
    """The frame of a plus item's slot: a soft brass ring behind the icon
    and a small lamp at its corner, dim, or lit while the item can take a
    part."""
    os.makedirs(folder, exist_ok=True)
    Canvas(64, 64, CLEAR).png(os.path.join(folder, "plus_root.png"))
    back = Canvas(72, 72, CLEAR)
    back.glow(36, 36, 36, BRASS, 0.6)
    for y in range(72):
        for x in range(72):
            d = math.hypot(x - 36, y - 36)
            if 31 <= d <= 34:
                back.blend(x, y, BRASS, 0.9)
    back.png(os.path.join(folder, "plus_back.png"))
    for name, colour in (("plus_front_dim.png", (90, 80, 70)), ("plus_front_lit.png", AMBER)):
        c = Canvas(16, 16, CLEAR)
        c.disc(8, 8, 7, WOOD_DARK)
        c.disc(8, 8, 5, colour)
        c.png(os.path.join(folder, name))
    # The moth that settles on the frame while the item can take a part.
    from .wake import moth
    moth(os.path.join(folder, "plus_moth.png"), Canvas)


def apparatus_decorations(hud, Canvas):
    back = Canvas(64, 64, CLEAR)
    back.glow(32, 40, 30, (120, 90, 40), 0.7)
    back.png(os.path.join(hud, "aparatus_back.png"))
    front = Canvas(20, 20, CLEAR)
    front.disc(10, 12, 6, (60, 50, 30))
    front.disc(10, 6, 3, (60, 50, 30))
    front.png(os.path.join(hud, "aparatus_front.png"))


def workbench_room(room, Canvas):
    bg = Canvas(1024, 768, (0, 0, 0, 255))
    bg.vertical_gradient((58, 44, 36), (26, 20, 18))
    # Planks on the wall, the bench across the room, a lamp's pool of light.
    for x in range(0, 1024, 96):
        bg.rect(x, 0, x + 2, 480, (20, 14, 10), 0.6)
    bg.glow(512, 420, 360, (255, 200, 120), 0.25)
    bg.rect(120, 470, 904, 500, WOOD)
    bg.rect(120, 500, 904, 520, WOOD_DARK)
    for x in (150, 850):
        bg.rect(x, 520, x + 26, 740, WOOD_DARK)
    # Tools on the wall.
    for i, x in enumerate(range(260, 780, 90)):
        bg.rect(x, 180, x + 6, 300 - (i % 3) * 30, (140, 140, 150))
        bg.rect(x - 10, 180, x + 16, 196, (90, 60, 40))
    bg.png(os.path.join(room, "workbench_bg.png"))
    back = Canvas(120, 200, CLEAR)
    back.rect(0, 0, 120, 200, (40, 28, 20), 0.9)
    back.rect(8, 8, 112, 192, (70, 50, 34), 0.9)
    back.disc(100, 100, 6, BRASS)
    back.png(os.path.join(room, "back.png"))
    frame_pic = Canvas(120, 150, CLEAR)
    lantern(frame_pic, 60, 80, 80, 110, False, False)
    frame_pic.png(os.path.join(room, "lantern_frame.png"))
    oil_can(os.path.join(room, "oil_can.png"), Canvas, 80)


def lantern_scene(folder, Canvas):
    os.makedirs(folder, exist_ok=True)
    panel = Canvas(560, 420, CLEAR)
    panel.rect(0, 0, 560, 420, WOOD_DARK, 0.96)
    panel.rect(10, 10, 550, 410, (70, 52, 36), 0.96)
    panel.glow(280, 210, 200, (255, 200, 120), 0.2)
    panel.png(os.path.join(folder, "lantern_panel.png"))
    big = Canvas(200, 260, CLEAR)
    frame(big, 100, 135, 150, 220)
    big.png(os.path.join(folder, "lantern_body.png"))
    glass = Canvas(200, 260, CLEAR)
    glass.rect(31, 47, 169, 223, GLASS, 0.5)
    glass.png(os.path.join(folder, "lantern_glass.png"))
    wick = Canvas(200, 260, CLEAR)
    wick.glow(100, 140, 80, AMBER, 0.6)
    wick.rect(97, 140, 103, 200, WICK)
    wick.disc(100, 132, 9, (255, 236, 170))
    wick.png(os.path.join(folder, "lantern_wick.png"))
    close = Canvas(48, 48, CLEAR)
    close.disc(24, 24, 22, BRASS)
    close.disc(24, 24, 18, WOOD_DARK)
    for i in range(-10, 11):
        close.disc(24 + i, 24 + i, 2, BRASS)
        close.disc(24 + i, 24 - i, 2, BRASS)
    close.png(os.path.join(folder, "lantern_close.png"))


def hall_door(path, Canvas):
    c = Canvas(80, 150, CLEAR)
    c.rect(0, 0, 80, 150, (44, 30, 20), 0.95)
    c.rect(6, 6, 74, 144, (86, 60, 38), 0.95)
    c.rect(14, 40, 66, 48, (50, 34, 22))
    c.rect(36, 60, 44, 110, (140, 140, 150))
    c.rect(26, 56, 54, 64, (90, 60, 40))
    c.png(path)


def draw(demo, Canvas):
    main = os.path.join(demo, "data", "main")
    icons = os.path.join(main, "data", "interface", "inventory")
    os.makedirs(icons, exist_ok=True)
    state_icons(icons, Canvas)
    shards_icon(os.path.join(icons, "glass_shards.png"), Canvas)
    wick_icon(os.path.join(icons, "wick.png"), Canvas)
    oil_can(os.path.join(icons, "oil_can.png"), Canvas, 64)
    amulet_whole(os.path.join(icons, "amulet.png"), Canvas, 64)
    plus_frame(os.path.join(main, "common", "inventory_plus"), Canvas)
    inventory_scene = os.path.join(main, "common", "inventory_scene")
    os.makedirs(inventory_scene, exist_ok=True)
    amulet_parts(inventory_scene, Canvas)
    apparatus_decorations(os.path.join(main, "common", "hud"), Canvas)
    room = os.path.join(main, "data", "scenes", "workbench")
    os.makedirs(room, exist_ok=True)
    workbench_room(room, Canvas)
    lantern_scene(os.path.join(main, "data", "inventory", "lantern"), Canvas)
    hall_door(os.path.join(main, "data", "scenes", "hall", "workbench_door.png"), Canvas)
    amulet_whole(os.path.join(main, "data", "scenes", "study", "amulet.png"), Canvas, 48)
