#!/usr/bin/env python3
"""Tavix against `less -R` in an 80x25 pty: the bytes each sends to the terminal for 8 Downs
and 8 Ups, everything the terminal receives after each key (less's prompt included), and the
first page.

Usage: python3 bench/view_vs_less.py build/tavix [--rounds N] [--corpus DIR]

Both show the same documents: Tavix the display files of the corpus (those long enough for
8 lines of scrolling), less the same files drawn by `tavix --cat` (UTF-8 and SGR, the same
glyphs and colours). Without the corpus, a generated display file stands in.
"""
import argparse
import fcntl
import os
import pty
import random
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLS = 25, 80
KEYS = 8
MAX_BYTES = 65535 - 1280  # the largest document the viewer loads
QUIET = 0.12  # output that stops for this long has finished a key
HERE = os.path.dirname(os.path.abspath(__file__))


def generated_file():
    """About 2,000 CR LF lines with colour codes, box drawing and shades."""
    rnd = random.Random(437)
    words = "welcome caller sysop bulletin conference message files upload door menu".split()
    art = bytes([0xB0, 0xB1, 0xB2, 0xDB, 0xC4, 0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC, 0xFE])
    out = []
    for n in range(1, 2001):
        line = b"@X%X%X#%04d " % (rnd.randrange(8), rnd.randrange(16), n)
        while len(line) < rnd.choice((8, 30, 50, 70)):
            if rnd.random() < 0.3:
                line += b"@X%X%X" % (rnd.randrange(8), 8 + rnd.randrange(8))
            line += (bytes(rnd.choice(art) for _ in range(3)) if rnd.random() < 0.25
                     else rnd.choice(words).encode()) + b" "
        out.append(line.rstrip() + b"\r\n")
    return b"".join(out)


class Session:
    def __init__(self, argv, cwd):
        env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               "HOME": cwd, "LESSHISTFILE": "-"}
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
            os.chdir(cwd)
            os.execve(argv[0], argv, env)
        self.out = bytearray()

    def read(self, timeout):
        r, _, _ = select.select([self.fd], [], [], timeout)
        if not r:
            return b""
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return b""
        self.out += data
        return data

    def quiet(self):
        last = time.monotonic()
        while time.monotonic() - last < QUIET:
            if self.read(0.01):
                last = time.monotonic()

    def first_page(self):
        end = time.monotonic() + 10
        while not self.out and time.monotonic() < end:
            self.read(0.05)
        self.quiet()
        return len(self.out)

    def key(self, seq):
        # A program that asked for application cursor keys gets arrows as ESC O x.
        if self.out.rfind(b"\x1b[?1h") > self.out.rfind(b"\x1b[?1l"):
            seq = b"\x1bO" + seq[2:]
        before = len(self.out)
        os.write(self.fd, seq)
        self.quiet()
        return len(self.out) - before

    def close(self, quit_key):
        try:
            os.write(self.fd, quit_key)
            end = time.monotonic() + 2
            while time.monotonic() < end:
                if os.waitpid(self.pid, os.WNOHANG)[0]:
                    break
                self.read(0.02)
            else:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
        finally:
            os.close(self.fd)


def measure(argv, cwd, quit_key):
    s = Session(argv, cwd)
    try:
        page = s.first_page()
        keys = sum(s.key(b"\x1b[B") for _ in range(KEYS)) + sum(s.key(b"\x1b[A") for _ in range(KEYS))
    finally:
        s.close(quit_key)
    return page, keys


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("tavix")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--corpus", default=os.path.join(HERE, "..", "..", "shared", "corpus"))
    args = ap.parse_args()
    less = shutil.which("less")
    if not less:
        print("less is not installed; nothing to compare against.")
        return 0
    tavix = os.path.abspath(args.tavix)
    with tempfile.TemporaryDirectory(prefix="tavix-bench-") as d:
        docs = []
        if os.path.isdir(args.corpus):
            for name in sorted(os.listdir(args.corpus)):
                path = os.path.join(args.corpus, name)
                data = open(path, "rb").read() if os.path.isfile(path) else b""
                # Long enough to scroll 8 lines in both, and small enough for the viewer.
                if data.count(b"\r") >= ROWS + KEYS and len(data) <= MAX_BYTES:
                    docs.append((name, data))
        else:
            print("no corpus at %s; a generated display file stands in" % args.corpus)
        if not docs:
            docs = [("generated.pcb", generated_file())]
        for name, data in docs:
            with open(os.path.join(d, name), "wb") as f:  # writable: the viewer opens for update
                f.write(data)
            with open(os.path.join(d, name + ".ans"), "wb") as f:
                subprocess.run([tavix, "--cat", name], cwd=d, stdout=f, check=True)
        results = {name: {"tavix": [], "less": []} for name, _ in docs}
        for _ in range(args.rounds):  # the two take turns, file by file
            for name, _ in docs:
                results[name]["tavix"].append(measure([tavix, name], d, b"x"))
                results[name]["less"].append(measure([less, "-R", name + ".ans"], d, b"q"))
    print("bytes the terminal receives; medians of %d interleaved rounds" % args.rounds)
    print("%-18s %12s %12s %12s %12s" % ("", "tavix page", "less page", "tavix 8+8", "less 8+8"))
    total_t = total_l = 0
    for name, _ in docs:
        t_page, t_keys = median([r[0] for r in results[name]["tavix"]]), median([r[1] for r in results[name]["tavix"]])
        l_page, l_keys = median([r[0] for r in results[name]["less"]]), median([r[1] for r in results[name]["less"]])
        total_t += t_keys
        total_l += l_keys
        print("%-18s %12d %12d %12d %12d" % (name, t_page, l_page, t_keys, l_keys))
    ratio = total_t / total_l if total_l else float("inf")
    print("8 Downs and 8 Ups, all files: tavix/less = %.2f   (goal <= 0.75)" % ratio)
    return 0


if __name__ == "__main__":
    sys.exit(main())
