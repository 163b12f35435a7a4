"""Particle pictures: the soft mote the hall's dust is drawn with (its
definition is demo/data/particles/hall_dust.particles). White, so the
definition's colour tints it; written with its own small PNG encoder."""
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
