"""The background: a temple courtyard at sunset, 320 x 200.

From back to front: a dusk sky with a few stars and long clouds lit from
below, the setting sun, hazy far mountains, darker hills with pines and a
small pagoda, a hedge with two stone lanterns at the far edge of the
courtyard, a cherry tree on the left, and the courtyard's stone slabs in
perspective. The character walks on the slabs with its feet on row 139
(FEET_Y); nothing above that row is in front of it.
"""

import math

WIDTH, HEIGHT = 320, 200
FEET_Y = 139        # the row the character's soles stand on
HORIZON_Y = 104.0   # the vanishing line of the courtyard
SUN = (74.0, 84.0, 17.0)  # centre x, centre y, radius

BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def hash2(x, y, seed=0):
    """A deterministic integer hash of two ints, in [0, 1)."""
    h = (x * 374761393 + y * 668265263 + seed * 1442695041) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return h / 4294967296.0


def value_noise(x, y, seed=0):
    xi, yi = math.floor(x), math.floor(y)
    fx, fy = x - xi, y - yi
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a = hash2(xi, yi, seed)
    b = hash2(xi + 1, yi, seed)
    c = hash2(xi, yi + 1, seed)
    d = hash2(xi + 1, yi + 1, seed)
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy


def fbm(x, y, seed=0, octaves=4):
    total, amp, norm = 0.0, 1.0, 0.0
    for o in range(octaves):
        total += value_noise(x, y, seed + o * 17) * amp
        norm += amp
        x, y, amp = x * 2.03, y * 2.03, amp * 0.5
    return total / norm


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


class Canvas:
    def __init__(self, pal):
        self.pal = pal
        self.px = bytearray(WIDTH * HEIGHT)

    def ramp(self, name, t, x, y):
        """The entry of ramp `name` at t in [0, 1], ordered-dithered."""
        ramp = self.pal.ramps[name]
        pos = clamp(t) * (len(ramp) - 1)
        base = int(pos)
        frac = pos - base
        if base + 1 < len(ramp) and frac * 16 > BAYER4[y & 3][x & 3] + 0.5:
            base += 1
        return ramp[base]

    def set(self, x, y, index):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            self.px[y * WIDTH + x] = index

    def get(self, x, y):
        return self.px[y * WIDTH + x]


