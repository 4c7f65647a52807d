#!/usr/bin/env python3
"""Tavix's search (/) against less's on a large display file in an 80x25 pty: the time from
Enter to the page with a text that stands only on the last line, and to the answer for a text
that stands nowhere.

Usage: python3 bench/search_bench.py build/tavix [--rounds N] [--size 100M]

The file is made in a temporary folder as large_file_bench.py makes it: CR LF lines with colour
codes. Both programs have settled on the first page (Tavix has counted the lines) before the
search is typed; each is measured in turn, round after round, on a file the page cache holds.
"""
import os
import shutil
import sys
import tempfile
import time

from benchlib import Session, arguments, interleaved, median
from large_file_bench import make_file, parse_size

# On the last line only: the text looked for, and what the screen shows once it is found (the
# marked text itself comes between colour changes).
NEEDLE, FOUND = b"LAST LINE", b"OF THE FILE"  # after the marked text
MISSING = b"no such text"


def measure(argv, cwd, text, answer, quit_keys):
    """Seconds from Enter to `answer` on the screen."""
    with Session(argv, cwd) as s:
        s.wait_for(b"#0000023", 120)
        s.quiet(0.5)
        os.write(s.fd, b"/" + text)
        s.quiet(0.2)
        mark = len(s.out)
        s.start = time.monotonic()
        os.write(s.fd, b"\r")
        end = time.monotonic() + 120
        while answer not in s.out[mark:]:
            if time.monotonic() > end:
                raise RuntimeError("no answer for %r" % text)
            s.read(0.01)
        took = time.monotonic() - s.start
        os.write(s.fd, quit_keys)
        try:
            s.wait_exit(10)
        except RuntimeError:
            pass
    return took


def main():
    args = arguments(__doc__, 3, size="100M")
    less = shutil.which("less")
    if not less:
        print("less is not installed; nothing to compare against.")
        return 0
    work = tempfile.mkdtemp(prefix="tavix-search-bench-")
    try:
        name = "FILE.PCB"
        path = os.path.join(work, name)
        make_file(path, parse_size(args.size))
        with open(path, "rb") as f:
            while f.read(1 << 24):
                pass
        results = interleaved([
            ("tavix found", lambda: measure([args.tavix, name], work, NEEDLE, FOUND, b"x")),
            ("less found", lambda: measure([less, "-R", name], work, NEEDLE, FOUND, b"q")),
            # Tavix refuses with the terminal's bell; less says so on its prompt line.
            ("tavix missing", lambda: measure([args.tavix, name], work, MISSING, b"\a", b"x")),
            ("less missing", lambda: measure([less, "-R", name], work, MISSING, b"not found", b"\rq")),
        ], args.rounds)
        print("%s (%d bytes), median of %d rounds:" % (args.size, os.path.getsize(path), args.rounds))
        for what in ("found", "missing"):
            t, l = median(results["tavix " + what]), median(results["less " + what])
            print("  a text %s: tavix %.0f ms, less -R %.0f ms, ratio %.2f" % (
                "on the last line" if what == "found" else "standing nowhere", t * 1e3, l * 1e3, t / l))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
