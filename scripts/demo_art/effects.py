"""Pictures for the timed effects in the demo: the moon that wobbles in the
study's night window."""
import os


def draw(demo, Canvas):
    room = os.path.join(demo, "data", "main", "data", "scenes", "study")
    moon = Canvas(48, 48, (0, 0, 0, 0))
    moon.disc(24, 24, 20, (236, 232, 204))
    moon.disc(17, 18, 4, (206, 200, 176))   # two craters
    moon.disc(29, 30, 3, (210, 204, 180))
    moon.png(os.path.join(room, "moon.png"))

    # The back of the keeper's note in the desk drawer: a sketch of the
    # attic hatch and an arrow up.
    zone = os.path.join(room, "zz_drawer")
    back = Canvas(240, 160, (0, 0, 0, 0))
    back.rect(0, 0, 240, 160, (226, 214, 182))
    back.rect(70, 40, 170, 120, (120, 96, 70))
    back.rect(78, 48, 162, 112, (226, 214, 182))
    for i in range(0, 24):
        back.rect(196, 40 + i, 200, 44 + i, (96, 88, 120))
    back.rect(188, 40, 208, 44, (96, 88, 120))
    back.png(os.path.join(zone, "note_back.png"))

    # The hall window's dusk: the gradient effect draws the colours, so the
    # picture itself is clear.
    hall = os.path.join(demo, "data", "main", "data", "scenes", "hall")
    Canvas(4, 4, (0, 0, 0, 0)).png(os.path.join(hall, "dusk.png"))

    # The lantern's chain: one link, tiled by the stretch effect from the
    # hook on the wall to the lantern's top.
    link = Canvas(8, 14, (0, 0, 0, 0))
    link.rect(0, 0, 8, 14, (120, 88, 40))
    link.rect(2, 3, 6, 11, (0, 0, 0), 0.0)
    link.rect(2, 3, 6, 11, (60, 42, 24))
    link.png(os.path.join(hall, "chain_link.png"))
    hook = Canvas(12, 12, (0, 0, 0, 0))
    hook.disc(6, 6, 5, (176, 132, 60))
    hook.png(os.path.join(hall, "chain_hook.png"))
