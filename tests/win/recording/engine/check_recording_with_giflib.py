#!/usr/bin/env python3
"""Reads the GIF of the Wine recording test with giflib (the host's libgif, through ctypes):
the frame count, the sum of the delays in hundredths and the loop extension after the first
frame's control extension. Usage: check_recording_with_giflib.py <file> <frames> <delay sum>
<tolerance>."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "support"))
from giflib_ctypes import SlurpedGif  # noqa: E402


def main():
    name, frames, delays, tolerance = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    with SlurpedGif(name) as gif:
        count = gif.gif.ImageCount
        total = sum(gif.delay(i) for i in range(count))
        loops, loop_after_control = gif.loop()
    print(f"{name}: {count} frames, delays {total} hundredths, loops {loops}")
    ok = count == frames and abs(total - delays) <= tolerance and loops == 0 and loop_after_control
    sys.exit(0 if ok else f"expected {frames} frames, delays {delays}±{tolerance}, an endless loop after frame 0's control extension")


main()
