"""The fighter seen from the front, for the farewell at the end of the demo:
it turns to the viewer and waves. Same parts and colours as the profile
(body.py); arm angles here are 0 hanging down and positive away from the
body, for either arm.
"""

import math
from dataclasses import dataclass, field

from body import Arm, FOREARM, HEAD_R, SHIN, THIGH, TORSO, UPPER_ARM, _tails
from figure import ANKLE_Y, Sprite, add, two_bone


@dataclass
class FrontPose:
    hip: tuple
    left_arm: Arm = field(default_factory=Arm)    # on the left of the screen
    right_arm: Arm = field(default_factory=Arm)   # on the right of the screen
    feet: tuple = (29.0, 39.0)                    # ankle columns
    tails: float = 15.0
    wave: float = 0.0
    smile: bool = True


def _direction(angle, side):
    a = math.radians(angle)
    return (side * math.sin(a), math.cos(a))


def _arm(s, shoulder, arm, side, group):
    elbow = add(shoulder, _direction(arm.upper, side), UPPER_ARM)
    d = _direction(arm.fore, side)
    wrist = add(elbow, d, FOREARM)
    cuff = add(elbow, d, FOREARM * 0.55)
    s.capsule(shoulder, elbow, 3.0, 2.7, "gi", group)
    s.capsule(elbow, cuff, 2.7, 2.8, "gi", group)
    s.capsule(cuff, wrist, 1.7, 1.6, "skin", group)
    if arm.hand == "open":
        # A flat hand, fingers together, thumb out towards the head.
        s.capsule(wrist, add(wrist, d, 4.0), 1.9, 1.6, "skin", group)
        s.capsule(add(wrist, d, 0.8), add(add(wrist, d, 1.8), (-side * 1.0, 0.0), 2.2), 0.8, 0.7,
                  "skin", group)
    else:
        s.disc(add(wrist, d, 1.5), 2.4, "skin", group)


def draw(pose, names):
    s = Sprite(names)
    hx, hy = pose.hip
    shoulder_y = hy - TORSO + 1.5
    head = (hx, shoulder_y - 1.5 - HEAD_R * 0.8)
    # Tails first: they fly out behind the head, to the right.
    _tails(s, (head[0] + 3.0, head[1] - 2.4), pose.tails, pose.wave)
    for side, ankle_x in ((-1, pose.feet[0]), (1, pose.feet[1])):
        hip = (hx + side * 3.6, hy)
        ankle = (ankle_x, ANKLE_Y)
        # Knees bow out a little, as in a relaxed stance.
        knee = two_bone(hip, ankle, THIGH, SHIN, side)
        hem = (knee[0] + (ankle[0] - knee[0]) * 0.8, knee[1] + (ankle[1] - knee[1]) * 0.8)
        group = "leg%d" % side
        s.capsule(hip, knee, 3.9, 3.2, "gi", group)
        s.capsule(knee, hem, 3.2, 3.1, "gi", group)
        s.capsule(hem, ankle, 1.6, 1.6, "skin", group)
        s.capsule((ankle[0], ankle[1] + 1.2), (ankle[0] + side * 1.2, ankle[1] + 1.4), 2.0, 1.8,
                  "skin", group)

    def jacket(t, side):
        along = t * (TORSO + 2.6)
        across = side * 6.0
        if 3.6 <= along <= 5.4:
            return "belt"
        if along > 13.5 and abs(across) < (along - 13.5) * 0.9:
            return "skin"  # the open collar
        if 5.4 < along < 16.0 and abs(abs(across) - (along - 5.4) * 0.3) < 0.35:
            return "gi_line"  # the crossed lapels
        return None

    s.capsule((hx, hy + 2.6), (hx, shoulder_y + 1.0), 5.6, 6.4, "gi", "torso", material_at=jacket)
    knot = (hx + 1.0, hy - 4.5)
    s.disc(knot, 1.0, "belt", "belt")
    s.capsule(knot, add(knot, (-1.0, 3.6)), 0.7, 0.6, "belt", "belt")
    s.capsule(knot, add(knot, (1.2, 3.4)), 0.7, 0.6, "belt", "belt")
    s.capsule((hx, shoulder_y), head, 2.4, 2.4, "skin", "head")

    def face(ox, oy):
        if -3.1 <= oy <= -1.6:
            return "band"
        if oy < -3.1 or (abs(ox) > 4.2 and oy < 0.5):
            return "hair"
        return None

    s.disc(head, HEAD_R, "skin", "head", material_at=face)
    for spike in ((-4.5, -3.0, -6.5, -6.0, -2.5, -4.5), (-1.5, -4.5, 0.0, -8.0, 1.8, -4.5),
                  (2.5, -4.5, 6.2, -6.4, 4.6, -2.8)):
        s.polygon([add(head, spike[0:2]), add(head, spike[2:4]), add(head, spike[4:6])], "hair",
                  "head", normal=(-0.3, -0.6))
    for ex in (-2.0, 2.0):
        s.pixel(add(head, (ex, -0.6)), "eye")
        s.pixel(add(head, (ex, 0.4)), "eye")
    if pose.smile:
        for mx, my in ((-1.5, 2.4), (-0.5, 2.9), (0.5, 2.9), (1.5, 2.4)):
            s.pixel(add(head, (mx, my)), "mouth")
    else:
        s.pixel(add(head, (-0.5, 2.6)), "mouth")
        s.pixel(add(head, (0.5, 2.6)), "mouth")
    for side, arm in ((-1, pose.left_arm), (1, pose.right_arm)):
        _arm(s, (hx + side * 5.6, shoulder_y + 1.0), arm, side, "arm%d" % side)
    return s
