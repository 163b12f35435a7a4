"""The keeper's journal (the strategy guide): its open book, the buttons that
turn its pages and close it, the book button in the hall, and the small
screenshots its pages show."""
import os


def button(Canvas, path, colour, mark):
    c = Canvas(48, 48, (0, 0, 0, 0))
    c.rect(0, 0, 48, 48, colour)
    c.rect(4, 4, 44, 44, tuple(min(255, v + 30) for v in colour))
    c.text(mark, 19, 17, 2, (250, 240, 220))
    c.png(path)


def screenshot(Canvas, path, sky, floor, thing):
    c = Canvas(120, 90, (0, 0, 0, 255))
    c.vertical_gradient(sky, floor)
    c.rect(0, 64, 120, 90, floor)
    c.rect(48, 30, 72, 64, thing)
    c.png(path)


def draw(demo, Canvas):
    zone = os.path.join(demo, "data", "main", "data", "scenes", "hall", "zz_guide")
    book = Canvas(760, 560, (0, 0, 0, 0))
    book.rect(0, 0, 760, 560, (90, 50, 30))
    book.rect(16, 16, 372, 544, (236, 226, 196))
    book.rect(388, 16, 744, 544, (236, 226, 196))
    book.rect(374, 16, 386, 544, (150, 110, 80))
    book.png(os.path.join(zone, "journal_page.png"))
    button(Canvas, os.path.join(zone, "journal_prev.png"), (80, 70, 120), "<")
    button(Canvas, os.path.join(zone, "journal_next.png"), (80, 70, 120), ">")
    button(Canvas, os.path.join(zone, "journal_contents.png"), (70, 110, 80), "C")
    button(Canvas, os.path.join(zone, "journal_close.png"), (150, 40, 34), "X")
    hall = os.path.join(demo, "data", "main", "data", "scenes", "hall")
    icon = Canvas(56, 56, (0, 0, 0, 0))
    icon.rect(4, 6, 52, 50, (120, 60, 36))
    icon.rect(10, 10, 27, 46, (236, 226, 196))
    icon.rect(29, 10, 46, 46, (236, 226, 196))
    icon.png(os.path.join(hall, "journal.png"))
    screens = os.path.join(demo, "data", "strategy_guide", "screens")
    screenshot(Canvas, os.path.join(screens, "hall_lantern.png"), (40, 30, 60), (90, 60, 40), (255, 200, 100))
    screenshot(Canvas, os.path.join(screens, "hall_key.png"), (40, 30, 60), (90, 60, 40), (212, 176, 80))
    screenshot(Canvas, os.path.join(screens, "study_desk.png"), (58, 44, 40), (70, 48, 34), (120, 78, 44))
    screenshot(Canvas, os.path.join(screens, "study_drawer.png"), (84, 56, 34), (64, 42, 26), (236, 226, 196))
    for i, tone in enumerate([(60, 60, 70), (70, 60, 60), (60, 70, 60), (70, 70, 50), (50, 60, 80)]):
        screenshot(Canvas, os.path.join(screens, "attic_%d.png" % (i + 1)), tone, (50, 40, 30), (200, 190, 170))
