"""The poses of the seven acts, frame by frame.

Each act is a list of (file name, pose, grounded). A grounded frame has a
sole on the ground line (the canvas's row 78, its outline on row 79), so
that whenever the act stands the sprite on the ground, the feet touch it.
The sprite's motion (the delta pairs) is in the manifests beside the
pictures; the numbers there and the foot placement here go together (the
walk moves the sprite 4 pixels a frame, so a planted foot moves 4 pixels
right on the canvas from frame to frame).
"""

from body import Arm, Leg, Pose, grounded, spark, streaks
from front import FrontPose

HIP_X = 34.0
FRONT_FOOT, BACK_FOOT = 25.0, 44.0   # the fighting stance's ankles


def guard(bob=0.0, arms=0.0, wave=0.0, **kw):
    """The fighting stance: side on, left foot and fist leading."""
    args = dict(hip=(HIP_X, 52.5 + bob), lean=10.0,
                near_arm=Arm(52.0 - arms, 158.0 - arms), far_arm=Arm(28.0 - arms, 168.0 - arms),
                near_leg=grounded(FRONT_FOOT), far_leg=grounded(BACK_FOOT), wave=wave)
    args.update(kw)
    return Pose(**args)


def idle():
    return [("00-guard.png", guard(0.0, 0.0, 0.0), True),
            ("01-sink.png", guard(0.6, 2.0, 1.4, tails=6.0), True),
            ("02-low.png", guard(1.2, 4.0, 2.8, tails=2.0), True),
            ("03-rise.png", guard(0.6, 2.0, 4.2, tails=6.0), True)]


def crouch(depth, arms_back=True, wave=0.0):
    return Pose(hip=(HIP_X, 52.5 + depth), lean=10.0 + depth * 2.0,
                near_arm=Arm(-25.0, -5.0) if arms_back else Arm(40.0, 120.0),
                far_arm=Arm(-35.0, -15.0) if arms_back else Arm(20.0, 140.0),
                near_leg=grounded(FRONT_FOOT + 1.0), far_leg=grounded(BACK_FOOT - 1.0),
                tails=-10.0, wave=wave)


def tuck(wave):
    """High in the air, knees drawn up: the top of the jump."""
    return Pose(hip=(HIP_X, 44.0), lean=8.0, near_arm=Arm(60.0, 150.0), far_arm=Arm(40.0, 160.0),
                near_leg=Leg(thigh=100.0, shin=-10.0, foot=60.0),
                far_leg=Leg(thigh=75.0, shin=-25.0, foot=50.0), tails=-20.0, wave=wave)


def jump():
    return [
        ("00-crouch.png", crouch(4.5), True),
        ("01-spring.png", Pose(hip=(HIP_X, 46.5), lean=2.0, near_arm=Arm(150.0, 160.0),
                               far_arm=Arm(130.0, 150.0),
                               near_leg=Leg(thigh=8.0, shin=-4.0, foot=20.0),
                               far_leg=Leg(thigh=-6.0, shin=-14.0, foot=15.0), tails=-40.0), False),
        ("02-rise.png", Pose(hip=(HIP_X, 47.0), lean=4.0, near_arm=Arm(120.0, 150.0),
                             far_arm=Arm(100.0, 150.0),
                             near_leg=Leg(thigh=60.0, shin=-5.0, foot=40.0),
                             far_leg=Leg(thigh=15.0, shin=-30.0, foot=30.0), tails=-30.0,
                             wave=1.0), False),
        ("03-tuck.png", tuck(2.0), False),
        ("04-top.png", Pose(hip=(HIP_X, 45.0), lean=6.0, near_arm=Arm(75.0, 120.0),
                            far_arm=Arm(-60.0, -40.0),
                            near_leg=Leg(thigh=85.0, shin=0.0, foot=70.0),
                            far_leg=Leg(thigh=30.0, shin=-20.0, foot=40.0), tails=15.0,
                            wave=3.0), False),
        ("05-fall.png", Pose(hip=(HIP_X, 47.0), lean=6.0, near_arm=Arm(100.0, 130.0),
                             far_arm=Arm(-80.0, -60.0),
                             near_leg=Leg(thigh=50.0, shin=0.0, foot=60.0),
                             far_leg=Leg(thigh=10.0, shin=-15.0, foot=40.0), tails=40.0,
                             wave=4.0), False),
        ("06-drop.png", Pose(hip=(HIP_X, 47.0), lean=4.0, near_arm=Arm(120.0, 140.0),
                             far_arm=Arm(-110.0, -90.0),
                             near_leg=Leg(thigh=25.0, shin=5.0, foot=75.0),
                             far_leg=Leg(thigh=-5.0, shin=-10.0, foot=60.0), tails=60.0,
                             wave=5.0), False),
        ("07-touch.png", Pose(hip=(HIP_X, 51.0), lean=8.0, near_arm=Arm(100.0, 120.0),
                              far_arm=Arm(-90.0, -70.0),
                              near_leg=grounded(FRONT_FOOT + 2.0), far_leg=grounded(BACK_FOOT - 2.0),
                              tails=50.0, wave=6.0), True),
        ("08-land.png", crouch(5.0, arms_back=False, wave=7.0), True),
        ("09-recover.png", guard(2.0, 6.0, 8.0, tails=0.0), True),
    ]


