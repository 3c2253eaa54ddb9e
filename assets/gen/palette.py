"""The one 256-colour palette that the background and every sprite share.

The demo loads only the background's palette, so every picture uses these
entries. Colours are chosen as 6-bit VGA intensities (0-63) and stored as
8-bit values the way a VGA DAC shows them ((v << 2) | (v >> 4)), so a PNG
looks the same in an editor as on the emulated screen; the demo drops the two
low bits again when it loads the palette.

Index 0 is transparent in sprites. Indices 1-31 belong to the character,
the rest to the scene, one named ramp after the other.
"""


def to8(v):
    return (v << 2) | (v >> 4)


def lerp(a, b, t):
    return a + (b - a) * t


def gradient(stops, n):
    """n 6-bit colours along the colour stops [(t, (r, g, b)), ...]."""
    out = []
    for i in range(n):
        t = i / (n - 1) if n > 1 else 0.0
        for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
            if t0 <= t <= t1:
                u = (t - t0) / (t1 - t0) if t1 > t0 else 0.0
                out.append(tuple(int(round(lerp(c0[k], c1[k], u))) for k in range(3)))
                break
    return out


class Palette:
    def __init__(self):
        self.colours = [(0, 0, 0)]  # index 0: transparent in sprites
        self.ramps = {}

    def add(self, name, colours):
        start = len(self.colours)
        for c in colours:
            assert all(0 <= v <= 63 for v in c), (name, c)
        self.colours.extend(colours)
        assert len(self.colours) <= 256, name
        self.ramps[name] = list(range(start, start + len(colours)))
        return self.ramps[name]

    def skip_to(self, index):
        """Fills up to `index` with a neutral grey ramp (spare entries)."""
        n = index - len(self.colours)
        if n > 0:
            self.add("spare%d" % len(self.colours), gradient([(0, (8, 8, 10)), (1, (56, 56, 58))], n))

    def rgb8(self):
        self.skip_to(256)
        return [tuple(to8(v) for v in c) for c in self.colours]


# Character entries, by name; their numbers are fixed so that a person who
# edits a sprite by hand can rely on them.
CHARACTER = [
    ("outline", (5, 4, 10)),
    ("gi_deep", (22, 22, 35)),
    ("gi_shadow", (35, 35, 46)),
    ("gi_base", (48, 48, 53)),
    ("gi_light", (57, 56, 56)),
    ("gi_high", (63, 62, 58)),
    ("skin_deep", (30, 15, 12)),
    ("skin_shadow", (42, 24, 17)),
    ("skin_base", (52, 34, 24)),
    ("skin_light", (59, 43, 32)),
    ("hair_deep", (5, 4, 8)),
    ("hair_base", (11, 9, 15)),
    ("hair_light", (21, 17, 25)),
    ("belt_base", (7, 6, 10)),
    ("belt_light", (19, 17, 23)),
    ("band_deep", (30, 3, 7)),
    ("band_base", (49, 8, 10)),
    ("band_light", (60, 22, 17)),
    ("eye", (3, 2, 6)),
    ("mouth", (34, 12, 13)),
    ("spark_white", (63, 63, 56)),
    ("spark_yellow", (63, 52, 18)),
    ("spark_orange", (60, 32, 8)),
    ("trail", (50, 52, 62)),
]


def build():
    """The palette and a name -> index map for single colours."""
    p = Palette()
    names = {}
    for name, colour in CHARACTER:
        names[name] = p.add(name, [colour])[0]
    p.skip_to(32)
    # Sky: deep night blue at the top of the screen down to the warm glow at
    # the horizon, 64 steps for smooth dithering.
    p.add("sky", gradient([(0.00, (3, 4, 17)), (0.22, (10, 9, 30)), (0.42, (26, 13, 38)),
                           (0.60, (45, 19, 38)), (0.74, (57, 30, 30)), (0.86, (62, 42, 24)),
                           (0.95, (63, 52, 28)), (1.00, (63, 58, 40))], 64))
    p.add("sun", gradient([(0, (63, 63, 54)), (0.5, (63, 60, 40)), (1, (63, 50, 26))], 8))
    p.add("cloud", gradient([(0, (14, 9, 26)), (0.35, (30, 14, 34)), (0.7, (52, 24, 34)),
                             (1, (63, 44, 30))], 16))
    p.add("far", gradient([(0, (27, 15, 33)), (0.6, (40, 22, 38)), (1, (54, 30, 36))], 16))
    p.add("mid", gradient([(0, (11, 7, 19)), (0.6, (20, 11, 26)), (1, (34, 17, 30))], 16))
    p.add("hedge", gradient([(0, (4, 7, 8)), (0.5, (9, 14, 13)), (1, (20, 24, 16))], 12))
    p.add("lamp", gradient([(0, (40, 12, 6)), (0.5, (60, 34, 10)), (1, (63, 58, 36))], 4))
    p.add("stone", gradient([(0, (12, 8, 13)), (0.35, (27, 18, 20)), (0.7, (42, 29, 26)),
                             (1, (56, 41, 31))], 40))
    p.add("grout", gradient([(0, (6, 4, 8)), (1, (16, 11, 14))], 6))
    p.add("grass", gradient([(0, (5, 9, 7)), (0.5, (12, 20, 10)), (1, (26, 32, 12))], 10))
    p.add("bark", gradient([(0, (6, 4, 7)), (1, (20, 12, 13))], 6))
    p.add("blossom", gradient([(0, (30, 10, 24)), (0.5, (50, 24, 38)), (1, (62, 46, 50))], 12))
    return p, names
