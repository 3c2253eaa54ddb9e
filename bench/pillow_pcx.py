#!/usr/bin/python3
"""Times Pillow's PCX decoder in this process: Image.open(BytesIO(d)).load()
of each file given, the bytes already in memory. Prints one JSON object:
{file: seconds per load (the best of several rounds)}."""
import io
import json
import sys
import timeit

from PIL import Image


def load(data):
    Image.open(io.BytesIO(data)).load()


def main():
    out = {}
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            data = f.read()
        load(data)
        timer = timeit.Timer(lambda: load(data))
        number, _ = timer.autorange()  # at least 0.2 s a round
        out[path] = min(timer.repeat(repeat=7, number=number)) / number
    json.dump(out, sys.stdout)
    print()


if __name__ == "__main__":
    main()
