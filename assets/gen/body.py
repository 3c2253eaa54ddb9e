"""The fighter's body: a pose (joint angles or foot targets) turned into
the parts of figure.Sprite.

The fighter wears a white gi with a black belt and a red headband whose two
tails stream behind; in profile it faces left, its left (near) side
towards the viewer, left foot and left hand leading.
"""

import math
from dataclasses import dataclass, field

from figure import ANKLE_Y, Sprite, add, direction, two_bone

TORSO = 16.5   # hip to the base of the neck
NECK = 1.5
HEAD_R = 5.4
UPPER_ARM, FOREARM = 10.0, 9.0
THIGH, SHIN = 13.0, 12.5


@dataclass
class Leg:
    """Either an ankle target (solved with the knee forward) or two angles."""
    ankle: tuple = None
    thigh: float = 0.0
    shin: float = 0.0
    foot: float = 90.0   # the foot's angle; 90 is flat, toes forward


@dataclass
class Arm:
    upper: float = 0.0
    fore: float = 0.0
    hand: str = "fist"   # fist or open


@dataclass
class Pose:
    hip: tuple
    lean: float = 0.0                 # torso, positive forward
    head: float = 0.0                 # head tilt on top of the lean, positive nods down
    look_back: bool = False           # the face turned back over the shoulder
    near_arm: Arm = field(default_factory=Arm)
    far_arm: Arm = field(default_factory=Arm)
    near_leg: Leg = field(default_factory=Leg)
    far_leg: Leg = field(default_factory=Leg)
    tails: float = 10.0               # headband tails: angle above straight back
    wave: float = 0.0                 # their flutter phase
    mouth: str = "closed"             # closed or open (a shout)
    effects: list = field(default_factory=list)


def grounded(x, foot=90.0):
    """A leg whose sole stands on the ground line at column x."""
    return Leg(ankle=(x, ANKLE_Y), foot=foot)


def _leg(s, hip, leg, group, far):
    if leg.ankle is not None:
        knee = two_bone(hip, leg.ankle, THIGH, SHIN, -1)
        ankle = leg.ankle
    else:
        knee = add(hip, direction(leg.thigh), THIGH)
        ankle = add(knee, direction(leg.shin), SHIN)
    hem = (knee[0] + (ankle[0] - knee[0]) * 0.8, knee[1] + (ankle[1] - knee[1]) * 0.8)
    s.capsule(hip, knee, 3.9, 3.1, "gi", group, far)
    s.capsule(knee, hem, 3.1, 3.0, "gi", group, far)
    s.capsule(hem, ankle, 1.6, 1.5, "skin", group, far)
    f = direction(leg.foot)
    n = (f[1], -f[0])
    heel = add(add(ankle, f, -1.0), n, 1.3)
    toe = add(add(ankle, f, 4.2), n, 1.5)
    s.capsule(heel, toe, 1.7, 1.5, "skin", group, far)


def _arm(s, shoulder, arm, group, far):
    elbow = add(shoulder, direction(arm.upper), UPPER_ARM)
    wrist = add(elbow, direction(arm.fore), FOREARM)
    cuff = (elbow[0] + (wrist[0] - elbow[0]) * 0.55, elbow[1] + (wrist[1] - elbow[1]) * 0.55)
    s.capsule(shoulder, elbow, 3.0, 2.7, "gi", group, far)
    s.capsule(elbow, cuff, 2.7, 2.8, "gi", group, far)
    s.capsule(cuff, wrist, 1.7, 1.6, "skin", group, far)
    d = direction(arm.fore)
    if arm.hand == "open":
        s.capsule(wrist, add(wrist, d, 4.2), 1.6, 1.3, "skin", group, far)
        s.capsule(add(wrist, d, 1.0), add(add(wrist, d, 2.2), (d[1], -d[0]), 2.0), 0.8, 0.7,
                  "skin", group, far)
    else:
        s.disc(add(wrist, d, 1.5), 2.4, "skin", group, far)
    return wrist


def _torso(s, hip, up):
    down = (-up[0], -up[1])
    bottom = add(hip, down, 1.6)
    top = add(hip, up, TORSO)

    def material(t, side):
        along = t * (TORSO + 1.6) - 1.0
        if 3.6 <= along <= 5.4:
            return "belt"
        if along > 15.8 and side < -0.45:
            return "skin"          # the open collar of the jacket
        if 6.0 < along < 15.8 and abs(side - (-0.5 - (15.8 - along) * 0.04)) < 0.09:
            return "gi_line"
        return None

    s.capsule(bottom, top, 5.0, 5.1, "gi", "torso", material_at=material)
    return top


def _tails(s, start, angle, phase):
    base = math.radians(angle)
    for n, length in enumerate((11.0, 8.5)):
        pts = []
        for k in range(8):
            u = k / 7.0 * length
            a = base - (0.35 * n) + 0.25 * math.sin(phase + u * 0.55 + n * 1.7) * (u / length)
            if not pts:
                pts.append(start)
            else:
                step = length / 7.0
                pts.append((pts[-1][0] + math.cos(a) * step, pts[-1][1] - math.sin(a) * step))
        for p0, p1 in zip(pts, pts[1:]):
            s.capsule(p0, p1, 1.0, 0.8 if n == 0 else 0.7, "band", "tails")


