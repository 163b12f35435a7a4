"""The study's fuse box: the box on the study wall (dark, and lit once the
wires are mended) and its close-up, an untangle puzzle of seven brass pins
and copper wires: the panel, a pin, a braided copper tile and its red twin
for a tangled wire, and the close button."""
import math
import os


def box(Canvas, lit):
    c = Canvas(90, 110, (0, 0, 0, 0))
    c.rect(0, 0, 90, 110, (64, 66, 70))           # the steel case
    c.rect(4, 4, 86, 106, (84, 88, 92))
    c.rect(10, 12, 80, 84, (54, 56, 60))          # the door's window
    for y in range(20, 80, 12):                    # fuses behind it
        c.rect(18, y, 72, y + 5, (120, 100, 70))
    c.rect(38, 90, 52, 100, (30, 30, 30))         # the lamp socket
    if lit:
        c.glow(45, 94, 20, (255, 210, 120), 0.9)
        c.disc(45, 94, 5, (255, 236, 170))
    else:
        c.disc(45, 94, 5, (70, 60, 50))
    return c


def draw(demo, Canvas):
    room = os.path.join(demo, "data", "main", "data", "scenes", "study")
    box(Canvas, False).png(os.path.join(room, "fuse_box.png"))
    box(Canvas, True).png(os.path.join(room, "fuse_box_lit.png"))

    zone = os.path.join(room, "zz_untangle")
    panel = Canvas(600, 440, (0, 0, 0, 255))
    panel.vertical_gradient((52, 56, 62), (36, 38, 44))
    panel.rect(0, 0, 600, 14, (90, 94, 100))      # the rim
    panel.rect(0, 426, 600, 440, (90, 94, 100))
    panel.rect(0, 0, 14, 440, (90, 94, 100))
    panel.rect(586, 0, 600, 440, (90, 94, 100))
    for x, y in ((30, 30), (570, 30), (30, 410), (570, 410)):
        panel.disc(x, y, 6, (130, 134, 140))       # the screws
    panel.text("FUSES", 300 - panel.text_width("FUSES", 3) // 2, 22, 3, (200, 190, 150))
    panel.png(os.path.join(zone, "fuse_panel.png"))

    pin = Canvas(28, 28, (0, 0, 0, 0))
    pin.disc(14, 14, 13, (120, 88, 30))
    pin.disc(14, 14, 10, (210, 168, 70))
    pin.disc(11, 11, 4, (250, 226, 150))          # a shine
    pin.png(os.path.join(zone, "pin.png"))

    for name, light, dark in (("wire.png", (214, 128, 60), (140, 70, 30)),
                              ("wire_tangled.png", (230, 60, 50), (140, 24, 20))):
        tile = Canvas(16, 6, (0, 0, 0, 0))
        for x in range(16):
            for y in range(6):
                # Two strands twisted about each other along the tile.
                strand = (math.sin((x + y * 2) * math.pi / 8) + 1) / 2
                c = tuple(int(dark[i] + (light[i] - dark[i]) * strand) for i in range(3))
                tile.blend(x, y, c, 1.0)
        tile.png(os.path.join(zone, name))

    close = Canvas(48, 48, (0, 0, 0, 0))
    close.rect(0, 0, 48, 48, (150, 40, 34))
    for i in range(8, 40):
        close.rect(i, i, i + 3, i + 3, (240, 230, 220))
        close.rect(46 - i, i, 49 - i, i + 3, (240, 230, 220))
    close.png(os.path.join(zone, "fuse_close.png"))
