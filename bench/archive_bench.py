#!/usr/bin/env python3
"""Whole archives through --png, beside Debian's `ansilove`, measured in one run, turn about.

1. A folder of corpus-sized files (the corpus's PCBoard and ANSI files, cycled; generated ANSI
   art and PCBoard text where ../shared is not there): Tavix once for all files, Tavix once per
   file and ansilove once per file (as it must run); goal: Tavix once for all at least 3x
   faster per file than ansilove.
2. The same folder with -j 8 against -j 1; goal: at least 5x on 8 free cores. The cores this
   process may use and the load are printed, and the speed-up per process.
3. Tall pictures of ANSI and PCBoard art, generated and real: the PNG's bytes beside
   ansilove's for the same canvas (both 8x16 cells, Unifont and ansilove's own font; only
   where both pictures have the same size); goal: Tavix's no larger.
4. --png of a 10 MB file against the same with the program as it was (--baseline BINARY, a
   build of main; without it the figure recorded here is printed); goal: at least 3x faster.

Usage: python3 bench/archive_bench.py build/tavix [--rounds N] [--files N] [--baseline BINARY]
"""
import glob
import resource
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from benchlib import CORPUS, arguments, interleaved, median

# main at edd4e4c, built Release, on this project's 15-core machine under a load of about 11:
# --png of the 10 MB file of make_art.
RECORDED_BASELINE = ("edd4e4c", 6.22)

DIALECTS = os.path.join(CORPUS, "..", "corpus-dialects")


def make_art(rnd, rows):
    """ANSI art: rows of up to 79 blocks, shades and letters in changing colours, so that no row
    ends on its last column, where the peers and a BBS terminal disagree on the wrap."""
    out = []
    for _ in range(rows):
        row = []
        for _ in range(rnd.randint(0, 79)):
            if rnd.random() < 0.2:
                row.append(b"\x1b[%d;%dm" % (rnd.randint(30, 37), rnd.randint(40, 47)))
            row.append(bytes([rnd.choice(b"\xb0\xb1\xb2\xdb\xdc\xdf abcdefgh")]))
        out.append(b"".join(row) + b"\r\n")
    return b"".join(out)


def make_text(rnd, lines):
    """PCBoard text: words in colours."""
    words = [b"files", b"upload", b"@X1Fnew", b"@X0Emenu", b"@X07", b"door", b"sysop", b"@X4Fhot"]
    return b"".join(b" ".join(rnd.choice(words) for _ in range(rnd.randint(1, 12))) + b"\r\n" for _ in range(lines))


def corpus_files():
    """The real files, each with the extension that tells ansilove its format."""
    found = []
    for path in sorted(glob.glob(os.path.join(CORPUS, "*"))):
        if os.path.isfile(path) and not path.endswith("README.md"):
            found.append((path, ".pcb"))
    for kind, ext in (("ansi", ".ans"), ("pcboard", ".pcb"), ("bin", ".bin"), ("xbin", ".xb")):
        for path in sorted(glob.glob(os.path.join(DIALECTS, kind, "*"))):
            if os.path.isfile(path):
                found.append((path, ext))
    return found


def make_folder(folder, count):
    os.makedirs(folder)
    real = corpus_files()
    rnd = random.Random(25)
    for n in range(count):
        if real:
            src, ext = real[n % len(real)]
            with open(src, "rb") as f:
                data = f.read()
        elif n % 2:
            ext, data = ".ans", make_art(rnd, rnd.randint(5, 150))
        else:
            ext, data = ".pcb", make_text(rnd, rnd.randint(5, 150))
        with open(os.path.join(folder, "f%04d%s" % (n, ext)), "wb") as f:
            f.write(data)
    return "the corpus's %d files" % len(real) if real else "generated files"


REFUSED = {}  # the files ansilove would not draw, counted once


def run(argv, peer=False):
    start = time.perf_counter()
    # A run of Tavix's that failed would time nothing worth a figure; ansilove refuses some files.
    done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=not peer)
    if done.returncode != 0:
        REFUSED[argv[-1]] = True
    return time.perf_counter() - start


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def png_size(path):
    """Width and height from the IHDR, or None."""
    try:
        with open(path, "rb") as f:
            head = f.read(24)
        return struct.unpack(">II", head[16:24])
    except (OSError, struct.error):
        return None


def cores():
    return len(os.sched_getaffinity(0))


