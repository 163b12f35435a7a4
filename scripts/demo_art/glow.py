"""The lantern's glow: a soft warm halo whose colour and pulse the glow
shader adds (demo/data/shaders/lantern_glow.shader), written as a PNG with
its own small encoder so that it needs nothing of make-demo-art."""
import math
import os
import struct
import zlib


def _png(path, w, h, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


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