def _head(s, neck_base, angle, pose):
    up_h = (-math.sin(math.radians(angle)), -math.cos(math.radians(angle)))
    fwd_h = (-math.cos(math.radians(angle)), math.sin(math.radians(angle)))
    sign = -1.0 if pose.look_back else 1.0
    centre = add(neck_base, up_h, NECK + HEAD_R * 0.8)

    def local(lx, ly):
        """Canvas position of head-local (lx towards the face, ly down)."""
        return (centre[0] + fwd_h[0] * lx * sign - up_h[0] * ly,
                centre[1] + fwd_h[1] * lx * sign - up_h[1] * ly)

    def to_local(ox, oy):
        lx = (ox * fwd_h[0] + oy * fwd_h[1]) * sign
        ly = -(ox * up_h[0] + oy * up_h[1])
        return lx, ly

    # The knot sits at the back of the head, the tails stream back from it;
    # with the face turned back they hang the other way, down and left.
    _tails(s, local(-5.0, -2.4), 200.0 if pose.look_back else pose.tails, pose.wave)
    s.capsule(neck_base, centre, 2.2, 2.2, "skin", "head")

    def material(ox, oy):
        lx, ly = to_local(ox, oy)
        if -3.1 <= ly <= -1.6:
            return "band"
        if ly < -3.1 or (lx < -1.6 and ly < 2.2) or (lx < 0.8 and ly < -1.0):
            return "hair"
        return None

    s.disc(centre, HEAD_R, "skin", "head", material_at=material)
    s.disc(local(5.1, 0.6), 0.9, "skin", "head")  # nose
    for spike in ((-2.5, -5.0, -6.0, -7.2, -4.5, -3.5), (-4.0, -3.8, -7.8, -4.6, -5.0, -1.8),
                  (0.5, -5.2, -2.2, -7.6, -2.8, -4.4)):
        a, b, c = local(spike[0], spike[1]), local(spike[2], spike[3]), local(spike[4], spike[5])
        s.polygon([a, b, c], "hair", "head", normal=(-0.3, -0.6))
    s.pixel(local(2.6, -0.6), "eye")
    s.pixel(local(2.6, 0.4), "eye")
    if pose.mouth == "open":
        s.pixel(local(3.8, 2.4), "mouth")
        s.pixel(local(3.8, 3.3), "mouth")
    else:
        s.pixel(local(3.8, 2.6), "mouth")
    s.pixel(local(-0.6, 0.6), "skin_shadow")  # ear
    return centre


def draw(pose, names):
    """The sprite of a profile pose."""
    s = Sprite(names)
    hip = pose.hip
    up = (-math.sin(math.radians(pose.lean)), -math.cos(math.radians(pose.lean)))
    shoulder = add(hip, up, TORSO - 1.5)
    far_shoulder = add(shoulder, (1.2, 0.3))
    _leg(s, add(hip, (1.0, 0.0)), pose.far_leg, "far_leg", True)
    _arm(s, far_shoulder, pose.far_arm, "far_arm", True)
    _leg(s, hip, pose.near_leg, "near_leg", False)
    neck_base = _torso(s, hip, up)
    # The belt's knot at the front, its two ends hanging down.
    front = (-math.cos(math.radians(pose.lean)), math.sin(math.radians(pose.lean)))
    knot = add(add(hip, up, 4.5), front, 4.4)
    s.disc(knot, 1.2, "belt", "belt")
    s.capsule(knot, add(knot, (-0.7, 4.6)), 0.8, 0.7, "belt", "belt")
    s.capsule(knot, add(knot, (0.6, 4.0)), 0.8, 0.7, "belt", "belt")
    _head(s, neck_base, pose.lean + pose.head, pose)
    _arm(s, shoulder, pose.near_arm, "near_arm", False)
    for effect in pose.effects:
        effect(s)
    return s


# Effects, drawn over the figure without an outline.

def spark(x, y, size=3):
    """An impact star at (x, y)."""
    def draw(s):
        s.glow((x, y), "spark_white")
        for k in range(1, size + 1):
            name = "spark_white" if k == 1 else "spark_yellow" if k < size else "spark_orange"
            for dx, dy in ((k, 0), (-k, 0), (0, k), (0, -k)):
                s.glow((x + dx, y + dy), name)
        for dx, dy in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
            s.glow((x + dx * (size - 1), y + dy * (size - 1)), "spark_orange")
    return draw


def streaks(lines):
    """Speed lines [(x0, x1, y), ...] behind a fast move."""
    def draw(s):
        for x0, x1, y in lines:
            for x in range(x0, x1 + 1):
                if not s.opaque(x, y):
                    s.glow((x, y), "trail")
    return draw
