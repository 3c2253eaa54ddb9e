"""The character's renderer: a karate fighter drawn from round body parts.

A sprite is composed back to front from capsules (a segment with a radius
at each end) and discs, each of a material (gi cloth, skin, hair, belt,
headband) and a group (one limb, the torso, the head). Every pixel is
shaded from a surface normal (the parts are treated as cylinders and
spheres lit from the upper left, where the sun is), then quantised to the
material's palette ramp. Where a part lies over another group, the part
behind gets a dark edge line; around the whole figure runs a one-pixel
outline. Limbs on the far side of the body are drawn darker.

Angles are in degrees, 0 pointing straight down, positive turning
towards the way the character faces (left on screen).
"""

import math

W, H = 64, 80              # every frame of every act has this canvas
SOLE_Y = 78.9              # a grounded sole ends here: its last row is 78,
ANKLE_Y = SOLE_Y - 3.0     # the outline below it is row 79
LIGHT = (-0.55, -0.5, 0.67)

MATERIALS = {
    "gi": ["gi_deep", "gi_shadow", "gi_base", "gi_light", "gi_high"],
    "skin": ["skin_deep", "skin_shadow", "skin_base", "skin_light"],
    "hair": ["hair_deep", "hair_base", "hair_light"],
    "belt": ["belt_base", "belt_base", "belt_light"],
    "band": ["band_deep", "band_base", "band_light"],
    "spark": ["spark_orange", "spark_yellow", "spark_white"],
    "trail": ["trail", "trail"],
    "gi_line": ["gi_shadow", "gi_shadow"],
}

_norm = math.sqrt(sum(v * v for v in LIGHT))
LIGHT = tuple(v / _norm for v in LIGHT)


def direction(angle):
    """Unit vector of a limb angle (0 down, positive towards the facing side)."""
    a = math.radians(angle)
    return (-math.sin(a), math.cos(a))


def add(p, d, k=1.0):
    return (p[0] + d[0] * k, p[1] + d[1] * k)


def two_bone(root, target, l1, l2, bend):
    """The middle joint of a two-bone limb from root to target; bend = -1
    puts it on the facing side (knees), +1 on the other (elbows)."""
    dx, dy = target[0] - root[0], target[1] - root[1]
    d = max(1e-6, min(math.hypot(dx, dy), l1 + l2 - 1e-3))
    a = (l1 * l1 - l2 * l2 + d * d) / (2 * d)
    h = math.sqrt(max(0.0, l1 * l1 - a * a))
    ux, uy = dx / d, dy / d
    mx, my = root[0] + ux * a, root[1] + uy * a
    # The two solutions lie either side of the root-target line.
    k1 = (mx - uy * h, my + ux * h)
    k2 = (mx + uy * h, my - ux * h)
    return min(k1, k2) if bend < 0 else max(k1, k2)


