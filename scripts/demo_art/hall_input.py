"""The hall's clickable shapes: the closed study door drawn at a slant (its
outline is the four-point hotspot in hall.scene) and the lantern's ".hit"
mask made from its picture's alpha, so that only the lantern itself answers
the pointer.

    draw(room_folder, Canvas)    called by make-demo-art
"""
import os
import struct
import zlib

# The door seen at a slant: its near (left) edge full height, its far edge
# shorter. Corners in sprite pixels; hall.scene's hotspot is the same four
# points relative to the sprite's centre (y negated there).
DOOR_W, DOOR_H = 140, 270
DOOR_CORNERS = [(10, 0), (130, 25), (130, 245), (10, 270)]


def inside(corners, x, y):
    """Point inside a convex polygon listed clockwise on the y-down canvas."""
    n = len(corners)
    for i in range(n):
        (x1, y1), (x2, y2) = corners[i], corners[(i + 1) % n]
        if (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1) < 0:
            return False
    return True


def study_door(path, canvas_class):
    c = canvas_class(DOOR_W, DOOR_H, (0, 0, 0, 0))
    frame = (64, 40, 28)
    wood = (96, 62, 40)
    inner = [(18, 8), (122, 31), (122, 239), (18, 262)]
    for y in range(DOOR_H):
        for x in range(DOOR_W):
            if inside(inner, x + 0.5, y + 0.5):
                # Planks: a darker line every 26 pixels, following the slant.
                shade = 0.8 if (x - 18) % 26 < 2 else 1.0
                c.blend(x, y, tuple(int(v * shade) for v in wood), 1.0)
            elif inside(DOOR_CORNERS, x + 0.5, y + 0.5):
                c.blend(x, y, frame, 1.0)
    c.disc(108, 140, 6, (200, 170, 90))  # the handle
    c.png(path)


def read_rgba_png(path):
    """Width, height and RGBA rows of an 8-bit RGBA PNG (any row filter)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, w, h = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 6, "RGBA pictures only"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = w * 4
    rows, prev = [], bytearray(stride)
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        prev = line
    return w, h, rows


def hit_mask_from_alpha(png_path, hit_path):
    """One bit a pixel, set where the picture is not transparent: width and
    height (little-endian int32), then W x H / 8 + 1 bytes, rows from the top,
    the most significant bit first."""
    w, h, rows = read_rgba_png(png_path)
    bits = bytearray(w * h // 8 + 1)
    for y in range(h):
        for x in range(w):
            if rows[y][x * 4 + 3] > 0:
                t = y * w + x
                bits[t // 8] |= 0x80 >> (t % 8)
    with open(hit_path, "wb") as f:
        f.write(struct.pack("<ii", w, h) + bytes(bits))


def draw(room, canvas_class):
    study_door(os.path.join(room, "study_door.png"), canvas_class)
    hit_mask_from_alpha(os.path.join(room, "lantern.png"), os.path.join(room, "lantern.hit"))
