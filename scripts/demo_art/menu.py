"""The main menu's pictures: the house at night under its title, the wooden
buttons whose labels the menu's texts write over them, the name field, the
options panel with its volume pips and fullscreen box, and the small "menu"
button the house's HUD shows. Drawn with make-demo-art's Canvas.

    draw(demo_folder, Canvas)    called by make-demo-art
"""
import os

BUTTON_W, BUTTON_H = 280, 56
FIELD_W, FIELD_H = 340, 46
PANEL_W, PANEL_H = 600, 400
PIP_W, PIP_H = 30, 22
SMALL = 40
HUD_W, HUD_H = 84, 36

BRASS = (190, 150, 90)
WOOD = (86, 56, 38)
DARK = (30, 20, 14)
WARM = (255, 214, 140)


def background(path, Canvas):
    """The keeper's house on its hill under the stars, its lantern lit."""
    c = Canvas(1024, 768, (0, 0, 0, 255))
    c.vertical_gradient((10, 12, 32), (44, 30, 44))
    for i in range(80):  # stars
        c.disc((i * 373) % 1024, (i * 197) % 300, 1 + i % 2, (230, 230, 255), 0.6)
    c.disc(900, 210, 40, (235, 235, 210))
    for y in range(620, 768):  # the hill
        for x in range(1024):
            if y > 640 - 40 * (1 - ((x - 512) / 700.0) ** 2):
                c.blend(x, y, (24, 30, 26), 1.0)
    house = (36, 28, 30)
    c.rect(90, 430, 300, 640, house)
    for row in range(14):  # the roof, a triangle of rows
        c.rect(80 + row * 8, 430 - (row + 1) * 10, 310 - row * 8, 430 - row * 10, house)
    c.rect(250, 300, 274, 380, house)  # chimney
    c.rect(140, 480, 190, 540, WARM, 0.9)  # lit window
    c.glow(165, 510, 90, (255, 190, 90), 0.35)
    c.rect(163, 480, 167, 540, house)
    c.rect(140, 508, 190, 512, house)
    c.rect(220, 560, 262, 640, (60, 40, 30))  # door
    c.centred_text("THE LANTERN KEEPER'S HOUSE", 70, 6, (240, 220, 170))
    c.png(path)


def plank(path, Canvas, w, h, face):
    c = Canvas(w, h, (0, 0, 0, 0))
    c.rect(0, 0, w, h, BRASS)
    c.rect(3, 3, w - 3, h - 3, face)
    for x in range(30, w - 3, 60):  # the grain
        c.rect(x, 6, x + 2, h - 6, tuple(int(v * 0.85) for v in face))
    c.png(path)


def framed(path, Canvas, w, h, border, fill, alpha=1.0):
    """A box of fill inside a brass frame border units wide."""
    c = Canvas(w, h, (0, 0, 0, 0))
    c.rect(0, 0, w, h, BRASS)
    c.rect(border, border, w - border, h - border, fill, alpha)
    c.png(path)


def sign(path, Canvas, plus):
    """A round brass button with a minus or a plus."""
    c = Canvas(SMALL, SMALL, (0, 0, 0, 0))
    c.disc(20, 20, 19, BRASS)
    c.disc(20, 20, 16, WOOD)
    c.rect(10, 18, 30, 22, WARM)
    if plus:
        c.rect(18, 10, 22, 30, WARM)
    c.png(path)


def check_mark(path, Canvas):
    c = Canvas(SMALL, SMALL, (0, 0, 0, 0))
    for i in range(8):  # the short stroke, then the long one
        c.rect(8 + i, 18 + i, 12 + i, 22 + i, WARM)
    for i in range(16):
        c.rect(15 + i, 25 - i, 19 + i, 29 - i, WARM)
    c.png(path)


def hud_button(path, Canvas):
    c = Canvas(HUD_W, HUD_H, (0, 0, 0, 0))
    c.rect(0, 0, HUD_W, HUD_H, BRASS)
    c.rect(3, 3, HUD_W - 3, HUD_H - 3, WOOD, 0.95)
    c.text("MENU", (HUD_W - c.text_width("MENU", 3)) // 2, 8, 3, (240, 220, 170))
    c.png(path)


def draw(demo, Canvas):
    menu = os.path.join(demo, "data", "menu", "screens", "menu")
    background(os.path.join(menu, "menu_bg.png"), Canvas)
    plank(os.path.join(menu, "button.png"), Canvas, BUTTON_W, BUTTON_H, WOOD)
    framed(os.path.join(menu, "name_field.png"), Canvas, FIELD_W, FIELD_H, 3, (18, 14, 12))
    framed(os.path.join(menu, "options_panel.png"), Canvas, PANEL_W, PANEL_H, 4, DARK, 0.96)
    framed(os.path.join(menu, "pip_off.png"), Canvas, PIP_W, PIP_H, 2, (50, 40, 34))
    framed(os.path.join(menu, "pip_on.png"), Canvas, PIP_W, PIP_H, 2, WARM)
    sign(os.path.join(menu, "minus.png"), Canvas, False)
    sign(os.path.join(menu, "plus.png"), Canvas, True)
    framed(os.path.join(menu, "check_box.png"), Canvas, SMALL, SMALL, 3, (18, 14, 12))
    check_mark(os.path.join(menu, "check_mark.png"), Canvas)
    hud_button(os.path.join(demo, "data", "main", "common", "hud", "menu_button.png"), Canvas)