def walk_pose(phase, relaxed=False, look_back=False):
    """Phase 0-7 of the walk to the left. The sprite moves 4 pixels left a
    frame, so a planted foot moves 4 pixels right on the canvas."""
    def foot(p):
        # p: this foot's phase; 0-4 planted (front to back), 4-8 in the air.
        if p <= 4:
            return (HIP_X - 8.0 + 4.0 * p, 0.0)
        # In the air the foot trails at first, then swings through: at the
        # passing pose it is still a little behind the hip, and it is
        # highest just before that.
        u = (p - 4) / 4.0
        return (HIP_X + 8.0 - 16.0 * u ** 1.4, 5.0 * u * (1.0 - u) ** 0.8 * 2.2)

    near_x, near_lift = foot(phase % 8)
    far_x, far_lift = foot((phase + 4) % 8)
    # The hip is lowest when both feet are down (phases 0 and 4).
    bob = [0.0, 0.6, 1.1, 0.6, 0.0, 0.6, 1.1, 0.6][phase]
    swing = [1.0, 0.7, 0.0, -0.7, -1.0, -0.7, 0.0, 0.7][phase]   # near leg forward = 1

    def leg(x, lift):
        return Leg(ankle=(x, 75.9 - lift), foot=90.0 + lift * 4.0)

    # Arms swing against the legs: the near arm goes back as the near leg
    # goes forward.
    if relaxed:
        near_arm = Arm(-18.0 * swing, -18.0 * swing + 12.0)
        far_arm = Arm(18.0 * swing, 18.0 * swing + 12.0)
    else:
        near_arm = Arm(-22.0 * swing + 10.0, -22.0 * swing + 50.0)
        far_arm = Arm(22.0 * swing + 10.0, 22.0 * swing + 50.0)
    return Pose(hip=(HIP_X, 52.3 - bob), lean=5.0, look_back=look_back,
                near_arm=near_arm, far_arm=far_arm,
                near_leg=leg(near_x, near_lift), far_leg=leg(far_x, far_lift),
                tails=12.0 + 4.0 * swing, wave=phase * 0.8)


def walk():
    return [("%02d-step.png" % k, walk_pose(k), True) for k in range(8)]


def flykick():
    lines = [(46, 58, 36), (48, 60, 40), (45, 55, 44), (49, 59, 48)]
    return [
        ("00-chamber.png", Pose(hip=(HIP_X, 44.0), lean=-8.0, near_arm=Arm(50.0, 150.0),
                                far_arm=Arm(-40.0, 20.0),
                                near_leg=Leg(thigh=110.0, shin=-30.0, foot=60.0),
                                far_leg=Leg(thigh=60.0, shin=-40.0, foot=30.0), tails=-10.0,
                                wave=1.0), False),
        ("01-kick.png", Pose(hip=(HIP_X + 3.0, 44.0), lean=-22.0, near_arm=Arm(30.0, 110.0),
                             far_arm=Arm(-45.0, -5.0),
                             near_leg=Leg(thigh=95.0, shin=95.0, foot=170.0),
                             far_leg=Leg(thigh=40.0, shin=-50.0, foot=10.0), tails=30.0, wave=2.0,
                             mouth="open", effects=[streaks(lines)]), False),
        ("02-kick.png", Pose(hip=(HIP_X + 3.0, 44.0), lean=-22.0, near_arm=Arm(30.0, 110.0),
                             far_arm=Arm(-45.0, -5.0),
                             near_leg=Leg(thigh=98.0, shin=98.0, foot=170.0),
                             far_leg=Leg(thigh=40.0, shin=-50.0, foot=10.0), tails=22.0, wave=4.0,
                             mouth="open", effects=[streaks([(x0 + 2, x1, y + 1) for x0, x1, y in lines])]),
         False),
        ("03-land.png", Pose(hip=(HIP_X, 51.5), lean=4.0, near_arm=Arm(70.0, 130.0),
                             far_arm=Arm(-60.0, -30.0),
                             near_leg=grounded(FRONT_FOOT), far_leg=grounded(BACK_FOOT + 1.0),
                             tails=40.0, wave=5.0), True),
        ("04-crouch.png", crouch(5.5, arms_back=False, wave=6.0), True),
        ("05-recover.png", guard(2.0, 6.0, 7.0, tails=0.0), True),
    ]


