#!/usr/bin/env python3
"""Writes the program's two sounds (16-bit mono PCM, 22050 Hz) beside this script.

take_photo.wav: a short shutter click, decaying noise.
save_photo.wav: a soft two-note chime.
Run it again only to change the sounds; the WAV files are kept in the repository.
"""
import math
import os
import random
import struct
import wave

RATE = 22050


def write(name, samples):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32000))
                               for s in samples))


def shutter():
    rnd = random.Random(7)
    out = []
    for i in range(int(RATE * 0.09)):
        t = i / RATE
        # Two clicks: the shutter opening and closing.
        env = math.exp(-t * 90) + 0.6 * math.exp(-max(0.0, t - 0.045) * 120) * (t >= 0.045)
        out.append(0.7 * env * rnd.uniform(-1, 1))
    return out


def chime():
    out = []
    for i in range(int(RATE * 0.22)):
        t = i / RATE
        f = 880.0 if t < 0.08 else 1318.5
        start = 0.0 if t < 0.08 else 0.08
        env = math.exp(-(t - start) * 18) * min(1.0, (t - start) * 400)
        out.append(0.5 * env * math.sin(2 * math.pi * f * t))
    return out


write("take_photo.wav", shutter())
write("save_photo.wav", chime())
