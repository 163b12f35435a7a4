"""The lantern's glow: a soft warm halo whose colour and pulse the glow
shader adds (demo/data/shaders/lantern_glow.shader), written row by row
(pngfile) so that it needs nothing of make-demo-art."""
import math
import os

from .pngfile import write_png as _png


def halo(path, size=224):
    """White light fading out from the centre; the shader tints it."""
    rows = []
    c = (size - 1) / 2
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x - c, y - c) / (size / 2)
            a = max(0.0, 1.0 - d) ** 1.6
            row += [255, 255, 255, int(255 * a)]
        rows.append(row)
    _png(path, size, size, rows)


def draw(demo):
    halo(os.path.join(demo, "data", "main", "data", "scenes", "hall", "lantern_glow.png"))