class Sprite:
    def __init__(self, names):
        self.names = names
        self.cells = [None] * (W * H)  # (material, intensity, group order, far)
        self.groups = {}
        self.fixed = {}                # (x, y) -> palette index, drawn last
        self.overlay = {}              # effects drawn over everything, unoutlined

    def _group(self, group):
        if group not in self.groups:
            self.groups[group] = len(self.groups)
        return self.groups[group]

    def _put(self, x, y, material, normal, group, far):
        if 0 <= x < W and 0 <= y < H:
            nx, ny = normal
            nz = math.sqrt(max(0.0, 1.0 - nx * nx - ny * ny))
            lit = nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2]
            intensity = 0.28 + 0.72 * max(0.0, lit)
            if far:
                intensity *= 0.72
            self.cells[y * W + x] = (material, intensity, self._group(group), far)

    def capsule(self, p0, p1, r0, r1, material, group, far=False, material_at=None):
        """A tapered capsule from p0 (radius r0) to p1 (radius r1).
        material_at(t, s) may override the material, with t the position
        along the axis (0-1) and s the signed offset across it (-1 to 1,
        negative on the facing side)."""
        x0 = int(math.floor(min(p0[0] - r0, p1[0] - r1)))
        x1 = int(math.ceil(max(p0[0] + r0, p1[0] + r1)))
        y0 = int(math.floor(min(p0[1] - r0, p1[1] - r1)))
        y1 = int(math.ceil(max(p0[1] + r0, p1[1] + r1)))
        dx, dy = p1[0] - p0[0], p1[1] - p0[1]
        length2 = dx * dx + dy * dy
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                px, py = x + 0.5, y + 0.5
                t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - p0[0]) * dx + (py - p0[1]) * dy) / length2))
                cx, cy = p0[0] + dx * t, p0[1] + dy * t
                r = r0 + (r1 - r0) * t
                ox, oy = px - cx, py - cy
                dist = math.hypot(ox, oy)
                if dist > r:
                    continue
                normal = (ox / r, oy / r) if r > 0 else (0.0, 0.0)
                m = material
                if material_at is not None:
                    length = math.sqrt(length2) or 1.0
                    # Across the axis: the facing side is where the
                    # perpendicular points left of the way up the limb.
                    s = (ox * dy - oy * dx) / length / r
                    m = material_at(t, s) or material
                self._put(x, y, m, normal, group, far)

    def disc(self, centre, r, material, group, far=False, material_at=None):
        """A sphere-shaded disc; material_at(lx, ly) gets the pixel's offset."""
        for y in range(int(math.floor(centre[1] - r)), int(math.ceil(centre[1] + r)) + 1):
            for x in range(int(math.floor(centre[0] - r)), int(math.ceil(centre[0] + r)) + 1):
                ox, oy = x + 0.5 - centre[0], y + 0.5 - centre[1]
                if math.hypot(ox, oy) > r:
                    continue
                m = material if material_at is None else (material_at(ox, oy) or material)
                self._put(x, y, m, (ox / r, oy / r), group, far)

    def polygon(self, points, material, group, normal=(0.0, 0.0), far=False):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        for y in range(int(math.floor(min(ys))), int(math.ceil(max(ys))) + 1):
            for x in range(int(math.floor(min(xs))), int(math.ceil(max(xs))) + 1):
                if _inside(points, x + 0.5, y + 0.5):
                    self._put(x, y, material, normal, group, far)

    def pixel(self, p, name):
        x, y = int(math.floor(p[0])), int(math.floor(p[1]))
        if 0 <= x < W and 0 <= y < H:
            self.fixed[(x, y)] = self.names[name]

    def glow(self, p, name):
        x, y = int(math.floor(p[0])), int(math.floor(p[1]))
        if 0 <= x < W and 0 <= y < H:
            self.overlay[(x, y)] = self.names[name]

    def opaque(self, x, y):
        return 0 <= x < W and 0 <= y < H and (self.cells[y * W + x] is not None or (x, y) in self.fixed)

    def indices(self):
        """The finished W x H pixels: colour indices, 0 transparent."""
        out = bytearray(W * H)
        for y in range(H):
            for x in range(W):
                cell = self.cells[y * W + x]
                if cell is None:
                    continue
                material, intensity, order, far = cell
                ramp = MATERIALS[material]
                level = min(len(ramp) - 1, int(intensity * len(ramp)))
                # An edge line where a part in front of this one begins.
                for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
                    if 0 <= nx < W and 0 <= ny < H:
                        other = self.cells[ny * W + nx]
                        if other is not None and other[2] > order and not (far and other[3]):
                            level = 0
                            break
                out[y * W + x] = self.names[ramp[level]]
        for (x, y), index in self.fixed.items():
            out[y * W + x] = index
        outline = self.names["outline"]
        edge = []
        for y in range(H):
            for x in range(W):
                if out[y * W + x] == 0 and any(
                        0 <= nx < W and 0 <= ny < H and out[ny * W + nx] not in (0, outline)
                        for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1))):
                    edge.append(y * W + x)
        for i in edge:
            out[i] = outline
        for (x, y), index in self.overlay.items():
            out[y * W + x] = index
        return bytes(out)


def _inside(points, x, y):
    inside = False
    n = len(points)
    for i in range(n):
        x0, y0 = points[i]
        x1, y1 = points[(i + 1) % n]
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            inside = not inside
    return inside
