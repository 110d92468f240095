#!/usr/bin/env python3
"""Writes the game's sound effects, synthesised from scratch: assets/sounds/*.wav.

    python3 tools/generate_sounds.py

Every sound is made here from sines, noise and simple filters, with a fixed pseudo-random
generator, so a rerun writes the same bytes. Mono, 16-bit, 48 kHz; the game's mixer
resamples and pitches them. Run it after changing a sound, and commit what it writes.
"""
import math
import os
import struct
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "assets", "sounds"))
SR = 48000
TAU = 2 * math.pi


class Rng:
    """xorshift32: the same numbers on every machine and every Python."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF or 1

    def next(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s

    def uniform(self, lo=-1.0, hi=1.0):
        return lo + (hi - lo) * (self.next() / 4294967296.0)


# ---------------------------------------------------------------- building blocks


def frames(seconds):
    return int(round(seconds * SR))


def silence(seconds):
    return [0.0] * frames(seconds)


def noise(seconds, rng):
    return [rng.uniform() for _ in range(frames(seconds))]


def mix(*tracks):
    n = max(len(t) for t in tracks)
    out = [0.0] * n
    for t in tracks:
        for i, v in enumerate(t):
            out[i] += v
    return out


def place(track, at, into_length):
    """The track delayed by `at` seconds, padded to into_length samples."""
    start = frames(at)
    out = [0.0] * max(into_length, start + len(track))
    for i, v in enumerate(track):
        out[start + i] += v
    return out


def gain(track, g):
    return [v * g for v in track]


def envelope(track, attack, decay_tau, hold=0.0):
    """Linear attack, a hold, then an exponential decay with time constant decay_tau."""
    out = []
    a, h = frames(attack), frames(hold)
    for i, v in enumerate(track):
        if i < a:
            e = i / a
        elif i < a + h:
            e = 1.0
        else:
            e = math.exp(-(i - a - h) / (decay_tau * SR))
        out.append(v * e)
    return out


def fade(track, fade_in, fade_out):
    n = len(track)
    fi, fo = max(frames(fade_in), 1), max(frames(fade_out), 1)
    out = list(track)
    for i in range(min(fi, n)):
        out[i] *= 0.5 - 0.5 * math.cos(math.pi * i / fi)
    for i in range(min(fo, n)):
        out[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / fo)
    return out


def sweep(seconds, f0, f1, shape=1.0, wave_fn=math.sin, phase=0.0):
    """A tone gliding from f0 to f1 Hz (shape > 1 falls quickly first)."""
    n = frames(seconds)
    out = []
    ph = phase
    for i in range(n):
        t = i / max(n - 1, 1)
        f = f1 + (f0 - f1) * (1 - t) ** shape
        ph += TAU * f / SR
        out.append(wave_fn(ph))
    return out


def tone(seconds, f, partials=((1, 1.0),), phase=0.0):
    n = frames(seconds)
    return [sum(a * math.sin(TAU * f * k * i / SR + phase * k) for k, a in partials) for i in range(n)]


def biquad(track, kind, f0, q):
    """RBJ cookbook filters: 'low', 'high', 'band' (constant 0 dB peak)."""
    w = TAU * f0 / SR
    cw, sw = math.cos(w), math.sin(w)
    alpha = sw / (2 * q)
    if kind == "low":
        b0, b1, b2 = (1 - cw) / 2, 1 - cw, (1 - cw) / 2
    elif kind == "high":
        b0, b1, b2 = (1 + cw) / 2, -(1 + cw), (1 + cw) / 2
    else:
        b0, b1, b2 = alpha, 0.0, -alpha
    a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
    b0, b1, b2, a1, a2 = b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for x in track:
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out.append(y)
    return out


def swept_band(track, f_of_t, q):
    """A band-pass whose centre follows f_of_t(seconds); recomputed every 64 samples."""
    out = []
    x1 = x2 = y1 = y2 = 0.0
    coeffs = None
    for i, x in enumerate(track):
        if i % 64 == 0:
            w = TAU * f_of_t(i / SR) / SR
            alpha = math.sin(w) / (2 * q)
            a0 = 1 + alpha
            coeffs = (alpha / a0, -alpha / a0, -2 * math.cos(w) / a0, (1 - alpha) / a0)
        b0, b2, a1, a2 = coeffs
        y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out.append(y)
    return out


def normalise(track, peak):
    top = max(abs(v) for v in track) or 1.0
    return [v * peak / top for v in track]


def write_wav(name, track):
    os.makedirs(OUT, exist_ok=True)
    path = os.path.join(OUT, name + ".wav")
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in track)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(data)
    print("%-8s %.3f s, peak %.2f" % (name, len(track) / SR, max(abs(v) for v in track)))


# ---------------------------------------------------------------- the sounds


def press():
    # The crouch: a soft, low squash with a breath of cloth.
    body = envelope(sweep(0.14, 260, 120, shape=2.0), 0.004, 0.035)
    cloth = envelope(biquad(noise(0.14, Rng(11)), "band", 2400, 0.9), 0.002, 0.02)
    return fade(normalise(mix(body, gain(cloth, 0.35)), 0.55), 0.002, 0.03)


def takeoff():
    # The spring off the spot: a quick rising swoop and a puff of air.
    swoop = envelope(sweep(0.3, 170, 560, shape=0.6), 0.01, 0.09)
    rng = Rng(23)
    air = swept_band(noise(0.3, rng), lambda t: 500 + 5000 * t, 1.2)
    air = envelope(air, 0.02, 0.07)
    thump = envelope(sweep(0.08, 140, 70), 0.002, 0.02)
    return fade(normalise(mix(gain(swoop, 0.6), gain(air, 0.9), gain(thump, 0.5)), 0.7), 0.002, 0.05)


def whoosh():
    # Limbs cutting the air, four sweeps a second at pitch 1; loops without a seam, and the
    # game raises its pitch (and so its pace) with the spin.
    length, overlap = 1.0, 0.25
    rng = Rng(37)
    raw = noise(length + overlap, rng)
    band = swept_band(raw, lambda t: 900 + 500 * math.sin(TAU * 4 * t), 1.6)
    shaped = [v * (0.35 + 0.65 * math.sin(math.pi * ((4 * i / SR) % 1.0)) ** 2) for i, v in enumerate(band)]
    n, f = frames(length), frames(overlap)
    out = shaped[:n]
    for i in range(f):
        w = math.sin(0.5 * math.pi * i / f)
        out[i] = shaped[i] * w + shaped[n + i] * math.cos(0.5 * math.pi * i / f)
    return normalise(out, 0.6)


def flip():
    # A counted flip: a bright, short pluck (the game steps its pitch up with the count).
    bell = tone(0.32, 1046.5, ((1, 1.0), (2, 0.45), (3, 0.18), (4.2, 0.08)))
    bell = envelope(bell, 0.002, 0.07)
    click = envelope(biquad(noise(0.02, Rng(41)), "high", 3000, 0.7), 0.0005, 0.003)
    return fade(normalise(mix(bell, gain(click, 0.3)), 0.6), 0.001, 0.05)


def thud():
    # Feet meeting the mat: a round low thump.
    low = envelope(sweep(0.4, 120, 48, shape=1.6), 0.002, 0.08)
    knock = envelope(biquad(noise(0.06, Rng(53)), "low", 900, 0.8), 0.001, 0.012)
    return fade(normalise(mix(low, gain(knock, 0.7)), 0.8), 0.001, 0.08)


def cheer():
    # A small crowd's "hey!" with clapping, swelling in and dying away.
    length = 2.2
    n = frames(length)
    rng = Rng(61)
    voices = [0.0] * n
    for v in range(18):
        f0 = rng.uniform(150, 330)
        vib_rate, vib_depth = rng.uniform(4.5, 7.0), rng.uniform(0.01, 0.03)
        start = rng.uniform(0.0, 0.18)
        drift = rng.uniform(-0.08, 0.18)
        wobble = rng.uniform(2.0, 4.0)
        ph = 0.0
        s0 = frames(start)
        for i in range(s0, n):
            t = (i - s0) / SR
            f = f0 * (1 + drift * min(t / 0.4, 1.0)) * (1 + vib_depth * math.sin(TAU * vib_rate * t))
            ph += f / SR
            saw = 2 * (ph % 1.0) - 1
            voices[i] += saw * (0.6 + 0.4 * math.sin(wobble * t + v))
    # Open vowel: two formant bands.
    vowel = mix(biquad(voices, "band", 750, 4.0), gain(biquad(voices, "band", 1250, 5.0), 0.7))
    swell = [0.0] * n
    for i in range(n):
        t = i / SR
        swell[i] = min(t / 0.12, 1.0) * math.exp(-max(t - 0.35, 0.0) / 0.55)
    crowd = [a * b for a, b in zip(vowel, swell)]
    breath = biquad(noise(length, Rng(67)), "band", 1800, 0.7)
    breath = [a * b * 0.25 for a, b in zip(breath, swell)]
    claps = [0.0] * n
    crng = Rng(71)
    for k in range(34):
        at = crng.uniform(0.05, 1.7)
        burst = envelope(biquad(noise(0.04, crng), "band", crng.uniform(1200, 2200), 1.5), 0.001, 0.007)
        start = frames(at)
        level = 0.9 * math.exp(-at / 0.9)
        for i, v in enumerate(burst):
            if start + i < n:
                claps[start + i] += v * level
    return fade(normalise(mix(normalise(crowd, 1.0), breath, gain(normalise(claps, 1.0), 0.55)), 0.75), 0.01, 0.3)


def crash():
    # A fall, after the game's thud: the body slapping the floor and its limbs following.
    length = 0.9
    n = frames(length)
    slap = envelope(biquad(noise(0.1, Rng(83)), "low", 1500, 0.7), 0.001, 0.02)
    body = envelope(sweep(0.2, 160, 90, shape=1.4), 0.002, 0.04)
    out = mix(slap, gain(body, 0.5))
    rng = Rng(89)
    at = 0.08
    level = 0.7
    for k in range(6):
        f = rng.uniform(150, 280)
        hit = mix(envelope(sweep(0.12, f, f * 0.6), 0.001, 0.025),
                  gain(envelope(biquad(noise(0.05, rng), "low", 2000, 0.8), 0.001, 0.008), 0.7))
        out = mix(out, place(gain(hit, level), at, n))
        at += rng.uniform(0.05, 0.12)
        level *= 0.7
    return fade(normalise(out[:n], 0.8), 0.001, 0.15)


def click():
    # A UI tap: a tiny, dry tick.
    tick = envelope(tone(0.05, 1900, ((1, 1.0), (2.7, 0.3))), 0.0005, 0.006)
    pop = envelope(biquad(noise(0.03, Rng(97)), "band", 3500, 1.0), 0.0003, 0.003)
    return fade(normalise(mix(tick, gain(pop, 0.4)), 0.5), 0.0005, 0.01)


def unlock():
    # Something new opens: a rising sparkle of four bell notes.
    length = 1.2
    n = frames(length)
    out = [0.0] * n
    for k, (note, at) in enumerate(((1046.5, 0.0), (1318.5, 0.09), (1568.0, 0.18), (2093.0, 0.27))):
        bell = envelope(tone(0.9, note, ((1, 1.0), (2.01, 0.35), (3.02, 0.12))), 0.003, 0.22)
        out = mix(out, place(gain(bell, 0.8 + 0.1 * k), at, n))
    shimmer = envelope(biquad(noise(length, Rng(101)), "high", 6000, 0.7), 0.2, 0.3)
    return fade(normalise(mix(out[:n], gain(shimmer, 0.15)), 0.65), 0.002, 0.25)


SOUNDS = [("press", press), ("takeoff", takeoff), ("whoosh", whoosh), ("flip", flip), ("thud", thud),
          ("cheer", cheer), ("crash", crash), ("click", click), ("unlock", unlock)]


def main():
    for name, make in SOUNDS:
        write_wav(name, make())


if __name__ == "__main__":
    main()
