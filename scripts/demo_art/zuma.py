"""The clock tower above the study (the ball-chain scene "zuma"): the tower's
clock face with a spiral groove the gears roll along, four gear colours and
their glowing specials, the bomb and slow gears, the small effect pictures,
the brass gun, the beams, and the pause and back buttons."""
import math
import os

CENTRE = (512, 400)
GEARS = [(200, 70, 50), (70, 150, 80), (70, 110, 210), (220, 180, 60)]


def path_points():
    """The ten path points "p_00" to "p_09": a spiral inwards round the gun."""
    pts = []
    for i in range(10):
        theta = math.pi * (0.9 + 0.26 * i)
        r = 330 - 22 * i
        pts.append((round(CENTRE[0] + r * math.cos(theta)), round(CENTRE[1] + r * math.sin(theta))))
    return pts


def gear(Canvas, colour, glow=False, mark=None):
    """A 36 x 36 gear: a toothed disc with a hub; glowing ones get a halo."""
    c = Canvas(36, 36, (0, 0, 0, 0))
    if glow:
        c.glow(18, 18, 18, (255, 240, 170), 0.9)
    for y in range(36):
        for x in range(36):
            dx, dy = x - 17.5, y - 17.5
            d = math.hypot(dx, dy)
            tooth = 13 + (3 if math.cos(8 * math.atan2(dy, dx)) > 0.2 else 0)
            if d <= tooth:
                shade = 0.7 + 0.3 * (1 - d / 16)
                c.blend(x, y, tuple(min(255, int(v * shade)) for v in colour), 1)
    c.disc(18, 18, 4, (40, 30, 24))
    if mark == "bomb":
        c.disc(18, 18, 7, (30, 24, 20))
        c.rect(17, 4, 20, 11, (250, 150, 40))
    elif mark == "slow":
        c.rect(10, 16, 27, 20, (230, 240, 255))
        c.rect(16, 10, 20, 27, (230, 240, 255))
    return c


def draw(demo, Canvas):
    room = os.path.join(demo, "data", "main", "data", "scenes", "study", "zuma_tower")
    os.makedirs(room, exist_ok=True)
    bg = Canvas(1024, 768, (0, 0, 0, 255))
    bg.vertical_gradient((40, 34, 38), (70, 54, 44))
    for y in range(0, 768, 48):                     # the tower's stone courses
        bg.rect(0, y, 1024, y + 2, (30, 26, 28))
    bg.disc(CENTRE[0], CENTRE[1], 356, (214, 200, 168))  # the clock face
    bg.disc(CENTRE[0], CENTRE[1], 340, (232, 220, 190))
    for h in range(12):
        a = h * math.pi / 6
        bg.disc(round(CENTRE[0] + 348 * math.cos(a)), round(CENTRE[1] + 348 * math.sin(a)), 6, (60, 48, 40))
    pts = path_points()
    for (x1, y1), (x2, y2) in zip(pts, pts[1:]):     # the groove along the path
        steps = int(math.hypot(x2 - x1, y2 - y1) / 6) + 1
        for s in range(steps + 1):
            t = s / steps
            bg.disc(round(x1 + (x2 - x1) * t), round(y1 + (y2 - y1) * t), 20, (150, 132, 108), 0.5)
    bg.disc(pts[-1][0], pts[-1][1], 24, (30, 24, 22))  # where the gears drop
    bg.png(os.path.join(room, "zuma_bg.png"))

    # The board takes this picture's place; it is never shown.
    Canvas(16, 16, (0, 0, 0, 0)).png(os.path.join(room, "zuma_render.png"))

    for i, colour in enumerate(GEARS):
        gear(Canvas, colour).png(os.path.join(room, "gear_%02d.png" % i))
        gear(Canvas, colour, glow=True).png(os.path.join(room, "glow_%02d.png" % i))
    gear(Canvas, (120, 110, 100), mark="bomb").png(os.path.join(room, "gear_bomb.png"))
    gear(Canvas, (150, 190, 220), mark="slow").png(os.path.join(room, "gear_slow.png"))

    effects = {"spark": (255, 220, 120), "flash": (255, 150, 60), "frost": (190, 230, 255),
               "chip": (200, 170, 120), "glint": (255, 255, 220)}
    for name, colour in effects.items():
        e = Canvas(48, 48, (0, 0, 0, 0))
        e.glow(24, 24, 24, colour, 1.0)
        e.png(os.path.join(room, "zuma_%s.png" % name))

    gun = Canvas(80, 80, (0, 0, 0, 0))               # the barrel points down
    gun.disc(40, 40, 30, (150, 110, 50))
    gun.disc(40, 40, 24, (190, 150, 70))
    gun.rect(32, 40, 48, 80, (150, 110, 50))
    gun.png(os.path.join(room, "zuma_gun.png"))

    beam = Canvas(200, 24, (0, 0, 0, 0))
    beam.rect(0, 0, 200, 24, (84, 58, 36))
    beam.rect(0, 10, 200, 13, (64, 44, 28))
    beam.png(os.path.join(room, "zuma_beam.png"))

    for name, label in (("zuma_pause", "PAUSE"), ("zuma_back", "BACK")):
        b = Canvas(120, 40, (0, 0, 0, 0))
        b.rect(0, 0, 120, 40, (70, 50, 40))
        b.rect(3, 3, 117, 37, (110, 80, 56))
        b.text(label, (120 - b.text_width(label, 3)) // 2, 10, 3, (240, 226, 190))
        b.png(os.path.join(room, name + ".png"))

    stairs = Canvas(70, 240, (0, 0, 0, 0))           # the study's stair door
    stairs.rect(0, 0, 70, 240, (80, 54, 36))
    stairs.rect(8, 10, 62, 230, (104, 70, 46))
    for y in range(40, 230, 36):
        stairs.rect(8, y, 62, y + 4, (70, 46, 30))
    stairs.rect(52, 120, 60, 128, (212, 176, 80))
    stairs.png(os.path.join(demo, "data", "main", "data", "scenes", "study", "stair_door.png"))
