#!/usr/bin/env python3
"""ANSI art through Tavix beside the field's tools, measured in one run, turn about:
--cat of a 100 MB ANSI file against `iconv -f CP437 -t UTF-8` on the same bytes (goal: at most
1.2x its time), and --png of an ANSI file against Debian's `ansilove` (goal: at least 1.4x
faster, on the real ANSI files of the dialect corpus; the 1 MB of generated art, taller than
most readers take, in pages, with --pages), with and without --from (which spares the reading
of the whole file for its dialect); and --to pcboard and --to pipe of the 100 MB
file (goal: at least 200 MB/s of input), with cat's copy of it beside them.

Usage: python3 bench/dialects_vs_peers.py build/tavix [--rounds N] [--megabytes M]

The art is generated: rows of 79 characters of blocks and shades in changing colours, so that
no row ends on its last column (where the peers and a BBS terminal disagree on the wrap) and
both programs draw the same canvas.
"""
import glob
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

from benchlib import CORPUS, arguments, interleaved, median


def make_art(path, size):
    rnd = random.Random(22)
    rows = []
    for _ in range(2000):
        row = []
        for _ in range(79):
            if rnd.random() < 0.2:
                row.append(b"\x1b[%d;%dm" % (rnd.randint(30, 37), rnd.randint(40, 47)))
            row.append(bytes([rnd.choice(b"\xb0\xb1\xb2\xdb\xdc\xdf abcdefgh")]))
        rows.append(b"".join(row) + b"\r\n")
    block = b"".join(rows)
    with open(path, "wb") as f:
        written = 0
        while written < size:
            f.write(block)
            written += len(block)


def timed(argv, stdout=subprocess.DEVNULL):
    start = time.perf_counter()
    subprocess.run(argv, stdout=stdout, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    args = arguments(__doc__, 5, megabytes=100)
    iconv, ansilove = shutil.which("iconv"), shutil.which("ansilove")
    work = tempfile.mkdtemp(prefix="tavix-dialects-bench-")
    try:
        big = os.path.join(work, "big.ans")
        make_art(big, args.megabytes << 20)
        art = os.path.join(work, "art.ans")
        make_art(art, 1 << 20)
        if iconv:
            r = interleaved([
                ("tavix", lambda: timed([args.tavix, "--cat", big])),
                ("tavix --from", lambda: timed([args.tavix, "--cat", "--from", "ansi", big])),
                ("iconv", lambda: timed([iconv, "-f", "CP437", "-t", "UTF-8", big])),
            ], args.rounds)
            t, f, i = median(r["tavix"]), median(r["tavix --from"]), median(r["iconv"])
            print("--cat of %d MB of ANSI: tavix %.3f s, with --from %.3f s, iconv %.3f s;"
                  " ratio %.2f, with --from %.2f (goal: at most 1.2)" % (args.megabytes, t, f, i, t / i, f / i))
        else:
            print("iconv is not installed; --cat not compared.")
        # --to through the whole program, file to file, as a user runs it; cat's copy beside it.
        out = os.path.join(work, "out")
        r = interleaved([
            ("pcboard", lambda: timed([args.tavix, "--to", "pcboard", big, "-o", out, "--force"])),
            ("pipe", lambda: timed([args.tavix, "--to", "pipe", big, "-o", out, "--force"])),
            ("pipe --from", lambda: timed([args.tavix, "--from", "ansi", "--to", "pipe", big, "-o", out, "--force"])),
            ("cat", lambda: timed(["cat", big], stdout=open(out, "wb"))),
        ], args.rounds)
        mb = os.path.getsize(big) / 1e6
        p, q, f, c = (median(r[k]) for k in ("pcboard", "pipe", "pipe --from", "cat"))
        print("--to of %d MB of ANSI, MB/s of input: pcboard %.0f, pipe %.0f, pipe with --from %.0f, cat %.0f;"
              " pcboard / 200 MB/s %.2f, pipe / 200 MB/s %.2f (goal: at least 1)"
              % (args.megabytes, mb / p, mb / q, mb / f, mb / c, mb / p / 200, mb / q / 200))
        if ansilove:
            png = os.path.join(work, "out.png")
            real = sorted(glob.glob(os.path.join(CORPUS, "..", "corpus-dialects", "ansi", "*.ans")))
            if real:
                # Each real file in a run of its own, as an archive's are; the times added up.
                def each(argv):
                    return sum(timed(argv(f)) for f in real)
                r = interleaved([
                    ("tavix", lambda: each(lambda f: [args.tavix, "--png", f, "-o", png, "--force"])),
                    ("ansilove", lambda: each(lambda f: [ansilove, "-o", png, f])),
                ], args.rounds)
                t, a = median(r["tavix"]), median(r["ansilove"])
                print("--png of the %d ANSI files of the dialect corpus, one run each: tavix %.3f s, ansilove %.3f s;"
                      " ansilove / tavix %.2f (goal: at least 1.4)" % (len(real), t, a, a / t))
            # Taller than the 32,767 pixels most readers take: Tavix writes it as pages (out-1.png,
            # out-2.png ...), ansilove as one picture.
            r = interleaved([
                ("tavix", lambda: timed([args.tavix, "--png", "--pages", art, "-o", png, "--force"])),
                ("tavix --from", lambda: timed([args.tavix, "--png", "--pages", "--from", "ansi", art, "-o", png,
                                                "--force"])),
                ("ansilove", lambda: timed([ansilove, "-o", png, art])),
            ], args.rounds)
            t, f, a = median(r["tavix"]), median(r["tavix --from"]), median(r["ansilove"])
            print("--png of 1 MB of generated ANSI (random glyphs, compression bound), tavix with --pages"
                  " (%d pages out-1.png, out-2.png ...), ansilove as one picture: tavix %.3f s, with --from"
                  " %.3f s, ansilove %.3f s; ansilove / tavix %.2f, with --from %.2f"
                  % (len(glob.glob(os.path.join(work, "out-*.png"))), t, f, a, a / t, a / f))
        else:
            print("ansilove is not installed (Debian's ansilove); --png not compared.")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
