"""The HUD's message box and the lantern keeper who speaks in it: a dark
strip behind the text, the face frame's empty picture, and the keeper's
portrait that a top message puts in the frame. Drawn with make-demo-art's
Canvas, which the caller passes in.

    draw(demo_folder, Canvas)    called by make-demo-art
"""
import os

BOX_W, BOX_H = 700, 64
FACE = 64


def box(path, Canvas):
    c = Canvas(BOX_W, BOX_H, (0, 0, 0, 0))
    c.rect(0, 0, BOX_W, BOX_H, (96, 70, 40), 0.9)
    c.rect(3, 3, BOX_W - 3, BOX_H - 3, (30, 20, 14), 0.85)
    c.png(path)


def blank(path, Canvas):
    Canvas(FACE, FACE, (0, 0, 0, 0)).png(path)


def keeper(path, Canvas):
    """An old keeper in a round frame: grey hair, a warm face, a brass cap."""
    c = Canvas(FACE, FACE, (0, 0, 0, 0))
    c.disc(32, 32, 31, (170, 132, 62))
    c.disc(32, 32, 28, (40, 30, 26))
    c.disc(32, 36, 16, (226, 186, 150))
    c.rect(16, 14, 48, 22, (150, 112, 50))
    c.rect(20, 8, 44, 16, (150, 112, 50))
    c.disc(26, 34, 2, (40, 30, 26))
    c.disc(38, 34, 2, (40, 30, 26))
    c.rect(26, 44, 38, 46, (150, 80, 70))
    c.rect(15, 22, 19, 40, (210, 210, 210))
    c.rect(45, 22, 49, 40, (210, 210, 210))
    c.png(path)


def draw(demo, Canvas):
    hud = os.path.join(demo, "data", "main", "common", "hud")
    box(os.path.join(hud, "msg_back.png"), Canvas)
    blank(os.path.join(hud, "face_blank.png"), Canvas)
    keeper(os.path.join(demo, "data", "main", "data", "scenes", "hall", "keeper_portrait.png"), Canvas)
