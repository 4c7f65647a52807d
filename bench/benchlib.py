"""What the benchmarks share: a program in an 80x25 pseudo-terminal, its CPU time and
wake-ups from /proc, and rounds that give every contender the same turns."""
import argparse
import fcntl
import os
import pty
import select
import signal
import struct
import termios
import time

ROWS, COLS = 25, 80
HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = os.path.join(HERE, "..", "samples")
CORPUS = os.path.join(HERE, "..", "..", "shared", "corpus")


class Session:
    """A program on a terminal of its own, as a user's terminal emulator would run it."""

    def __init__(self, argv, cwd, env=None):
        base = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                "HOME": cwd, "LESSHISTFILE": "-"}
        base.update(env or {})
        self.start = time.monotonic()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
            os.chdir(cwd)
            os.execve(argv[0], argv, base)
        self.out = bytearray()
        self.exited = False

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

    def wait_for(self, needle, timeout=60.0):
        """Seconds from the start until `needle` has arrived."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if needle in self.out:
                return time.monotonic() - self.start
            self.read(0.02)
        raise RuntimeError("timed out waiting for %r; got %r" % (needle, bytes(self.out[-300:])))

    def quiet(self, seconds):
        """Reads until nothing has come for `seconds`; returns when the last bytes came."""
        last = time.monotonic()
        while time.monotonic() - last < seconds:
            if self.read(0.01):
                last = time.monotonic()
        return last

    def key(self, seq, quiet):
        """Bytes the terminal receives for a key, until the output has stopped."""
        # A program that asked for application cursor keys gets arrows as ESC O x.
        if seq[:2] == b"\x1b[" and self.out.rfind(b"\x1b[?1h") > self.out.rfind(b"\x1b[?1l"):
            seq = b"\x1bO" + seq[2:]
        before = len(self.out)
        os.write(self.fd, seq)
        self.quiet(quiet)
        return len(self.out) - before

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.read(min(0.05, max(0.0, end - time.monotonic())))

    def wait_exit(self, timeout=10.0):
        """Seconds from now until the program has ended, reading what it sends meanwhile."""
        start = time.monotonic()
        while time.monotonic() - start < timeout:
            if os.waitpid(self.pid, os.WNOHANG)[0]:
                self.exited = True
                return time.monotonic() - start
            self.read(0.005)
        raise RuntimeError("the program did not end")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if not self.exited:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except OSError:
                pass
        os.close(self.fd)


def arguments(doc, rounds, **more):
    """The command line of a benchmark: the Tavix binary, --rounds, and `more` options
    (name to default); the binary comes back as an absolute path."""
    ap = argparse.ArgumentParser(description=doc.splitlines()[0])
    ap.add_argument("tavix")
    ap.add_argument("--rounds", type=int, default=rounds)
    for name, default in more.items():
        ap.add_argument("--" + name, type=type(default), default=default)
    args = ap.parse_args()
    args.tavix = os.path.abspath(args.tavix)
    return args


def cpu_and_wakeups(pid):
    """CPU seconds used so far (from schedstat, in nanoseconds) and the times the process has
    gone to sleep or been switched out."""
    with open("/proc/%d/schedstat" % pid) as f:
        cpu = int(f.read().split()[0]) / 1e9
    switches = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                switches += int(line.split()[1])
    return cpu, switches


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def interleaved(contenders, rounds):
    """Runs every contender once per round, in turn, so that a busy moment of a shared
    machine falls on all of them alike; returns each one's results, round by round."""
    results = {name: [] for name, _ in contenders}
    for _ in range(rounds):
        for name, run in contenders:
            results[name].append(run())
    return results