def main():
    args = arguments(__doc__, 3, files=1000, baseline="", jobs=8)
    ansilove = shutil.which("ansilove")
    work = tempfile.mkdtemp(prefix="tavix-archive-bench-")
    try:
        folder = os.path.join(work, "in")
        what = make_folder(folder, args.files)
        files = sorted(os.path.join(folder, f) for f in os.listdir(folder))
        out = os.path.join(work, "out")

        def tavix_all(jobs):
            return lambda: run([args.tavix, "--png", "--pages", "-j", str(jobs), "-d", fresh(out)] + files)

        def each(argv, peer=False):
            def timed():
                fresh(out)
                return sum(run(argv(f), peer) for f in files)
            return timed

        contenders = [
            ("all", tavix_all(1)),
            ("each", each(lambda f: [args.tavix, "--png", "--pages", f, "-o", os.path.join(out, "p.png"), "--force"])),
        ]
        if ansilove:
            contenders.append(("ansilove", each(lambda f: [ansilove, "-q", "-o", os.path.join(out, "p.png"), f], peer=True)))
        r = interleaved(contenders, args.rounds)
        n = len(files)
        a, e = median(r["all"]) / n * 1e3, median(r["each"]) / n * 1e3
        print("--png of %d corpus-sized files (%s), ms a file: tavix once for all %.2f, tavix once per file %.2f"
              % (n, what, a, e), end="")
        if ansilove:
            p = median(r["ansilove"]) / n * 1e3
            print(", ansilove once per file %.2f; ansilove / tavix once for all %.2f (goal: at least 3),"
                  " ansilove / tavix once per file %.2f" % (p, p / a, p / e))
            if REFUSED:
                print("  ansilove refused %d of the files (timed as it failed them, which favours it)" % len(REFUSED))
        else:
            print("; ansilove is not installed (Debian's ansilove), not compared")

        # The load of the others, before these runs add to it (less the one run just before).
        load = max(0.0, os.getloadavg()[0] - 1)
        r = interleaved([("1", tavix_all(1)), ("j", tavix_all(args.jobs))], args.rounds)
        one, many = median(r["1"]), median(r["j"])
        free = max(0.0, cores() - load)
        print("--png of the same folder: -j 1 %.3f s, -j %d %.3f s; speed-up %.2f (goal: at least 5 on 8 free"
              " cores), %.2f a process; %d cores here, the others' load %.1f before (a one-minute average), so"
              " roughly %.0f free" % (one, args.jobs, many, one / many, one / many / args.jobs, cores(), load, free))
        # The CPU -j 1 takes, beside its time: a serial run packs a tall picture's pages on threads.
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        tavix_all(1)()
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        print("  -j 1 took %.2f s of CPU in %.2f s (%.2f cores on average);"
              " that CPU / -j %d's time %.2f" % (cpu, one, cpu / one, args.jobs, cpu / many))

        if ansilove:
            tall = []
            rnd = random.Random(7)
            # Past 4 MiB of rows, which are packed in segments.
            for rows in (2000, 10000, 15000):
                path = os.path.join(work, "tall%d.ans" % rows)
                with open(path, "wb") as f:
                    f.write(make_art(rnd, rows))
                tall.append(("generated art of %d rows" % rows, path))
            # ANSI and PCBoard art only: ansilove draws an XBin in its own font, Tavix in its own.
            for src, ext in corpus_files():
                if os.path.getsize(src) >= 10000 and ext in (".ans", ".pcb"):
                    path = os.path.join(work, "real-" + os.path.basename(src) + ext)
                    shutil.copyfile(src, path)
                    tall.append(("%s (%d bytes)" % (os.path.basename(src), os.path.getsize(src)), path))
                    if os.path.getsize(src) >= 100000:
                        # Ten of it, past 64 MiB of rows.
                        ten = os.path.join(work, "ten-" + os.path.basename(src) + ext)
                        with open(src, "rb") as f, open(ten, "wb") as out:
                            out.write(f.read().rstrip(b"\x1a") * 10)
                        tall.append(("%s ten times over" % os.path.basename(src), ten))
            mine_all = theirs_all = 0
            for name, path in tall:
                mine, theirs = os.path.join(work, "mine.png"), os.path.join(work, "theirs.png")
                for old in glob.glob(os.path.join(work, "mine*.png")):
                    os.remove(old)
                # Past 32,767 pixels Tavix writes pages (mine-1.png ...): their sizes added up
                # against ansilove's one picture of the whole canvas.
                subprocess.run([args.tavix, "--png", "--pages", path, "-o", mine, "--force"], stderr=subprocess.DEVNULL)
                subprocess.run([ansilove, "-q", "-o", theirs, path], stdout=subprocess.DEVNULL)
                pages = sorted(glob.glob(os.path.join(work, "mine*.png")))
                sizes = [png_size(p) for p in pages]
                size = None
                if pages and None not in sizes and len({w for w, _ in sizes}) == 1:
                    size = (sizes[0][0], sum(h for _, h in sizes))
                if size is None or size != png_size(theirs):
                    print("  %s: not compared, the pictures differ in size (%s, %s)" % (name, size, png_size(theirs)))
                    continue
                m, t = sum(os.path.getsize(p) for p in pages), os.path.getsize(theirs)
                mine_all, theirs_all = mine_all + m, theirs_all + t
                print("  %s, %dx%d pixels: tavix %d bytes, ansilove %d; ansilove / tavix %.3f"
                      % (name, size[0], size[1], m, t, t / m))
            if mine_all:
                print("tall pictures, all compared: tavix %d bytes, ansilove %d; ansilove / tavix %.3f (goal: at"
                      " least 1)" % (mine_all, theirs_all, theirs_all / mine_all))

        big = os.path.join(work, "big.ans")
        rnd = random.Random(22)
        block = make_art(rnd, 2000)
        with open(big, "wb") as f:
            for _ in range((10 << 20) // len(block) + 1):
                f.write(block)
        png = os.path.join(work, "big.png")
        # Now in pages, as a picture past 32,767 pixels must be; the baseline wrote one.
        contenders = [("now", lambda: run([args.tavix, "--png", "--pages", big, "-o", png, "--force"]))]
        if args.baseline:
            base = os.path.abspath(args.baseline)
            contenders.append(("then", lambda: run([base, "--png", big, "-o", png, "--force"])))
        r = interleaved(contenders, args.rounds)
        now = median(r["now"])
        mb = os.path.getsize(big) / 1e6
        if args.baseline:
            then = median(r["then"])
            print("--png of a %.1f MB file: tavix %.3f s, the baseline %s %.3f s; baseline / tavix %.2f (goal: at"
                  " least 3)" % (mb, now, args.baseline, then, then / now))
        else:
            rev, then = RECORDED_BASELINE
            print("--png of a %.1f MB file: tavix %.3f s; main at %s took %.2f s when recorded (give --baseline"
                  " BINARY to time it here); recorded / tavix %.2f (goal: at least 3)" % (mb, now, rev, then, then / now))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
