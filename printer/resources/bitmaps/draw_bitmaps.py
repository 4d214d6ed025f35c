#!/usr/bin/env python3
"""Draws the pictures of the dialog modules as 24-bit BMP files beside this script.

The pictures are plain line drawings so that they stay legible at any size the dialogs
show them; run this script again after changing one and commit the .bmp files.
"""
import os
import struct

WHITE, BLACK, GREY, BLUE, LIGHT = (255, 255, 255), (0, 0, 0), (160, 160, 160), (30, 80, 170), (225, 232, 245)


class Picture:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = [[WHITE] * width for _ in range(height)]

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y0, c)
        self.line(x1, y0, x1, y1, c)
        self.line(x1, y1, x0, y1, c)
        self.line(x0, y1, x0, y0, c)

    def line(self, x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    def sheet(self, x0, y0, x1, y1):
        self.fill(x0 + 2, y0 + 2, x1 + 2, y1 + 2, GREY)  # shadow
        self.fill(x0, y0, x1, y1, LIGHT)
        self.frame(x0, y0, x1, y1, BLACK)
        for y in range(y0 + 5, y1 - 3, 4):  # text lines
            self.line(x0 + 4, y, x1 - 4, y, GREY)

    def save(self, name):
        row = (self.w * 3 + 3) & ~3
        data = b"".join(
            bytes(v for (r, g, b) in self.px[y] for v in (b, g, r)).ljust(row, b"\0") for y in reversed(range(self.h)))
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "wb") as f:
            f.write(header + info + data)


def logo():
    p = Picture(96, 32)
    p.fill(0, 0, 95, 31, BLUE)
    for t in range(3):  # a bold "Z"
        p.line(8, 6 + t, 28, 6 + t, WHITE)
        p.line(28, 6 + t, 8, 23 + t, WHITE)
        p.line(8, 23 + t, 28, 23 + t, WHITE)
    for x in range(36, 90, 6):  # a row of colour dots: the colour printer
        p.fill(x, 14, x + 3, 17, WHITE)
    p.save("logo.bmp")


def letter_a(p, x, y, c, filled):
    p.line(x, y + 20, x + 8, y, c)
    p.line(x + 8, y, x + 16, y + 20, c)
    p.line(x + 4, y + 12, x + 12, y + 12, c)
    if filled:
        for dx in (1, -1):
            p.line(x + dx, y + 20, x + 8 + dx, y, c)
            p.line(x + 8 - dx, y, x + 16 - dx, y + 20, c)


def font_outline():
    p = Picture(48, 32)
    p.sheet(20, 2, 44, 28)
    letter_a(p, 2, 6, BLUE, False)  # drawn as outlines
    p.line(20, 16, 16, 16, BLACK)
    p.save("font_outline.bmp")


def font_download():
    p = Picture(48, 32)
    p.sheet(20, 2, 44, 28)
    letter_a(p, 2, 6, BLUE, True)  # sent as a font
    for i in range(4):  # arrow into the printer
        p.line(14 + i, 12 + i, 14 + i, 20 - i, BLACK)
    p.save("font_download.bmp")


def duplex_none():
    p = Picture(64, 48)
    p.sheet(20, 6, 44, 40)
    p.save("duplex_none.bmp")


def duplex_long():
    p = Picture(64, 48)
    p.sheet(6, 6, 30, 40)
    p.sheet(32, 6, 56, 40)
    p.fill(30, 6, 32, 40, BLUE)  # bound on the long edge
    p.save("duplex_long.bmp")


def duplex_short():
    p = Picture(64, 48)
    p.sheet(14, 2, 48, 22)
    p.sheet(14, 24, 48, 44)
    p.fill(14, 22, 48, 24, BLUE)  # bound on the short edge
    p.save("duplex_short.bmp")


for draw in (logo, font_outline, font_download, duplex_none, duplex_long, duplex_short):
    draw()
