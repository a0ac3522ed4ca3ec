#!/usr/bin/env python3
"""Writes the two answer sounds, success.wav and failure.wav, into a folder:
16-bit PCM, mono, 22050 Hz, a few hundred milliseconds each.
- success: a rising two-note chime (E6, then A6 over it), bell-like partials
  that ring out;
- failure: a soft low tone (A3 sliding down to G3) with a little warmth.
Each begins with a short rise and ends in a fade to silence, so neither
clicks. The same output every run.
Run: python3 tools/sounds/make-sounds.py <folder>"""
import math
import os
import struct
import sys

RATE = 22050
PEAK = 0.5  # of full scale


def envelope(t, length, attack, release):
    """0..1: a raised-cosine rise over attack seconds and fall over the last release seconds."""
    if t < attack:
        return 0.5 - 0.5 * math.cos(math.pi * t / attack)
    if t > length - release:
        return 0.5 + 0.5 * math.cos(math.pi * (t - (length - release)) / release)
    return 1.0


def bell(t, frequency):
    """A struck note: its partials, the higher ones dying sooner."""
    partials = ((1.0, 1.0, 6.0), (2.0, 0.35, 11.0), (3.0, 0.12, 16.0))
    return sum(a * math.exp(-t * d) * math.sin(2 * math.pi * frequency * n * t) for n, a, d in partials)


def success(t):
    length = 0.42
    value = bell(t, 1318.5)
    second = 0.11  # the second note's entry
    if t >= second:
        value += 1.1 * bell(t - second, 1760.0) * envelope(t - second, length - second, 0.004, 0.001)
    return 0.55 * value * envelope(t, length, 0.004, 0.06), length


def failure(t):
    length = 0.34
    # The pitch slides from 220 to 196 Hz; the phase is the integral of the frequency.
    slide = 24.0 / length
    phase = 2 * math.pi * (220.0 * t - 0.5 * slide * t * t)
    value = math.sin(phase) + 0.18 * math.sin(2 * phase) + 0.05 * math.sin(3 * phase)
    return 0.85 * value * math.exp(-t * 2.5) * envelope(t, length, 0.025, 0.12), length


def samples(sound):
    _, length = sound(0.0)
    count = int(round(length * RATE))
    out = []
    for i in range(count):
        value, _ = sound(i / RATE)
        out.append(max(-32767, min(32767, int(round(value * PEAK * 32767)))))
    # The fade ends in silence.
    out[-1] = 0
    return out


def wav(data):
    """A RIFF/WAVE file: the format chunk and one data chunk."""
    pcm = struct.pack("<%dh" % len(data), *data)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(pcm)) + pcm
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for name, sound in (("success.wav", success), ("failure.wav", failure)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(wav(samples(sound)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
