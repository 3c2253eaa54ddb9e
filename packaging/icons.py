#!/usr/bin/env python3
"""Makes the desktop icons, icons/i3demo-N.png at N = 32, 64, 128 and 256,
from the demo's own art: the flying kick (assets/flykick/01-kick.png) over
the courtyard at sunset (a 64 x 64 crop of assets/back.png).

    python3 packaging/icons.py           writes the icons
    python3 packaging/icons.py --check   compares them with the files there

Python 3 and its standard library only, with the art generator's PNG
writer, so the same art gives the same bytes on every machine. 64 is the
picture itself; 128 and 256 blow each pixel up to a square; 32 averages
each 2 x 2 block (true colour), so that the outline survives.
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
SIZES = (32, 64, 128, 256)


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


def outputs():
    """Every file this program makes: relative path -> bytes."""
    pixels, palette = picture()
    files = {}
    for n in SIZES:
        name = "icons/i3demo-%d.png" % n
        if n < SIZE:
            files[name] = halved(pixels, palette)
        else:
            files[name] = png.encode_indexed(n, n, blown_up(pixels, n // SIZE), palette, False)
    return files


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--check", action="store_true",
                    help="compare with the files in the packaging folder instead of writing")
    args = ap.parse_args()
    files = outputs()
    differ = []
    for rel, data in sorted(files.items()):
        path = os.path.join(HERE, rel)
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
          else "%d icons written to %s" % (len(files), os.path.join(HERE, "icons")))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
