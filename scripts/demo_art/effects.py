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
