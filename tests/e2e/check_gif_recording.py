#!/usr/bin/env python3
"""Reads the GIF that the end-to-end GIF test recorded with giflib (the host's libgif, through
ctypes): its size, several frames, delays merged while the picture stayed (a frame longer than
one tick of 20 frames a second), the red and the blue of the blinking window, and an endless
loop right after the first frame's control extension.
Usage: check_gif_recording.py <file> <width> <height>."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from giflib_ctypes import SlurpedGif  # noqa: E402


def near(c, want):
    return all(abs(a - b) <= 24 for a, b in zip(c, want))


def main():
    name, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    with SlurpedGif(name) as gif:
        frames = range(gif.gif.ImageCount)
        delays = [gif.delay(i) for i in frames]
        colours = set().union(*(gif.colours(i) for i in frames))
        loops, loop_after_control = gif.loop()
        size = (gif.gif.SWidth, gif.gif.SHeight)
    red = any(near(c, (220, 40, 40)) for c in colours)
    blue = any(near(c, (40, 60, 220)) for c in colours)
    print(f"{name}: {size[0]}x{size[1]}, {len(delays)} frames, delays {delays}, loops {loops}, "
          f"red {red}, blue {blue}")
    problems = []
    if size != (width, height):
        problems.append(f"size {size}, expected {(width, height)}")
    if len(delays) < 2:
        problems.append("fewer than two frames")
    if not delays or max(delays) <= 5:
        problems.append("no merged frame")
    if not (red and blue):
        problems.append("the two colours of the window are not both there")
    if loops != 0 or not loop_after_control:
        problems.append("no endless loop after frame 0's control extension")
    sys.exit("; ".join(problems) if problems else 0)


main()
