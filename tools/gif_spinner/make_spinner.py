#!/usr/bin/env python3
"""Writes the login form's busy animation (skin/login_loading.gif): twelve dots on a
ring, the bright one going round, orange on white. Run again after changing it."""
import math
import struct
import sys

SIZE = 28
FRAMES = 12
DOTS = 12
RADIUS = 10.0
DOT = 2.3
ORANGE = (0xFF, 0x85, 0x4D)
WHITE = (0xFF, 0xFF, 0xFF)

# Palette: 64 blends from white to orange.
LEVELS = 64
palette = []
for i in range(LEVELS):
    t = i / (LEVELS - 1)
    palette.append(tuple(round(WHITE[c] + (ORANGE[c] - WHITE[c]) * t) for c in range(3)))


def frame(k):
    px = [0] * (SIZE * SIZE)
    c = (SIZE - 1) / 2.0
    for d in range(DOTS):
        age = (k - d) % DOTS  # 0: the leading dot
        strength = max(0.18, 1.0 - age / DOTS)
        a = 2 * math.pi * d / DOTS - math.pi / 2
        cx, cy = c + RADIUS * math.cos(a), c + RADIUS * math.sin(a)
        for y in range(SIZE):
            for x in range(SIZE):
                # 4x4 supersampling for a soft edge
                cover = 0
                for sy in range(4):
                    for sx in range(4):
                        dx = x + (sx + 0.5) / 4 - 0.5 - cx
                        dy = y + (sy + 0.5) / 4 - 0.5 - cy
                        if dx * dx + dy * dy <= DOT * DOT:
                            cover += 1
                if cover:
                    level = round(cover / 16 * strength * (LEVELS - 1))
                    i = y * SIZE + x
                    px[i] = max(px[i], level)
    return px


def lzw(data, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, bits, nbits = bytearray(), 0, 0
    size = min_size + 1

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    nxt = end + 1
    emit(clear)
    w = ()
    for b in data:
        wb = w + (b,)
        if wb in table:
            w = wb
            continue
        emit(table[w])
        if nxt < 4096:
            table[wb] = nxt
            nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            nxt, size = end + 1, min_size + 1
        w = (b,)
    if w:
        emit(table[w])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def main(path):
    g = bytearray(b"GIF89a")
    g += struct.pack("<HHBBB", SIZE, SIZE, 0xF5, 0, 0)  # global table of 64 entries
    for rgb in palette:
        g += bytes(rgb)
    g += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for k in range(FRAMES):
        g += b"\x21\xF9\x04\x00" + struct.pack("<H", 8) + b"\x00\x00"  # 80 ms
        g += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        data = lzw(frame(k), 6)
        g += b"\x06"
        for i in range(0, len(data), 255):
            chunk = data[i:i + 255]
            g += bytes([len(chunk)]) + chunk
        g += b"\x00"
    g += b"\x3B"
    with open(path, "wb") as f:
        f.write(g)


if __name__ == "__main__":
    main(sys.argv[1])
