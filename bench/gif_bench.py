#!/usr/bin/env python3
"""--gif beside --png of the same 1 MB of ANSI art, measured side by side in one run.

The art is rows of 80 cells in short runs of one colour, some of them blinking, so that the GIF
has both blink phases; it stays within a GIF's 4,095 rows. --gif --baud plays it at 115200 and
at 2400 bits a second: every frame drawn, as many as the speed makes.

Usage: python3 bench/gif_bench.py [path/to/tavix]
"""
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from batch_bench import TAVIX, run_once  # noqa: E402

ROUNDS = 5
SGR = ["\x1b[0;1;33;44m", "\x1b[0;36m", "\x1b[35m", "\x1b[1;37m", "\x1b[0;31;40m", "\x1b[33m", "\x1b[1;30m",
       "\x1b[44m", "\x1b[0m", "\x1b[5;32m"]
GLYPHS = b"\xdb\xdb\xb0\xb1\xb2\xdc\xdf\xde\xdd  ABab.:"


def make_art(path, size=1 << 20):
    rng = random.Random(22)
    out = bytearray()
    while len(out) < size:
        col = 0
        while col < 80:
            run = min(80 - col, 1 + rng.randrange(4))
            if rng.randrange(16) == 0:
                out += f"\x1b[{run}C".encode()
            else:
                out += SGR[rng.randrange(len(SGR))].encode()
                glyph = GLYPHS[rng.randrange(len(GLYPHS))]
                for _ in range(run):
                    out.append(GLYPHS[rng.randrange(len(GLYPHS))] if rng.randrange(4) == 0 else glyph)
            col += run
        out += b"\r\n"
    with open(path, "wb") as f:
        f.write(out)


def main():
    commands = {
        # Past 32,767 pixels a PNG is written in pages; their sizes added up below.
        "--png": ["--png", "--pages"],
        "--gif": ["--gif"],
        "--gif --baud 115200": ["--gif", "--baud", "115200"],
        "--gif --baud 2400": ["--gif", "--baud", "2400"],
    }
    with tempfile.TemporaryDirectory() as tmp:
        art = os.path.join(tmp, "art.ans")
        make_art(art)
        best, sizes = {}, {}
        for _ in range(ROUNDS):
            for name, args in commands.items():
                stem = name.replace(" ", "_").lstrip("-")
                out = os.path.join(tmp, stem + ".out")
                elapsed, _ = run_once([TAVIX] + args + [art, "-o", out, "--force"], art, os.devnull)
                best[name] = min(best.get(name, elapsed), elapsed)
                written = [f for f in os.listdir(tmp) if f == stem + ".out" or f.startswith(stem + ".out-")
                           or f.startswith(stem + "-")]
                sizes[name] = sum(os.path.getsize(os.path.join(tmp, f)) for f in written)
    print(f"1 MB of ANSI art, best of {ROUNDS}")
    for name in commands:
        print(f"  tavix {name:20s} {best[name]:7.3f} s  {sizes[name] / 1e6:6.1f} MB  "
              f"{best[name] / best['--png']:5.2f}x --png")
    print("  (goal: --gif within a small multiple of --png)")


if __name__ == "__main__":
    main()
