#!/usr/bin/env python3
"""Tavix against `less -R` in an 80x25 pty: time to the first full page, and the bytes
each sends to the terminal for one Down, one Page Down and one Up.

Usage: python3 bench/view_vs_less.py build/tavix [--runs N]

Both show the same document: Tavix a display file with @X colour codes in code page
437, less its conversion to SGR sequences and UTF-8, both written here.
"""
import argparse
import fcntl
import os
import pty
import random
import select
import shutil
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

ROWS, COLS = 25, 80
LINES = 2000
MAX_BYTES = 64255
QUIET = 0.15  # output that stops for this long has finished a key
WORDS = ("welcome caller sysop bulletin conference message files upload download "
         "node door menu board news script chat time limit ratio").split()
# Box drawing and shades, which a real display file is full of.
ART = bytes([0xB0, 0xB1, 0xB2, 0xDB, 0xC4, 0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC, 0xFE, 0xE1])


def marker(n):
    return b"#%04d" % n


def make_display_file():
    """About 2,000 CR LF lines with colour codes; each carries a marker to wait for."""
    rnd = random.Random(437)
    out = []
    for n in range(1, LINES + 1):
        line = b"@X%X%X" % (rnd.randrange(8), rnd.randrange(16)) + marker(n) + b" "
        width = 6
        target = rnd.choice((0, 12, 20, 28))
        while width < target:
            if rnd.random() < 0.3:
                line += b"@X%X%X" % (rnd.randrange(8), 8 + rnd.randrange(8))
            if rnd.random() < 0.25:
                chunk = bytes(rnd.choice(ART) for _ in range(rnd.randrange(2, 6)))
            else:
                chunk = rnd.choice(WORDS).encode()
            line += chunk + b" "
            width += len(chunk) + 1
        out.append(line.rstrip() + b"\r\n")
    data = b"".join(out)
    assert len(data) <= MAX_BYTES, len(data)
    return data


PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def sgr(attr):
    fg, bg = attr & 15, (attr >> 4) & 7
    parts = ["0", str((90 if fg & 8 else 30) + PC_TO_ANSI[fg & 7]), str(40 + PC_TO_ANSI[bg])]
    if attr & 0x80:
        parts.append("5")
    return "\x1b[" + ";".join(parts) + "m"


def to_ansi(data):
    """The same lines as SGR and UTF-8, the colour restated at each line start as less
    draws every line on its own."""
    hexd = b"0123456789ABCDEF"
    attr = 0x07
    out = []
    for raw in data.split(b"\r\n")[:-1]:
        text = [sgr(attr)]
        i = 0
        while i < len(raw):
            if raw[i:i + 2] == b"@X" and i + 3 < len(raw) and raw[i + 2] in hexd and raw[i + 3] in hexd:
                attr = int(raw[i + 2:i + 4], 16)
                text.append(sgr(attr))
                i += 4
                continue
            text.append(bytes([raw[i]]).decode("cp437"))
            i += 1
        out.append("".join(text) + "\x1b[0m\n")
    return "".join(out).encode("utf-8")


class Session:
    def __init__(self, argv, cwd):
        env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               "HOME": cwd, "LESSHISTFILE": "-"}
        self.start = time.monotonic()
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

    def wait_for(self, needles, timeout=10.0):
        """Seconds from start until every needle has arrived."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if all(n in self.out for n in needles):
                return time.monotonic() - self.start
            self.read(0.05)
        raise RuntimeError("timed out waiting for %r; got %r" % (needles, bytes(self.out[-300:])))

    def quiet(self):
        last = time.monotonic()
        while time.monotonic() - last < QUIET:
            if self.read(0.01):
                last = time.monotonic()

    def key(self, seq):
        self.quiet()
        # A program that asked for application cursor keys gets arrows as ESC O x.
        if seq[:2] == b"\x1b[" and seq[2:3] in b"ABCD" and self.out.rfind(b"\x1b[?1h") > self.out.rfind(b"\x1b[?1l"):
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


def measure(argv, cwd, page_needles, quit_key, runs):
    times, page_bytes, keys = [], [], {"Down": [], "Page Down": [], "Up": []}
    for _ in range(runs):
        s = Session(argv, cwd)
        try:
            times.append(s.wait_for(page_needles))
            s.quiet()
            page_bytes.append(len(s.out))
            keys["Down"].append(s.key(b"\x1b[B"))
            keys["Page Down"].append(s.key(b"\x1b[6~"))
            keys["Up"].append(s.key(b"\x1b[A"))
        finally:
            s.close(quit_key)
    result = {"first page (ms)": statistics.median(times) * 1000, "first page (bytes)": statistics.median(page_bytes)}
    for k, v in keys.items():
        result["%s (bytes)" % k] = statistics.median(v)
    return result


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("tavix")
    ap.add_argument("--runs", type=int, default=7)
    args = ap.parse_args()
    less = shutil.which("less")
    if not less:
        print("less is not installed; nothing to compare against.")
        return 0
    tavix = os.path.abspath(args.tavix)
    with tempfile.TemporaryDirectory(prefix="tavix-bench-") as d:
        data = make_display_file()
        with open(os.path.join(d, "bench.pcb"), "wb") as f:
            f.write(data)
        ansi = to_ansi(data)
        with open(os.path.join(d, "bench.ans"), "wb") as f:
            f.write(ansi)
        # Tavix shows lines 1-23 and the line count; less lines 1-24 and then its prompt.
        t = measure([tavix, "bench.pcb"], d, [marker(23), b" %d" % LINES], b"x", args.runs)
        l = measure([less, "-R", "bench.ans"], d, [marker(24), b"bench.ans"], b"q", args.runs)
    print("document: %d lines, %d bytes as a display file, %d bytes as ANSI; median of %d runs"
          % (LINES, len(data), len(ansi), args.runs))
    print("%-20s %10s %10s %11s" % ("", "tavix", "less -R", "tavix/less"))
    for k in t:
        ratio = t[k] / l[k] if l[k] else float("inf")
        print("%-20s %10.1f %10.1f %11.2f" % (k, t[k], l[k], ratio))
    return 0


if __name__ == "__main__":
    sys.exit(main())
