"""The frames of the demo's videos, as raw RGBA streams that
scripts/make-demo-video encodes: the lantern's flame, a small flicker of 20
frames drawn with its alpha packed into the right half of each frame (the
player reads "_a" clips that way)."""
import math
import os

FLAME_W, FLAME_H, FLAME_FRAMES = 24, 40, 20


def _flame_frame(k):
    """One frame: colour on the left, alpha as grey on the right."""
    w, h = FLAME_W, FLAME_H
    sway = math.sin(k * 2 * math.pi / FLAME_FRAMES) * 1.5
    tall = 0.85 + 0.15 * math.sin(k * 4 * math.pi / FLAME_FRAMES + 1)
    out = bytearray()
    for y in range(h):
        colour, alpha = [], []
        for x in range(w):
            # A teardrop: round at the bottom, drawn out and swaying at the top.
            t = (h - 1 - y) / (h - 1)
            cx = (w - 1) / 2 + sway * t * t
            radius = (w / 2 - 1) * math.sqrt(max(0.0, 1 - t / tall)) * (0.6 + 0.4 * (1 - t))
            d = abs(x - cx) / radius if radius > 0.3 else 2
            a = max(0.0, min(1.0, (1.15 - d) * 2.5)) if t < tall else 0
            core = max(0.0, 1 - d * 1.4) * max(0.0, 1 - t * 1.2)
            r, g, b = 255, int(150 + 90 * core), int(40 + 170 * core)
            colour.append((r, g, b))
            alpha.append(int(255 * a))
        for r, g, b in colour:
            out += bytes((r, g, b, 255))
        for a in alpha:
            out += bytes((a, a, a, 255))
    return out


def draw(demo):
    """Writes demo/.frames/flame_a.rgba (48 x 40 stored frames)."""
    folder = os.path.join(demo, ".frames")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "flame_a.rgba"), "wb") as f:
        for k in range(FLAME_FRAMES):
            f.write(_flame_frame(k))


# name: (stored width, height, fps, where the clip goes under demo/)
CLIPS = {"flame_a": (FLAME_W * 2, FLAME_H, 25, "data/main/data/scenes/hall/flame_a.ogv")}
