#!/usr/bin/env python3
"""Makes the desktop icons, icons/i3demo-N.png at N = 16, 24, 32, 48, 64,
128 and 256 and the scalable icons/i3demo.svg, from the demo's own art: the
flying kick (assets/flykick/01-kick.png) over the courtyard at sunset (a
64 x 64 crop of assets/back.png); and the window's own icon, the 64 x 64
picture as C++ data (src/window/icon_pixels.h), which the window module
gives SDL without reading a PNG.

    python3 packaging/icons.py           writes the icons
    python3 packaging/icons.py --check   compares them with the files there

Python 3 and its standard library only, with the art generator's PNG
writer, so the same art gives the same bytes on every machine. 64 is the
picture itself; 128 and 256 blow each pixel up to a square; 32 averages
each 2 x 2 block (true colour), so that the outline survives, and 16, 24
and 48 average the part of the picture each of their pixels covers; the
SVG draws each row's runs of one colour as rectangles.
"""

import argparse
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "assets")
sys.path.insert(0, os.path.join(ASSETS, "gen"))
sys.dont_write_bytecode = True  # leave no caches among the sources

import png  # noqa: E402

SIZE = 64
CROP = (60, 70)          # the crop's top left corner in the background: the sun behind
SPRITE = "flykick/01-kick.png"
SPRITE_AT = (-2, -11)    # the sprite canvas's top left corner in the crop
SIZES = (16, 24, 32, 48, 64, 128, 256)
ROOT = os.path.join(HERE, "..")


def read(rel):
    with open(os.path.join(ASSETS, rel), "rb") as f:
        return png.decode_indexed(f.read())


def picture():
    """The 64 x 64 icon as palette indices, and the palette."""
    bw, _bh, back, palette = read("back.png")
    sw, sh, sprite, _ = read(SPRITE)
    cx, cy = CROP
    pixels = bytearray(back[(cy + y) * bw + cx + x] for y in range(SIZE) for x in range(SIZE))
    ox, oy = SPRITE_AT
    for y in range(sh):
        for x in range(sw):
            v = sprite[y * sw + x]
            if v and 0 <= y + oy < SIZE and 0 <= x + ox < SIZE:
                pixels[(y + oy) * SIZE + x + ox] = v
    return bytes(pixels), palette


