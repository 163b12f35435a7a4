"""The attic's silhouettes: for each object of its second round, the shape
of the object's own picture in one dark tone, shown in the silhouette bar
in place of the names.

    draw(demo_folder, Canvas)    called by make-demo-art
"""
import os

from demo_art import attic

SECOND_ROUND = ["ho_globe", "ho_teapot", "ho_brush", "ho_dice", "ho_feather", "ho_bottle"]
TONE = (46, 40, 52)


def draw(demo, canvas_class):
    folder = os.path.join(demo, "data", "main", "data", "scenes", "hall", "ho_attic")
    for name in SECOND_ROUND:
        c = canvas_class(attic.SIZE, attic.SIZE, (0, 0, 0, 0))
        attic.OBJECTS[name](c)
        # Every covered pixel takes the tone; its coverage stays.
        for p in c.px:
            if p[3] > 0:
                p[0], p[1], p[2] = TONE
        c.png(os.path.join(folder, "sil_" + name[3:] + ".png"))
