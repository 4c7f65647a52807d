#!/usr/bin/env python3
"""The pictures against neutral peers, measured side by side in one run.

--png of the corpus's largest display file against netpbm's pnmtopng writing a PNG of the same
pixels from a raw image of them (pngtopnm of Tavix's own picture, made before the timing);
--html of the corpus's display files repeated to 100 MB, against cat of the same bytes.

Usage: python3 bench/picture_bench.py [path/to/tavix] [megabytes] [corpus dir]
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from batch_bench import CORPUS, MEGABYTES, TAVIX, make_corpus, run_once  # noqa: E402

# Each command takes its turn round after round, so that a busy moment of a shared machine
# falls on all of them alike; the best round of each counts.
ROUNDS = 7


def largest_file():
    files = [os.path.join(CORPUS, n) for n in os.listdir(CORPUS) if n != "README.md"]
    files = [f for f in files if os.path.isfile(f)]
    if not files:
        sys.exit(f"no display files in {CORPUS}")
    return max(files, key=os.path.getsize)


def best_of(commands, tmp):
    """The best wall time of each (argv, stdin) in `commands`, taking turns."""
    best = {}
    for _ in range(ROUNDS):
        for name, (argv, stdin) in commands.items():
            elapsed, _ = run_once(argv, stdin, os.path.join(tmp, name + ".out"))
            best[name] = min(best.get(name, elapsed), elapsed)
    return best


def main():
    for tool in ("pnmtopng", "pngtopnm"):
        if shutil.which(tool) is None:
            sys.exit(f"needs {tool} (Debian's netpbm)")
    with tempfile.TemporaryDirectory() as tmp:
        art = largest_file()
        own = os.path.join(tmp, "own.png")
        made = subprocess.run([TAVIX, "--png", art, "-o", own], stderr=subprocess.PIPE)
        if made.returncode != 0:
            sys.exit(f"tavix --png failed: {made.stderr.decode(errors='replace')}")
        raw = os.path.join(tmp, "raw.ppm")
        with open(raw, "wb") as out:
            subprocess.run(["pngtopnm", own], stdout=out, check=True)
        with open(raw, "rb") as f:
            f.readline()  # P6
            width, height = f.readline().split()
        png = best_of({"tavix_png": ([TAVIX, "--png", art], art), "pnmtopng": (["pnmtopng", raw], raw)}, tmp)

        text = os.path.join(tmp, "corpus.pcb")
        make_corpus(text)
        html = best_of({"tavix_html": ([TAVIX, "--html", text], text), "cat": (["cat", text], text)}, tmp)
        size = os.path.getsize(text)

    name = os.path.basename(art)
    print(f"--png of {name} ({width.decode()} x {height.decode()} pixels)")
    print(f"  tavix --png {png['tavix_png']:8.3f} s")
    print(f"  pnmtopng    {png['pnmtopng']:8.3f} s")
    print(f"  tavix / pnmtopng {png['tavix_png'] / png['pnmtopng']:6.2f}x   (goal <= 2)")
    print(f"--html of {size / 1e6:.0f} MB of the corpus's text")
    print(f"  tavix --html {html['tavix_html']:8.3f} s  {size / 1e6 / html['tavix_html']:7.1f} MB/s   (goal >= 100)")
    print(f"  cat          {html['cat']:8.3f} s  {size / 1e6 / html['cat']:7.1f} MB/s")


if __name__ == "__main__":
    main()
