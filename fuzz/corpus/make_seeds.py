#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (corpus/NAME/) from small builders:
pictures and acts like the test data set's, the fixture folder's files,
key scripts like the demo tour. Run from anywhere; the files are committed."""
import os, shutil, struct

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
fixtures = os.path.join(os.path.dirname(here), "fixtures", "frames")


def put(target, name, data):
    os.makedirs(os.path.join(here, target), exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(here, target, name), "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


# --- PCX -------------------------------------------------------------------
def pcx_header(w, h):
    hd = bytearray(128)
    hd[0:4] = bytes([10, 5, 1, 8])
    hd[8:12] = struct.pack("<HH", w - 1, h - 1)
    hd[65] = 1
    hd[66:68] = struct.pack("<H", w + (w & 1))
    return bytes(hd)


def rle(pixels):
    out, i = bytearray(), 0
    while i < len(pixels):
        n = 1
        while i + n < len(pixels) and pixels[i + n] == pixels[i] and n < 63:
            n += 1
        if n > 1 or pixels[i] >= 0xC0:
            out += bytes([0xC0 | n, pixels[i]])
        else:
            out.append(pixels[i])
        i += n
    return bytes(out)


def trailer():
    return bytes([12]) + bytes(c for i in range(256) for c in (i, 255 - i, (2 * i) % 256))


def bands(w, h):
    data = b""
    for y in range(h):
        data += rle(bytes(((x // 40) * 16 + y // 25) % 256 for x in range(w)))
    return data


back = pcx_header(320, 200) + bands(320, 200) + trailer()
put("pcx", "bands.pcx", back)
put("pcx", "no-trailer.pcx", pcx_header(320, 200) + bands(320, 20))
put("pcx", "header-only.pcx", pcx_header(320, 200))
put("pcx", "short.pcx", back[:100])
put("pcx", "literals.pcx", pcx_header(16, 4) + bytes(range(0, 0xC0, 3)) + bytes([0xC1, 0xC5, 0xFF, 0x00]) + trailer())
put("pcx", "pal.pcx", read(os.path.join(fixtures, "pal.pcx")))


# --- ACT -------------------------------------------------------------------
def frame_block(w, h, colour, repeat=1, dx=0, dy=0, padding=0):
    pairs = bytes(b & 0xFF for _ in range(30) for b in (dx, dy))
    return bytes([repeat]) + pairs + bytes([w, h]) + bytes(8) + bytes([colour]) * (w * h) + bytes(padding)


def act_file(blocks, last=None):
    words = [len(b) for b in blocks] + [0] * (63 - len(blocks))
    words = words[:63] + [len(blocks) - 1 if last is None else last]
    return struct.pack("<64H", *words) + b"".join(blocks)


acts = {
    "idle": act_file([frame_block(4, 4, 1), frame_block(4, 4, 2)]),
    "jump": act_file([frame_block(4, 4, 17 + f, 1, -2, 0) for f in range(6)]),
    "walk": act_file([frame_block(4, 4, 33 + f, 2, -5, 0) for f in range(3)]),
    "opening": act_file([frame_block(4, 4, 81 + f, 1, -1, 1) for f in range(3)]),
    "big": act_file([frame_block(100, 20, 7, 3, 1, -1, padding=5), frame_block(1, 1, 9, 0)]),
    "repeat30": act_file([frame_block(2, 3, 200, 30, 3, 3)]),
}
for name, data in acts.items():
    put("act_info", name + ".act", data)
put("act_info", "header-only.act", act_file([], last=0)[:128])
put("act_info", "short.act", acts["idle"][:60])
put("act_info", "cut-frame.act", acts["walk"][:-7])


def play(act, x, y, rpt, ticks):
    return bytes([(act + 1) % 256]) + struct.pack("<hhBH", x, y, rpt, ticks)


def act_input(files, plays):
    out = bytes([len(files)])
    for number, data in files:
        out += bytes([(number + 1) % 256]) + struct.pack("<H", len(data)) + data
    return out + b"".join(plays)


put("act", "idle.bin", act_input([(0, acts["idle"])], [play(0, 250, 50, 1, 40)]))
put("act", "three.bin", act_input([(0, acts["idle"]), (1, acts["jump"]), (2, acts["walk"])],
                                  [play(1, 250, 50, 1, 30), play(2, 5, 190, 1, 30), play(0, -20, -3, 0, 20)]))
put("act", "edges.bin", act_input([(0, acts["big"]), (3, acts["repeat30"])],
                                  [play(0, 300, 199, 1, 120), play(3, 319, -10, 255, 100), play(19, 0, 0, 1, 5)]))
put("act", "refused.bin", act_input([(0, acts["idle"][:60]), (25, acts["idle"]), (0, acts["idle"])],
                                    [play(0, 10, 10, 1, 10)]))

# --- XMS -------------------------------------------------------------------
def alloc(kb):
    return bytes([0]) + struct.pack("<H", 0x1234) + bytes([0, kb])


def free(sel):
    return bytes([1]) + struct.pack("<H", 0) + bytes([sel])


def move(length, sh, so, dh, do, at=0):
    def value(v):
        return bytes([0]) + struct.pack("<H", v)
    return (bytes([2]) + struct.pack("<H", 0x5555) + value(length) + bytes([sh]) + value(so) + bytes([dh]) +
            value(do) + bytes([0]) + struct.pack("<H", at))


put("xms", "alloc-move-free.bin", bytes([64]) + alloc(4) + alloc(8) + move(1024, 0, 0x0000, 1, 0) +
    move(512, 1, 0, 2, 100) + move(3, 1, 0, 2, 0) + move(4096, 2, 8000, 1, 0) + free(1) + free(1) + free(2) +
    move(2, 1, 0, 0, 0x100))
put("xms", "handles.bin", bytes([40]) + b"".join(alloc(1) for _ in range(34)) + free(5) + alloc(60) +
    bytes([3, 0, 0, 0x88]))
put("xms", "raw.bin", bytes([16]) + alloc(2) + bytes([2, 0, 0, 1]) + struct.pack("<I", 64) + bytes([1, 1]) +
    struct.pack("<I", 0xFFFFFFF0) + bytes([0, 1]) + struct.pack("<IHH", 0x00010010, 0xFFFF, 0x000F))

# --- keyboard ----------------------------------------------------------------
def keys(flags, pairs):
    return bytes([flags]) + b"".join(bytes(p) for p in pairs)


put("keyboard", "letters.bin", keys(0, [(0x1E, 1), (0x9E, 0), (0x2A, 0), (0x30, 1), (0xB0, 0), (0xAA, 0)]))
put("keyboard", "grey.bin", keys(0, [(0xE0, 0), (0x48, 1), (0xE0, 0), (0xC8, 0), (0xE0, 0), (0x1C, 1), (0xE0, 0), (0x9C, 0)]))
put("keyboard", "break-pause.bin", keys(0, [(0x1E, 0), (0x1D, 0), (0xE0, 0), (0x46, 0), (0xE0, 0), (0xC6, 1), (0x9D, 0),
                                            (0xE1, 0), (0x1D, 0), (0x45, 0), (0xE1, 0), (0x9D, 0), (0xC5, 0)]))
put("keyboard", "alt-keypad.bin", keys(0, [(0x38, 0), (0x4F, 0), (0xCF, 0), (0x50, 0), (0xD0, 0), (0x51, 0), (0xD1, 0), (0xB8, 3),
                                           (0x3A, 0), (0xBA, 0), (0x45, 0), (0xC5, 0), (0x1E, 1), (0x47, 2)]))
put("keyboard", "full.bin", keys(0, [(0x10 + i % 10, 0) for i in range(20)] + [(0x1C, 3)] * 6))
put("keyboard", "game-handler.bin", keys(1, [(0x47, 1), (0xC7, 0), (0x4B, 0), (0x01, 1), (0x81, 0), (0xFA, 0)]))

# --- key scripts and the headless run -----------------------------------------
tour = read(os.path.join(root, "scripts", "demo-tour.keys"))
for target in ("key_script", "headless"):
    put(target, "tour.keys", tour)
    put(target, "short.keys", "40 tap kp7\n90 down kp4\n95 up kp4\r\n120 tap esc # the ending\n160 tap space\n")
put("key_script", "raw.keys", "0 down sc:1E\n1 up sc:1E\n2 tap sc:E048\n3 tap kp7\n3 tap sc:47\n4294967295 tap a\n")
put("key_script", "errors.keys", "0 down a\n1 down a\n")
put("key_script", "fields.keys", "\t0\tdown\tesc\t#\n12 tap\n")
put("headless", "keypad.keys", "30 down kp6\n45 up kp6\n50 tap kp5\n60 tap kp8\n70 tap kp2\n80 tap kp9\n")
put("headless", "refused.keys", "10 up a\n")

# --- the tools' readers --------------------------------------------------------
for name in ("a.png", "b.png", "rgb.png", "sheet.png"):
    put("png", name, read(os.path.join(fixtures, name)))
put("png", "guard.png", read(os.path.join(root, "assets", "idle", "00-guard.png")))
put("png", "claims.png", read(os.path.join(fixtures, "a.png"))[:16] + struct.pack(">II", 16384, 16384) +
    read(os.path.join(fixtures, "a.png"))[24:])
# The page's own reader: the same seeds, and a frame of the demo's.
for name in ("a.png", "b.png", "rgb.png", "sheet.png"):
    put("png_own", name, read(os.path.join(fixtures, name)))
put("png_own", "guard.png", read(os.path.join(root, "assets", "idle", "00-guard.png")))
put("png_own", "claims.png", read(os.path.join(fixtures, "a.png"))[:16] + struct.pack(">II", 16384, 16384) +
    read(os.path.join(fixtures, "a.png"))[24:])
put("png_own", "indexed-frame.png", read(os.path.join(root, "assets", "jump", "00-crouch.png")))

sheet = read(os.path.join(fixtures, "sheet.json"))
put("sheet", "sheet.json", sheet)
put("sheet", "array.json", '{"frames": [{"filename": "x", "frame": {"x": 0, "y": 0, "w": 2, "h": 1}},'
    ' {"frame": {"x": 1, "y": 1, "w": 1, "h": 1}, "trimmed": true, "spriteSourceSize": {"x": 0, "y": 0, "w": 1, "h": 1},'
    ' "sourceSize": {"w": 2, "h": 2}}], "meta": {"image": "own.png"}}\n%%PNG%%\n'.encode() +
    read(os.path.join(fixtures, "b.png")))
put("sheet", "indexed.json", '{"frames": {"f": {"frame": {"x": 0, "y": 0, "w": 4, "h": 3}, "duration": 30}}, '
    '"meta": {"image": "a.png"}}')

toml = b"\0" + b'''palette = "pal.pcx"
[defaults]
ticks = 2
[[frame]]
image = "a.png"
ticks = 3
step = [0, 0]
[[frame]]
glob = "walk/*.png"
ticks = 1
move = [-6, 0]
[[frame]]
image = "rgb.png"
steps = [[1, 0], [0, 1]]
[[frame]]
sheet = "sheet.json"
'''
put("manifest", "full.toml", toml)
put("manifest", "rgb-palette.toml", b"\2[[frame]]\nimage = \"rgb.png\"\nrepeat = 0\npairs = [[2, 2]]\n")
put("manifest", "durations.toml", b"\0[[frame]]\nimage = \"b.png\"\nduration_ms = 300\n[[frame]]\nsheet = \"sheet.json\"\n")
put("manifest", "frames.json", b'\1{"palette": "pal.pcx", "defaults": {"ticks": 2}, "frame": [{"image": "a.png", "move": [4, 0]}, '
    b'{"image": "b.png", "duration_ms": 300}, {"glob": "walk/0[01].png"}]}')
