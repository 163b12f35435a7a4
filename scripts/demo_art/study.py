"""The study and its desk drawer: the room behind the hall's study door with
a door back, the desk whose drawer opens as a zoom zone, and the drawer's
close-up with the keeper's note and its close button."""
import os


def draw(demo, Canvas):
    room = os.path.join(demo, "data", "main", "data", "scenes", "study")
    bg = Canvas(1024, 768, (0, 0, 0, 255))
    bg.vertical_gradient((58, 44, 40), (96, 70, 52))
    bg.rect(0, 560, 1024, 768, (70, 48, 34))      # floorboards
    for x in range(0, 1024, 96):
        bg.rect(x, 560, x + 3, 768, (52, 36, 26))
    bg.rect(620, 120, 900, 330, (40, 52, 86))      # a night window
    bg.rect(756, 120, 764, 330, (30, 24, 22))
    bg.rect(620, 222, 900, 230, (30, 24, 22))
    bg.png(os.path.join(room, "study_bg.png"))

    door = Canvas(140, 270, (0, 0, 0, 0))
    door.rect(0, 0, 140, 270, (92, 60, 38))
    door.rect(14, 14, 126, 124, (110, 74, 48))
    door.rect(14, 144, 126, 256, (110, 74, 48))
    door.rect(112, 130, 124, 142, (212, 176, 80))  # the knob
    door.png(os.path.join(room, "door_back.png"))

    desk = Canvas(320, 180, (0, 0, 0, 0))
    desk.rect(0, 0, 320, 36, (120, 78, 44))        # the top
    desk.rect(12, 36, 308, 180, (98, 62, 36))
    desk.rect(110, 60, 210, 104, (128, 86, 52))    # the drawer front
    desk.rect(150, 78, 170, 86, (212, 176, 80))    # its handle
    desk.png(os.path.join(room, "desk.png"))

    zone = os.path.join(room, "zz_drawer")
    inside = Canvas(560, 360, (0, 0, 0, 255))
    inside.vertical_gradient((84, 56, 34), (64, 42, 26))
    inside.rect(0, 0, 560, 16, (128, 86, 52))
    inside.png(os.path.join(zone, "drawer_inside.png"))
    note = Canvas(240, 160, (0, 0, 0, 0))
    note.rect(0, 0, 240, 160, (236, 226, 196))
    for y in range(30, 140, 22):
        note.rect(24, y, 216, y + 3, (96, 88, 120))
    note.png(os.path.join(zone, "note.png"))
    close = Canvas(48, 48, (0, 0, 0, 0))
    close.rect(0, 0, 48, 48, (150, 40, 34))
    for i in range(8, 40):
        close.rect(i, i, i + 3, i + 3, (240, 230, 220))
        close.rect(46 - i, i, 49 - i, i + 3, (240, 230, 220))
    close.png(os.path.join(zone, "drawer_close.png"))
