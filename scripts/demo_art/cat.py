"""The keeper's cat: a small skeleton of our own (page picture, atlas and
skeleton file) curled up asleep, with a breathing idle loop, a tail that is
a weighted mesh, the skins "asleep" and "awake", a blanket over its back,
a "collar" slot a bell can ride on, and a "stretch" on waking whose "paw"
event is where it purrs; and the chair it sleeps on in the hall."""
import json
import math
import os

FUR = (196, 132, 72)
DARK = (120, 74, 40)
PINK = (230, 150, 150)
EYE = (40, 160, 60)
WOOL = (60, 90, 150)
CHECK = (200, 190, 120)


def ellipse(c, cx, cy, rx, ry, colour, a=1.0):
    for y in range(max(0, cy - ry), min(c.h, cy + ry + 1)):
        for x in range(max(0, cx - rx), min(c.w, cx + rx + 1)):
            if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1:
                c.blend(x, y, colour, a)


def head(c, ox, awake):
    """A round head with ears in the 32x32 cell at (ox, 0)."""
    for side in (-1, 1):
        for y in range(2, 12):
            half = (y - 2) // 2
            for x in range(-half, half + 1):
                c.blend(ox + 16 + side * 9 + x, y, FUR, 1.0)
    ellipse(c, ox + 16, 18, 12, 11, FUR)
    if awake:
        for side in (-1, 1):
            ellipse(c, ox + 16 + side * 5, 16, 2, 3, EYE)
    else:
        for side in (-1, 1):
            c.rect(ox + 16 + side * 5 - 3, 17, ox + 16 + side * 5 + 3, 18, DARK)
    c.disc(ox + 16, 22, 1, PINK)


def page(Canvas, path):
    c = Canvas(128, 64, (0, 0, 0, 0))
    ellipse(c, 32, 16, 30, 14, FUR)          # body
    for i in range(3):                        # stripes
        c.rect(18 + i * 12, 4, 22 + i * 12, 12, DARK, 0.6)
    head(c, 64, False)
    head(c, 96, True)
    c.rect(0, 36, 64, 44, FUR)                # tail strip
    c.rect(56, 36, 64, 44, DARK)
    c.rect(66, 36, 106, 62, WOOL)             # blanket, checked
    for i in range(4):
        c.rect(70 + i * 10, 36, 72 + i * 10, 62, CHECK, 0.7)
        c.rect(66, 40 + i * 6, 106, 41 + i * 6, CHECK, 0.7)
    c.png(path)


ATLAS = """
cat.png
size: 128,64
format: RGBA8888
filter: Linear,Linear
repeat: none
body
  rotate: false
  xy: 0, 0
  size: 64, 32
  orig: 64, 32
  offset: 0, 0
  index: -1
head_asleep
  rotate: false
  xy: 64, 0
  size: 32, 32
  orig: 32, 32
  offset: 0, 0
  index: -1
head_awake
  rotate: false
  xy: 96, 0
  size: 32, 32
  orig: 32, 32
  offset: 0, 0
  index: -1
tail
  rotate: false
  xy: 0, 34
  size: 64, 12
  orig: 64, 12
  offset: 0, 0
  index: -1
blanket
  rotate: false
  xy: 66, 36
  size: 40, 26
  orig: 40, 26
  offset: 0, 0
  index: -1
"""


