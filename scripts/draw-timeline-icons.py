#!/usr/bin/env python3
"""Draws the timeline toolbar icons into assets/graphics/layers: white masks (the program tints
them), 16 x 16 and a 32 x 32 "@2x" copy. Run again after changing a drawing."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "graphics", "layers")
SOLID, SHEET = 255, 90


class Icon:
    def __init__(self, size=16):
        self.size = size
        self.a = [[0] * size for _ in range(size)]

    def put(self, x, y, alpha=SOLID):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.a[y][x] = alpha

    def fill(self, x0, y0, x1, y1, alpha=SOLID):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, alpha)

    def sheet(self, x0, y0, x1, y1):
        # An outlined page with a see-through inside: layers and frames.
        self.fill(x0, y0, x1, y1, SOLID)
        self.fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, SHEET)

    def clear(self, x0, y0, x1, y1):
        self.fill(x0, y0, x1, y1, 0)

    def plus(self, cx, cy):
        self.fill(cx - 3, cy - 1, cx + 2, cy)
        self.fill(cx - 1, cy - 3, cx, cy + 2)

    def minus(self, cx, cy):
        self.fill(cx - 3, cy - 1, cx + 2, cy)

    def arrow(self, cx, cy, direction):
        # Seven pixels from the tip: a head three deep (2, 4, 6 wide) on a two-pixel shaft.
        for t, half in enumerate((1, 2, 3, 1, 1, 1, 1)):
            if direction in ("up", "down"):
                y = cy - 3 + t if direction == "up" else cy + 3 - t
                self.fill(cx - half, y, cx + half - 1, y)
            else:
                x = cx - 3 + t if direction == "left" else cx + 3 - t
                self.fill(x, cy - half, x, cy + half - 1)

    def long_arrow(self, x0, x1, cy, direction):
        # A two-pixel shaft from x0 to x1 with the head at the end it points to.
        self.fill(x0, cy - 1, x1, cy)
        for t, half in enumerate((1, 2, 3)):
            x = x0 + t if direction == "left" else x1 - t
            self.fill(x, cy - half, x, cy + half - 1)

    def scaled(self, k):
        out = Icon(self.size * k)
        for y in range(out.size):
            for x in range(out.size):
                out.a[y][x] = self.a[y // k][x // k]
        return out

    def save(self, path):
        raw = b"".join(b"\0" + b"".join(bytes((255, 255, 255, v)) for v in row) for row in self.a)

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data +
                    struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                    chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def layer(i):  # a wide page low on the left, the sign above it on the right
    i.sheet(1, 8, 11, 14)


def frame(i, x0=1):  # a tall page
    i.sheet(x0, 3, x0 + 7, 14)


def draw():
    icons = {}

    def icon(name):
        i = Icon()
        icons[name] = i
        return i

    i = icon("add_layer"); layer(i); i.plus(12, 4)
    i = icon("clone_layer"); i.sheet(4, 4, 14, 10); i.clear(2, 8, 12, 14); i.sheet(1, 8, 11, 14)
    i = icon("remove_layer"); layer(i); i.minus(12, 4)
    i = icon("move_up_layer"); layer(i); i.arrow(12, 4, "up")
    i = icon("move_down_layer"); layer(i); i.arrow(12, 4, "down")
    i = icon("merge_down_layer"); i.sheet(1, 1, 8, 5); i.sheet(1, 10, 14, 14); i.arrow(12, 5, "down")
    i = icon("add_frame"); frame(i); i.plus(13, 8)
    i = icon("clone_frame"); i.sheet(6, 1, 13, 11); i.clear(1, 4, 9, 15); i.sheet(2, 4, 9, 15)
    i = icon("remove_frame"); frame(i); i.minus(13, 8)
    i = icon("move_frame_left"); frame(i, 8); i.arrow(3, 8, "left")
    i = icon("move_frame_right"); frame(i, 0); i.arrow(12, 8, "right")
    i = icon("reverse_frames"); i.long_arrow(2, 13, 4, "right"); i.long_arrow(2, 13, 11, "left")
    i.fill(0, 7, 15, 7, SHEET)
    return icons


if __name__ == "__main__":
    for name, i in draw().items():
        i.save(os.path.join(OUT, name + ".png"))
        i.scaled(2).save(os.path.join(OUT, name + "@2x.png"))
