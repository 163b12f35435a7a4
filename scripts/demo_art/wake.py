"""The hall waking once its lantern is lit: the warm light behind each of the
window's four panes, and the moth that circles the lantern. Drawn with
make-demo-art's Canvas, which the caller passes in.

    draw(room_folder, Canvas)    called by make-demo-art
"""
import os

PANE_W, PANE_H = 126, 124
WARM = (255, 168, 72)
MOTH_W, MOTH_H = 28, 20


def pane(path, Canvas):
    """Lamplight filling one pane, brightest low in its middle."""
    c = Canvas(PANE_W, PANE_H, (0, 0, 0, 0))
    c.rect(0, 0, PANE_W, PANE_H, WARM, 0.6)
    c.glow(PANE_W // 2, PANE_H * 2 // 3, 90, (255, 214, 150), 0.8)
    c.png(path)


def moth(path, Canvas):
    """A pale moth seen from above: two pairs of wings and a dark body."""
    c = Canvas(MOTH_W, MOTH_H, (0, 0, 0, 0))
    wing = (214, 200, 170)
    c.disc(8, 7, 7, wing)
    c.disc(20, 7, 7, wing)
    c.disc(9, 14, 5, (190, 176, 150))
    c.disc(19, 14, 5, (190, 176, 150))
    c.rect(13, 3, 15, 19, (70, 56, 44))
    c.png(path)


def draw(room, Canvas):
    pane(os.path.join(room, "window_pane.png"), Canvas)
    moth(os.path.join(room, "moth.png"), Canvas)