def blown_up(pixels, k):
    n = SIZE * k
    return bytes(pixels[(y // k) * SIZE + x // k] for y in range(n) for x in range(n))


def encode_rgb(width, height, rgb):
    """The bytes of an 8-bit RGB PNG (filter none)."""
    def chunk(kind, payload):
        return (struct.pack(">I", len(payload)) + kind + payload +
                struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw.extend(rgb[y * width * 3:(y + 1) * width * 3])
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (png.PNG_SIGNATURE + chunk(b"IHDR", ihdr) + chunk(b"IDAT", png.deflate(bytes(raw))) +
            chunk(b"IEND", b""))


def halved(pixels, palette):
    n = SIZE // 2
    rgb = bytearray()
    for y in range(n):
        for x in range(n):
            block = [palette[pixels[(2 * y + dy) * SIZE + 2 * x + dx]]
                     for dy in (0, 1) for dx in (0, 1)]
            rgb.extend((sum(c[i] for c in block) + 2) // 4 for i in range(3))
    return encode_rgb(n, n, bytes(rgb))


def averaged(pixels, palette, n):
    """The picture at n x n (n < 64), each pixel the mean colour of the part
    of the picture it covers (in 64ths of a source pixel, exactly)."""
    rgb = bytearray()
    for y in range(n):
        for x in range(n):
            total = [0, 0, 0]
            weight = 0
            # Source pixel i covers [i * n, (i + 1) * n) in units of 1/(64 n);
            # output pixel x covers [x * 64, (x + 1) * 64).
            for sy in range(y * SIZE // n, min(SIZE, ((y + 1) * SIZE + n - 1) // n)):
                wy = min((sy + 1) * n, (y + 1) * SIZE) - max(sy * n, y * SIZE)
                for sx in range(x * SIZE // n, min(SIZE, ((x + 1) * SIZE + n - 1) // n)):
                    wx = min((sx + 1) * n, (x + 1) * SIZE) - max(sx * n, x * SIZE)
                    if wx <= 0 or wy <= 0:
                        continue
                    c = palette[pixels[sy * SIZE + sx]]
                    for i in range(3):
                        total[i] += c[i] * wx * wy
                    weight += wx * wy
            rgb.extend((t * 2 + weight) // (2 * weight) for t in total)
    return encode_rgb(n, n, bytes(rgb))


def svg(pixels, palette):
    """The picture as SVG: one rectangle per run of one colour in a row."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
           'shape-rendering="crispEdges">' % (SIZE, SIZE, SIZE, SIZE),
           '<title>i3demo</title>']
    for y in range(SIZE):
        x = 0
        while x < SIZE:
            v = pixels[y * SIZE + x]
            end = x
            while end < SIZE and pixels[y * SIZE + end] == v:
                end += 1
            r, g, b = palette[v][:3]
            out.append('<rect x="%d" y="%d" width="%d" height="1" fill="#%02x%02x%02x"/>'
                       % (x, y, end - x, r, g, b))
            x = end
    out.append('</svg>')
    return ("\n".join(out) + "\n").encode()


def icon_header(pixels, palette):
    """The 64 x 64 picture as C++ data: the colours it uses, and a colour
    number per pixel."""
    used = sorted(set(pixels))
    number = {v: i for i, v in enumerate(used)}
    lines = ["// The window's icon: the 64 x 64 picture of the desktop icons, made by",
             "// packaging/icons.py from the demo's art (do not edit).",
             "#pragma once", "", "#include <array>", "#include <cstdint>", "",
             "namespace window::icon {", "",
             "constexpr int kSize = %d;" % SIZE, "",
             "// 0xRRGGBB",
             "constexpr std::array<std::uint32_t, %d> kColours = {" % len(used)]
    colours = ["0x%02x%02x%02x" % tuple(palette[v][:3]) for v in used]
    for i in range(0, len(colours), 8):
        lines.append("    " + ", ".join(colours[i:i + 8]) + ",")
    lines.append("};")
    lines.append("")
    lines.append("// Row by row, top first: an index into kColours.")
    lines.append("constexpr std::array<std::uint8_t, %d> kPixels = {" % (SIZE * SIZE))
    for y in range(SIZE):
        row = [str(number[v]) for v in pixels[y * SIZE:(y + 1) * SIZE]]
        for i in range(0, SIZE, 32):
            lines.append("    " + ", ".join(row[i:i + 32]) + ",")
    lines.append("};")
    lines.append("")
    lines.append("} // namespace window::icon")
    return ("\n".join(lines) + "\n").encode()


def outputs():
    """Every file this program makes: path relative to the repository ->
    bytes."""
    pixels, palette = picture()
    files = {}
    for n in SIZES:
        name = "packaging/icons/i3demo-%d.png" % n
        if n == SIZE // 2:
            files[name] = halved(pixels, palette)
        elif n < SIZE:
            files[name] = averaged(pixels, palette, n)
        else:
            files[name] = png.encode_indexed(n, n, blown_up(pixels, n // SIZE), palette, False)
    files["packaging/icons/i3demo.svg"] = svg(pixels, palette)
    files["src/window/icon_pixels.h"] = icon_header(pixels, palette)
    return files


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--check", action="store_true",
                    help="compare with the files in the packaging folder instead of writing")
    args = ap.parse_args()
    files = outputs()
    differ = []
    for rel, data in sorted(files.items()):
        path = os.path.join(ROOT, rel)
        if args.check:
            try:
                with open(path, "rb") as f:
                    if f.read() == data:
                        continue
            except OSError:
                pass
            differ.append(rel)
            print("differs: " + rel)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    print("%d icons, %d differ" % (len(files), len(differ)) if args.check
          else "%d icons written" % len(files))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