def sky(c):
    sx, sy, sr = SUN
    for y in range(HEIGHT):
        for x in range(WIDTH):
            t = (y / 112.0) ** 1.15
            d = math.hypot((x - sx) * 0.8, y - sy)
            t += 0.34 * math.exp(-max(0.0, d - sr) / 34.0)
            c.set(x, y, c.ramp("sky", t, x, y))
    for i in range(60):
        x = int(hash2(i, 1, 7) * WIDTH)
        y = int(hash2(i, 2, 7) ** 1.6 * 46)
        if math.hypot(x - sx, y - sy) > 60:
            bright = 10 + int(hash2(i, 3, 7) * 14)
            c.set(x, y, c.pal.ramps["sky"][min(63, bright + y // 3)])


def clouds(c):
    sx, sy, _ = SUN
    banks = [  # centre x, centre y, half length, half height
        (40, 24, 70, 3.0), (150, 34, 90, 4.0), (265, 20, 60, 2.5), (95, 52, 80, 3.5),
        (230, 58, 75, 3.0), (20, 66, 40, 2.0), (300, 44, 36, 2.0), (175, 70, 55, 2.0),
    ]
    for n, (cx, cy, hl, hh) in enumerate(banks):
        for y in range(int(cy - hh * 3), int(cy + hh * 3) + 1):
            for x in range(int(cx - hl * 1.3), int(cx + hl * 1.3) + 1):
                if not (0 <= x < WIDTH and 0 <= y < HEIGHT):
                    continue
                u = (x - cx) / hl
                wob = fbm(x / 14.0, n * 3.1, 31 + n) - 0.5
                top = cy - hh * (1.0 - u * u) * 1.6 + wob * 4.0
                bottom = cy + hh * 0.6 * (1.0 - u * u) + wob * 2.0
                edge = fbm(x / 5.0, y / 3.0, 50 + n)
                if abs(u) > 1.0 + (edge - 0.5) * 0.6 or not (top <= y <= bottom):
                    continue
                lit = (y - top) / max(1.0, bottom - top)          # lit from below
                near = math.exp(-abs(x - sx) / 120.0)             # and more so near the sun
                height = clamp(1.0 - cy / 80.0)                   # high clouds stay darker
                t = 0.15 + 0.55 * lit * (0.5 + near) - 0.25 * height + (edge - 0.5) * 0.3
                c.set(x, y, c.ramp("cloud", t, x, y))


def sun(c):
    sx, sy, sr = SUN
    for y in range(int(sy - sr) - 1, int(sy + sr) + 2):
        for x in range(int(sx - sr) - 1, int(sx + sr) + 2):
            d = math.hypot(x + 0.5 - sx, y + 0.5 - sy)
            if d <= sr:
                # Thin bands across the lower half, as a low sun seen through haze.
                band = y > sy + 3 and (y - int(sy)) % 5 == 0
                t = (d / sr) ** 2 * 0.8 + (0.3 if band else 0.0) + max(0.0, (y - sy) / sr) * 0.2
                c.set(x, y, c.ramp("sun", t, x, y))


def ridge(x, base, amp, scale, seed):
    return base - amp * (fbm(x / scale, 0.5, seed, 5) - 0.5) * 2.0


def far_mountains(c):
    sx = SUN[0]
    for x in range(WIDTH):
        top = ridge(x, 90.0, 12.0, 46.0, 3) - 6.0 * math.exp(-((x - 250) / 30.0) ** 2)
        slope = ridge(x + 1, 90.0, 12.0, 46.0, 3) - ridge(x - 1, 90.0, 12.0, 46.0, 3)
        toward_sun = -slope if x > sx else slope
        for y in range(int(math.ceil(top)), 118):
            depth = (y - top) / 26.0
            t = 0.62 + 0.35 * clamp(depth) - 0.35 * clamp(1.0 - depth * 3.0)
            if y - top < 2.0 and toward_sun < -0.4:
                t += 0.35  # the sunlit rim of a ridge
            t += (fbm(x / 9.0, y / 6.0, 11) - 0.5) * 0.25
            c.set(x, y, c.ramp("far", t, x, y))


def pine(c, x0, base_y, height, ramp_t):
    for y in range(base_y - height, base_y + 1):
        rel = (y - (base_y - height)) / height
        tier = (rel * 3.0) % 1.0
        half = (0.6 + rel * 3.2) * (0.5 + tier * 0.6)
        for x in range(int(x0 - half), int(x0 + half) + 1):
            c.set(x, y, c.ramp("mid", ramp_t + 0.08 * (x < x0), x, y))


def pagoda(c, cx, base_y):
    # Three roofs with upturned ends, getting smaller upwards, on a spire.
    tiers = [(13, 9), (10, 8), (7, 7)]
    y = base_y
    for half, h in tiers:
        for yy in range(y - h, y + 1):
            body = half - 4
            for x in range(cx - body, cx + body + 1):
                c.set(x, yy, c.ramp("mid", 0.1, x, yy))
            eave = yy - (y - h)  # the roof's top rows reach out furthest
            if eave <= 2:
                for xx in range(cx - half - (2 - eave), cx + half + (2 - eave) + 1):
                    c.set(xx, yy, c.ramp("mid", 0.02, xx, yy))
        for wy in range(y - h + 4, y - 1):
            c.set(cx - 1, wy, c.pal.ramps["lamp"][1])
            c.set(cx + 1, wy, c.pal.ramps["lamp"][1])
        y -= h
    for yy in range(y - 7, y + 1):
        c.set(cx, yy, c.ramp("mid", 0.05, cx, yy))


def hills(c):
    tops = []
    for x in range(WIDTH):
        top = ridge(x, 103.0, 5.0, 38.0, 8) - 5.0 * math.exp(-((x - 212) / 22.0) ** 2)
        tops.append(top)
        for y in range(int(math.ceil(top)), 120):
            depth = (y - top) / 16.0
            t = 0.42 - 0.3 * clamp(depth) + (fbm(x / 6.0, y / 4.0, 21) - 0.5) * 0.3
            if y - top < 1.0:
                t += 0.45 if x < 180 else 0.2  # rim light from the sun side
            c.set(x, y, c.ramp("mid", t, x, y))
    for i in range(26):
        x = int(hash2(i, 5, 13) * WIDTH)
        if 196 < x < 230:
            continue  # leave the pagoda's hill clear
        pine(c, x, int(tops[x]) + 2, 6 + int(hash2(i, 6, 13) * 9), 0.05)
    pagoda(c, 212, int(tops[212]) + 1)


def hedge(c):
    for x in range(WIDTH):
        top = 110.0 - 3.5 * fbm(x / 4.0, 0.3, 41, 3) - 1.5 * math.sin(x / 9.0)
        for y in range(int(top), 117):
            t = 0.15 + 0.5 * (1.0 - (y - top) / 7.0) * fbm(x / 2.5, y / 2.5, 43)
            c.set(x, y, c.ramp("hedge", t, x, y))
    for lx in (46, 286):  # stone lanterns, lit
        for y in range(104, 118):
            for x in range(lx - 3, lx + 4):
                roof = y < 106 and abs(x - lx) <= 3 - (105 - y)
                light = 107 <= y <= 109 and abs(x - lx) <= 1
                body = 106 <= y <= 110 and abs(x - lx) <= 2
                post = 111 <= y and abs(x - lx) <= 1 - (y >= 116)
                if light:
                    c.set(x, y, c.pal.ramps["lamp"][3 if x == lx else 2])
                elif roof or body or post:
                    c.set(x, y, c.ramp("stone", 0.18 + 0.2 * (x < lx), x, y))
        for y in range(100, 116):  # glow around the light
            for x in range(lx - 7, lx + 8):
                if math.hypot(x - lx, (y - 108) * 1.4) < 6 and c.get(x, y) in c.pal.ramps["hedge"]:
                    c.set(x, y, c.pal.ramps["hedge"][-1])


def courtyard(c):
    f, cam_h = 220.0, 1.6   # focal length in pixels, eye height in slabs
    for y in range(112, HEIGHT):
        dy = y + 0.5 - HORIZON_Y
        z = f * cam_h / dy                   # distance of the row, in slabs
        slab_h = f * cam_h / (z * z)         # a slab's height on screen, in pixels
        slab_w = f / z                       # and its width
        v = z
        row = math.floor(v)
        near = clamp((y - 112) / 88.0)
        for x in range(WIDTH):
            u = (x + 0.5 - 160.0) * z / f + (0.5 if row % 2 else 0.0) + 0.37
            col = math.floor(u)
            du = abs(u - round(u)) * slab_w            # pixels from a vertical joint
            dv = abs(v - round(v)) * slab_h            # pixels from a horizontal joint
            # Joints too fine to show are left out, far away.
            joint = slab_h >= 3.0 and (du < 0.55 or dv < 0.5)
            faint = slab_h >= 1.3 and dv < 0.5 and not joint  # joints fading with distance
            worn = slab_h >= 6 and (du < 1.6 or dv < 1.4)
            shade = hash2(col, row, 61)
            # Far slabs catch the sky's glow; near ones fall into the dusk.
            t = 0.66 - 0.45 * near + (shade - 0.5) * 0.2 * clamp(slab_w / 12.0)
            t += (fbm(u * 3.0, v * 3.0, 63) - 0.5) * 0.3
            t += 0.14 * math.exp(-abs(x - SUN[0]) / 70.0) * clamp(1.0 - near * 2.5)
            if joint:
                index = c.ramp("grout", 0.9 - 0.7 * near, x, y)
                if y > 160 and hash2(x // 2, y // 2, 67) > 0.8:
                    index = c.ramp("grass", hash2(x, y, 69), x, y)  # moss in the joints
            elif faint:
                index = c.ramp("stone", t - 0.06 - 0.1 * clamp(slab_h - 1.3), x, y)
            elif worn:
                index = c.ramp("stone", t - 0.15, x, y)  # worn slab edges
            else:
                index = c.ramp("stone", t, x, y)
            c.set(x, y, index)


def grass_tufts(c):
    for i in range(40):
        side = i % 2
        x0 = int(hash2(i, 8, 71) * 70) + (0 if side == 0 else 250)
        y0 = 168 + int(hash2(i, 9, 71) * 32)
        for blade in range(5):
            lean = (hash2(i, blade, 73) - 0.5) * 1.6
            h = 3 + int(hash2(i, blade + 10, 73) * 6)
            for k in range(h):
                c.set(int(x0 + blade - 2 + lean * k), y0 - k,
                      c.ramp("grass", 0.2 + 0.8 * k / h, x0 + blade, y0 - k))


def cherry_tree(c):
    # Trunk from the far part of the courtyard up past the top of the screen,
    # bending right, with a canopy of blossom over the top-left corner.
    trunk = [(14.0, 130.0, 4.2), (16.0, 100.0, 3.6), (22.0, 70.0, 3.0), (30.0, 44.0, 2.4),
             (44.0, 26.0, 1.8), (60.0, 16.0, 1.2)]
    branches = [[(20.0, 76.0, 2.0), (8.0, 52.0, 1.4), (2.0, 34.0, 1.0)],
                [(30.0, 44.0, 1.8), (52.0, 40.0, 1.2), (78.0, 30.0, 0.8)],
                [(44.0, 26.0, 1.4), (40.0, 8.0, 1.0)]]
    limbs = [trunk] + branches
    for limb in limbs:
        for (x0, y0, r0), (x1, y1, r1) in zip(limb, limb[1:]):
            steps = int(math.hypot(x1 - x0, y1 - y0)) * 2
            for s in range(steps + 1):
                k = s / steps
                x, y, r = x0 + (x1 - x0) * k, y0 + (y1 - y0) * k, r0 + (r1 - r0) * k
                for yy in range(int(y - r), int(y + r) + 1):
                    for xx in range(int(x - r), int(x + r) + 1):
                        if math.hypot(xx + 0.5 - x, yy + 0.5 - y) <= r:
                            t = 0.25 + 0.6 * clamp((x - xx) / (r + 0.01) * 0.5 + 0.5)
                            c.set(xx, yy, c.ramp("bark", t, xx, yy))
    clusters = [(4, 30, 14), (16, 14, 16), (36, 6, 15), (56, 14, 13), (78, 26, 11), (4, 8, 12),
                (28, 30, 10), (62, 2, 10), (86, 14, 8)]
    for n, (cx, cy, r) in enumerate(clusters):
        for y in range(cy - r - 2, cy + r + 2):
            for x in range(cx - r - 2, cx + r + 2):
                d = math.hypot(x - cx, (y - cy) * 1.3) / r
                grain = fbm(x / 3.0, y / 3.0, 81 + n)
                if d + (grain - 0.5) * 0.9 < 1.0:
                    lit = clamp(0.5 - (y - cy) / (2.0 * r) + (cx - x) / (4.0 * r))
                    c.set(x, y, c.ramp("blossom", 0.15 + 0.75 * lit + (grain - 0.5) * 0.4, x, y))
    for i in range(36):  # petals drifting down
        x = int(hash2(i, 11, 83) * 130)
        y = int(30 + hash2(i, 12, 83) * 160)
        c.set(x, y, c.pal.ramps["blossom"][8 + int(hash2(i, 13, 83) * 4)])


def build(pal):
    c = Canvas(pal)
    sky(c)
    clouds(c)
    sun(c)
    far_mountains(c)
    hills(c)
    hedge(c)
    courtyard(c)
    grass_tufts(c)
    cherry_tree(c)
    assert 0 not in c.px, "index 0 is kept for sprite transparency"
    return bytes(c.px)