def skeleton():
    # Data is y-up. The tail's six vertices go from the body (bone "tail")
    # to its tip (bone "tip"), the middle pair shared half and half.
    vertices = []
    for i, x in enumerate((0, -20, -40)):
        for y in (-5, 5):
            if i == 0:
                vertices += [1, 4, x, y, 1]
            elif i == 1:
                vertices += [2, 4, x, y, 0.5, 5, x + 20, y, 0.5]
            else:
                vertices += [1, 5, x + 20, y, 1]
    uvs = [1, 1, 1, 0, 0.5, 1, 0.5, 0, 0, 1, 0, 0]
    return {
        "bones": [
            {"name": "root"},
            {"name": "body", "parent": "root", "y": 14},
            {"name": "head", "parent": "body", "x": 28, "y": 6},
            {"name": "chest", "parent": "body", "x": 10},
            {"name": "tail", "parent": "body", "x": -26, "y": -4},
            {"name": "tip", "parent": "tail", "x": -20, "rotation": 20},
        ],
        "slots": [
            {"name": "tail", "bone": "tail", "attachment": "tail"},
            {"name": "body", "bone": "body", "attachment": "body"},
            {"name": "blanket", "bone": "body", "attachment": "blanket"},
            {"name": "head", "bone": "head", "attachment": "head"},
            # Empty: a bell element rides here.
            {"name": "collar", "bone": "chest"},
        ],
        "events": {"paw": {}},
        "skins": [
            {"name": "asleep", "attachments": {"head": {"head": {"path": "head_asleep", "width": 32, "height": 32}}}},
            {"name": "awake", "attachments": {"head": {"head": {"path": "head_awake", "width": 32, "height": 32}}}},
            {"name": "default", "attachments": {
                "body": {"body": {"width": 64, "height": 32}},
                # Over the back half, clear of the middle of the fur.
                "blanket": {"blanket": {"x": -24, "y": 2, "width": 40, "height": 26}},
                "tail": {"tail": {"type": "weightedmesh", "path": "tail", "uvs": uvs, "vertices": vertices,
                                  "triangles": [0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4]}},
            }},
        ],
        "animations": {
            "idle": {"bones": {
                "body": {"scale": [{"time": 0, "x": 1, "y": 1, "curve": [0.4, 0, 0.6, 1]},
                                   {"time": 1.2, "x": 1.02, "y": 1.07, "curve": [0.4, 0, 0.6, 1]},
                                   {"time": 2.4, "x": 1, "y": 1}]},
                "head": {"rotate": [{"time": 0, "angle": 0}, {"time": 1.2, "angle": -3}, {"time": 2.4, "angle": 0}]},
                "tip": {"rotate": [{"time": 0, "angle": 0}, {"time": 1.6, "angle": 12}, {"time": 2.4, "angle": 0}]},
            }},
            # Once, on waking: a long stretch and a paw put out half-way.
            "stretch": {
                "bones": {
                    "body": {"scale": [{"time": 0, "x": 1, "y": 1}, {"time": 0.6, "x": 1.18, "y": 0.94},
                                       {"time": 1.6, "x": 1, "y": 1}]},
                    "head": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.6, "angle": 14},
                                        {"time": 1.6, "angle": 0}]},
                    "tip": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.6, "angle": 30},
                                       {"time": 1.6, "angle": 0}]},
                },
                "events": [{"time": 0.6, "name": "paw"}],
            },
        },
    }


def chair(Canvas, path):
    """A small armchair seen from the front, 160x120."""
    c = Canvas(160, 120, (0, 0, 0, 0))
    red, shade, wood = (150, 40, 50), (110, 28, 38), (90, 56, 30)
    c.rect(24, 6, 136, 70, red)            # back
    c.rect(30, 12, 130, 64, shade, 0.5)
    c.rect(8, 40, 36, 96, red)             # arms
    c.rect(124, 40, 152, 96, red)
    c.rect(30, 66, 130, 96, red)           # seat
    c.rect(30, 66, 130, 72, shade)
    for x in (14, 138):                    # legs
        c.rect(x, 96, x + 8, 118, wood)
    c.png(path)


def draw(demo, Canvas):
    # Skeleton paths are game paths ("data/spine/cat/cat.atlas"), not the
    # content's own folder.
    folder = os.path.join(demo, "data", "spine", "cat")
    os.makedirs(folder, exist_ok=True)
    page(Canvas, os.path.join(folder, "cat.png"))
    with open(os.path.join(folder, "cat.atlas"), "w") as f:
        f.write(ATLAS)
    with open(os.path.join(folder, "cat.json"), "w") as f:
        json.dump(skeleton(), f, indent=1)
    chair(Canvas, os.path.join(demo, "data", "main", "data", "scenes", "hall", "chair.png"))
