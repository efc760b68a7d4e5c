#!/usr/bin/env python3
"""Writes resources/Camera.wav: our own short shutter click (two decaying noise bursts).

Deterministic (fixed seed), so running it again gives the same file.
"""
import math
import random
import struct
import sys
import wave

RATE = 22050
random.seed(1)


def burst(start, length, gain, decay):
    out = []
    for i in range(length):
        t = i / RATE
        out.append((start + i, gain * math.exp(-t * decay) * (random.random() * 2 - 1)))
    return out


def main(path):
    total = int(RATE * 0.16)
    samples = [0.0] * total
    for idx, v in burst(0, int(RATE * 0.04), 0.9, 120) + burst(int(RATE * 0.07), int(RATE * 0.08), 0.6, 60):
        if idx < total:
            samples[idx] += v
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/Camera.wav")
