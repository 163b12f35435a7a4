"""The HUD's strike-out line of the hidden-object list: a soft pale stroke
that the list stretches over a found object's name.

    draw(demo_folder, Canvas)    called by make-demo-art
"""
import os


def draw(demo, canvas_class):
    c = canvas_class(32, 4, (0, 0, 0, 0))
    c.rect(0, 1, 32, 3, (236, 226, 200))
    c.rect(0, 0, 32, 1, (236, 226, 200), 0.35)
    c.rect(0, 3, 32, 4, (236, 226, 200), 0.35)
    c.png(os.path.join(demo, "data", "main", "common", "hud", "ho_strikeout.png"))