def punch():
    feet = dict(near_leg=grounded(FRONT_FOOT), far_leg=grounded(BACK_FOOT))
    return [
        ("00-guard.png", guard(0.0, 0.0, 0.0), True),
        ("01-jab.png", Pose(hip=(HIP_X - 1.0, 52.8), lean=14.0, near_arm=Arm(92.0, 90.0),
                            far_arm=Arm(28.0, 168.0), tails=18.0, wave=1.0,
                            effects=[spark(8, 36, 2)], **feet), True),
        ("02-back.png", guard(0.3, 0.0, 2.0), True),
        ("03-load.png", Pose(hip=(HIP_X + 1.0, 53.0), lean=6.0, near_arm=Arm(40.0, 150.0),
                             far_arm=Arm(10.0, 150.0), tails=8.0, wave=3.0, **feet), True),
        ("04-cross.png", Pose(hip=(HIP_X - 3.0, 53.5), lean=20.0, near_arm=Arm(-10.0, 130.0),
                              far_arm=Arm(90.0, 88.0), tails=22.0, wave=4.0, mouth="open",
                              effects=[spark(7, 38, 3)], **feet), True),
        ("05-hold.png", Pose(hip=(HIP_X - 3.0, 53.5), lean=20.0, near_arm=Arm(-10.0, 130.0),
                             far_arm=Arm(88.0, 92.0), tails=18.0, wave=5.5, mouth="open", **feet),
         True),
        ("06-guard.png", guard(0.4, 1.0, 7.0), True),
    ]


def stand(lean=0.0, head=0.0, wave=0.0, tails=12.0):
    """Feet together, hands at the sides: attention, and the bow from it,
    the hips going back as the body bends."""
    return Pose(hip=(HIP_X + lean * 0.07, 50.8 + lean * 0.02), lean=lean, head=head,
                near_arm=Arm(lean * 0.1, lean * 0.1 + 4.0), far_arm=Arm(lean * 0.1 - 4.0, lean * 0.1),
                near_leg=grounded(HIP_X - 3.0), far_leg=grounded(HIP_X + 1.0), tails=tails, wave=wave)


def opening():
    return [
        ("00-drop.png", tuck(0.0), False),
        ("01-reach.png", Pose(hip=(HIP_X, 50.0), lean=6.0, near_arm=Arm(110.0, 130.0),
                              far_arm=Arm(-100.0, -80.0),
                              near_leg=grounded(FRONT_FOOT + 3.0), far_leg=grounded(BACK_FOOT - 3.0),
                              tails=60.0, wave=1.0), True),
        ("02-land.png", crouch(6.0, arms_back=False, wave=2.0), True),
        ("03-rise.png", stand(4.0, 0.0, 3.0, tails=20.0), True),
        ("04-attention.png", stand(0.0, 0.0, 4.0), True),
        ("05-bow.png", stand(32.0, 8.0, 5.0, tails=-10.0), True),
        ("06-up.png", stand(8.0, 0.0, 6.0), True),
        ("07-guard.png", guard(0.0, 0.0, 7.0), True),
    ]


def ending():
    def wave_pose(tilt, wave):
        return FrontPose(hip=(HIP_X, 51.0), left_arm=Arm(12.0, 8.0),
                         right_arm=Arm(120.0, 170.0 + tilt, "open"), wave=wave)
    return [
        ("00-leave.png", walk_pose(7, relaxed=True), True),
        ("01-look-back.png", walk_pose(0, relaxed=True, look_back=True), True),
    ] + [("%02d-walk.png" % (k + 1), walk_pose(k, relaxed=True), True) for k in range(1, 6)] + [
        ("07-turn.png", FrontPose(hip=(HIP_X, 51.0), left_arm=Arm(10.0, 6.0),
                                  right_arm=Arm(10.0, 6.0), smile=False), True),
        ("08-wave.png", wave_pose(-25.0, 1.0), True),
        ("09-wave.png", wave_pose(25.0, 2.0), True),
        ("10-wave.png", wave_pose(-25.0, 3.0), True),
        ("11-wave.png", wave_pose(20.0, 4.0), True),
    ]


# Folder of each act's pictures, its ACT file, and its frames.
ACTS = [
    ("idle", "z0.act", idle),
    ("jump", "z1.act", jump),
    ("walk", "z2.act", walk),
    ("flykick", "z3.act", flykick),
    ("punch", "z4.act", punch),
    ("opening", "zz.act", opening),
    ("ending", "z5.act", ending),
]
