"""Particle pictures: the soft mote the hall's dust is drawn with (its
definition is demo/data/particles/hall_dust.particles) and the common
particles scene's sparkle. White, so the
definition's colour tints it; written row by row (pngfile)."""
import math
import os

from .pngfile import write_png as _png


def mote(path, size=16):
    """A round speck, opaque at the middle and soft at the rim."""
    rows = []
    c = (size - 1) / 2
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x - c, y - c) / (size / 2)
            a = max(0.0, 1.0 - d) ** 1.2
            row += [255, 255, 255, int(255 * a)]
        rows.append(row)
    _png(path, size, size, rows)


def draw(demo):
    mote(os.path.join(demo, "data", "main", "data", "scenes", "hall", "dust_mote.png"))
    # The sparkle of the common particles scene: picked objects, found
    # names and landed items (the definitions tint it).
    mote(os.path.join(demo, "data", "main", "common", "particles", "sparkle.png"))
