#!/usr/bin/env python3
"""Makes the demo's source art: back.png (the background, whose palette all
pictures share), the frames of the seven acts (one folder per act) and
palette.gpl (the palette for image editors).

    python3 assets/generate.py           writes the files
    python3 assets/generate.py --check   compares them with the files there

Python 3 and its standard library only. The same program gives the same
bytes on every machine; the PNGs are committed, so the build does not run
this. Once a picture has been edited by hand, regenerating would undo the
edit: edit the pictures or this program, not both.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "gen"))
sys.dont_write_bytecode = True  # leave no caches among the sources

import acts  # noqa: E402
import body  # noqa: E402
import figure  # noqa: E402
import front  # noqa: E402
import palette  # noqa: E402
import png  # noqa: E402
import scene  # noqa: E402


def sprite_pixels(pose, names):
    if isinstance(pose, front.FrontPose):
        return front.draw(pose, names).indices()
    return body.draw(pose, names).indices()


def check_frame(path, pixels, grounded):
    """The canvas rules every frame keeps: a free border on the left, right
    and top (for the outline), and grounded feet on the ground line."""
    w, h = figure.W, figure.H
    rows = [y for y in range(h) if any(pixels[y * w:(y + 1) * w])]
    cols = [x for x in range(w) if any(pixels[y * w + x] for y in range(h))]
    problems = []
    if not rows:
        problems.append("empty")
    else:
        if rows[0] == 0 or cols[0] == 0 or cols[-1] == w - 1:
            problems.append("touches the canvas edge")
        if grounded and rows[-1] != h - 1:
            problems.append("grounded, but its lowest row is %d, not %d" % (rows[-1], h - 1))
        if not grounded and rows[-1] == h - 1:
            problems.append("in the air, but reaches the ground line")
    if problems:
        raise SystemExit("%s: %s" % (path, "; ".join(problems)))


def outputs():
    """Every file this program makes: relative path -> bytes."""
    pal, names = palette.build()
    rgb = pal.rgb8()
    files = {"back.png": png.encode_indexed(scene.WIDTH, scene.HEIGHT, scene.build(pal), rgb, False)}
    for folder, _act, frames in acts.ACTS:
        for name, pose, grounded in frames():
            path = folder + "/" + name
            pixels = sprite_pixels(pose, names)
            check_frame(path, pixels, grounded)
            files[path] = png.encode_indexed(figure.W, figure.H, pixels, rgb, True)
    lines = ["GIMP Palette", "Name: i3demo", "Columns: 16", "#"]
    for i, (r, g, b) in enumerate(rgb):
        lines.append("%3d %3d %3d\tindex %d" % (r, g, b, i))
    files["palette.gpl"] = ("\n".join(lines) + "\n").encode()
    return files


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--check", action="store_true",
                    help="compare with the files in the assets folder instead of writing")
    ap.add_argument("--out", default=HERE, help="where to write (default: the assets folder)")
    args = ap.parse_args()
    files = outputs()
    if args.check:
        differ = []
        for rel, data in sorted(files.items()):
            path = os.path.join(args.out, rel)
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                differ.append(rel)
        for rel in differ:
            print("differs: " + rel)
        print("%d files, %d differ" % (len(files), len(differ)))
        return 1 if differ else 0
    for rel, data in sorted(files.items()):
        path = os.path.join(args.out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    print("%d files written to %s" % (len(files), args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
