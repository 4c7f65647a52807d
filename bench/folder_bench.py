#!/usr/bin/env python3
"""Big folders: the file dialog's first picture against `ls -l`, and `--ascii` of one small
file in a folder of 100,000 entries against `cat` and against itself in an empty folder
("alone"), which shows what the folder costs.

Usage: python3 bench/folder_bench.py build/tavix [--rounds N] [--sizes 1000,10000,100000]

Folders of short names (file0.txt ...) and of long ones (a rather long file name 0.text ...)
at each size. The dialog runs as a user starts it, `tavix '*.*'` in an 80x25 pseudo-
terminal, and its time runs to the first complete picture on the terminal; `ls -l` runs
with LC_ALL=C, as a user who wants speed would, its listing read through a pipe.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from benchlib import Session, arguments, interleaved, median

NAMES = {
    "short": lambda n: "file%d.txt" % n,
    "long": lambda n: "a rather long file name %d.text" % n,
}


def make_folder(path, kind, size):
    os.makedirs(path)
    name = NAMES[kind]
    for n in range(size):
        open(os.path.join(path, name(n)), "wb").close()


def dialog(tavix, folder):
    with Session([tavix, "*.*"], folder) as s:
        return s.wait_for(b"[-C-]", timeout=600)  # the drive entry comes with the finished picture


def timed(argv, cwd, env=None):
    start = time.monotonic()
    p = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, **(env or {})))
    took = time.monotonic() - start
    if p.returncode != 0:
        sys.exit("%s failed" % argv[0])
    return took


def main():
    args = arguments(__doc__, 5, sizes="1000,10000,100000")
    tavix = args.tavix
    sizes = [int(s) for s in args.sizes.split(",")]
    c = {"LC_ALL": "C"}
    rows = []
    with tempfile.TemporaryDirectory(prefix="tavix-bench-") as d:
        for kind in NAMES:
            for size in sizes:
                folder = os.path.join(d, "%s-%d" % (kind, size))
                make_folder(folder, kind, size)
                r = interleaved([("tavix", lambda: dialog(tavix, folder)),
                                 ("ls", lambda: timed(["ls", "-l", folder], d, c))], args.rounds)
                rows.append(("dialog, %d %s names" % (size, kind), median(r["tavix"]), "ls -l", median(r["ls"]), "<= 2x"))
                if kind == "short" and size == max(sizes):
                    alone = os.path.join(d, "alone")
                    os.makedirs(alone)
                    for where in (folder, alone):
                        with open(os.path.join(where, "small.pcb"), "wb") as f:
                            f.write(b"@X1FHello, @X0Ecaller.\r\n" * 20)
                    r = interleaved([("tavix", lambda: timed([tavix, "--ascii", "small.pcb"], folder)),
                                     ("alone", lambda: timed([tavix, "--ascii", "small.pcb"], alone)),
                                     ("cat", lambda: timed(["cat", "small.pcb"], folder))], args.rounds * 4)
                    small = "--ascii, small file there"
                    rows.append((small, median(r["tavix"]), "cat", median(r["cat"]), "a process start more"))
                    rows.append((small, median(r["tavix"]), "alone", median(r["alone"]), "1x: no cost from the folder"))
                    shutil.rmtree(alone)
                shutil.rmtree(folder)
    print("medians of %d interleaved rounds (--ascii and cat: %d)" % (args.rounds, args.rounds * 4))
    print("%-28s %10s %-6s %10s %8s" % ("", "tavix", "", "peer", "ratio"))
    for what, t, peer, p, goal in rows:
        print("%-28s %8.1f ms %-6s %8.1f ms %7.2fx   (goal %s)"
              % (what, t * 1000, peer, p * 1000, t / p, goal))
    return 0


if __name__ == "__main__":
    sys.exit(main())
