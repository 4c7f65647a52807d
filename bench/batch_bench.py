#!/usr/bin/env python3
"""Batch modes on 100 MB display files against sed, perl, cat and iconv, in one run:
--ascii and --ansi against sed and perl doing the same conversion and cat copying the file,
--cat (with its colours, and --color=never) and --ascii --utf8 against iconv turning the code
page into UTF-8, and --ansi with its macros shown (--macros=expand, each line held and its
macros replaced first) against --ansi as it keeps them.

Two inputs: a synthetic worst case (a code every ~18 bytes) and the real display files of
the corpus repeated to the same size. sed and perl run with LC_ALL=C, as a user who wants
speed would; every command gets the same number of rounds, taken in turn.

Usage: python3 bench/batch_bench.py [path/to/tavix] [megabytes] [corpus dir] [rounds]
"""
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TAVIX = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/tavix")
MEGABYTES = int(sys.argv[2]) if len(sys.argv) > 2 else 100
CORPUS = sys.argv[3] if len(sys.argv) > 3 else os.path.join(HERE, "..", "..", "shared", "corpus")
ROUNDS = int(sys.argv[4]) if len(sys.argv) > 4 else 3

# The same conversion as --ansi: lines cut at CR with the byte after each CR dropped, the
# line after the last CR kept unless the file ends with CR or CR LF; each code to the SGR
# sequence that leaves the terminal in exactly its colours, which depends on whether the
# last code before it (in this line or an earlier one) had a background of 8 to F.
PERL_ANSI = r'''
BEGIN { $/ = "\r"; $\ = ""; @c = (0,4,2,6,1,5,3,7); $n = 0; $k = 0; }
my $t = chomp;
if ($n++) { next if !$t && $_ eq "\n"; substr($_, 0, 1) = ""; }
my $o = "";
while (/\G(.*?)\@X(?:([0-9A-F])([0-9A-F])|([0-9A-F])\z|\z)?/gcs) {
  $o .= $1;
  if (!defined $2 && !defined $4 && pos($_) < length($_)) { $o .= "\@X"; next; }
  my ($b, $f) = defined $2 ? (hex $2, hex $3) : defined $4 ? (hex $4, 0) : (0, 0);
  my $h = $b >= 8 ? ($f >= 8 ? "5;1" : "0;5") : $k ? ($f >= 8 ? "0;1" : "0;0") : ($f >= 8 ? "1" : "0");
  $k = $b >= 8;
  $o .= "\e[$h;3$c[$f & 7];4$c[$b & 7]m";
}
$o .= substr($_, pos($_) // 0); print "$o\r\n";
'''

COMMANDS = ["tavix --ascii", "sed", "cat", "tavix --ansi", "perl", "tavix --cat", "iconv", "tavix --cat never",
            "tavix --ascii --utf8", "tavix --expand"]
C_LOCALE = {"sed", "perl"}


def argv_for(name, src):
    return {
        "tavix --ascii": [TAVIX, "--ascii", src],
        "sed": ["sed", "-E", "s/@X[0-9A-F]{2}//g", src],
        "cat": ["cat", src],
        "tavix --ansi": [TAVIX, "--ansi", src],
        "perl": ["perl", "-ne", PERL_ANSI, src],
        "tavix --cat": [TAVIX, "--cat", src],
        "iconv": ["iconv", "-f", "CP437", "-t", "UTF-8", src],
        "tavix --cat never": [TAVIX, "--cat", "--color=never", src],
        "tavix --ascii --utf8": [TAVIX, "--ascii", "--utf8", src],
        "tavix --expand": [TAVIX, "--ansi", "--macros=expand", src],
    }[name]


def make_synthetic(path):
    random.seed(1)
    words = ["Hello", "@X1F", "world", "@X0E", "PCBoard", "@X8F", "blink", "@X07", "text",
             "@USER@", "line", "\xb0\xb1\xb2", "menu", "  ", "@X4E", "choice"]
    target = MEGABYTES * 1_000_000
    with open(path, "w", encoding="latin-1", newline="") as f:
        size = 0
        while size < target:
            chunk = "".join(" ".join(random.choice(words) for _ in range(random.randint(3, 14))) + "\r\n"
                            for _ in range(1000))
            f.write(chunk)
            size += len(chunk)


def make_corpus(path):
    pieces = []
    for name in sorted(os.listdir(CORPUS)):
        full = os.path.join(CORPUS, name)
        if name == "README.md" or not os.path.isfile(full):
            continue
        with open(full, "rb") as f:
            # A mark inside the joined file would be text, so each file's marks go.
            pieces.append(f.read().rstrip(b"\x1a"))
    unit = b"".join(pieces)
    if not unit:
        sys.exit(f"no display files in {CORPUS}")
    target = MEGABYTES * 1_000_000
    with open(path, "wb") as f:
        f.write(unit * (target // len(unit) + 1))


def run_once(argv, src, out_path, env=None):
    """Wall time and peak memory (kB) of one run."""
    timev = shutil.which("time") or ("/usr/bin/time" if os.path.exists("/usr/bin/time") else None)
    with open(src, "rb") as stdin, open(out_path, "wb") as stdout:
        cmd = ([timev, "-f", "%M"] if timev else []) + argv
        start = time.perf_counter()
        p = subprocess.run(cmd, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                           env=dict(os.environ, **(env or {})))
        elapsed = time.perf_counter() - start
    if p.returncode != 0:
        sys.exit(f"{argv[0]} failed: {p.stderr.decode(errors='replace')}")
    if timev:
        rss = int(p.stderr.decode().strip().splitlines()[-1])
    else:
        rss = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    return elapsed, rss


def same_file(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


def bench(src, tmp, tag):
    results, outs = {}, {}
    for name in COMMANDS:
        outs[name] = os.path.join(tmp, f"{tag}-{name.replace(' ', '_')}.out")
    # The commands take turns, round after round, so that a busy moment of a shared machine
    # falls on all of them alike; the best round of each counts.
    for _ in range(ROUNDS):
        for name in COMMANDS:
            env = {"LC_ALL": "C"} if name in C_LOCALE else None
            elapsed, rss = run_once(argv_for(name, src), src, outs[name], env)
            best, peak = results.get(name, (elapsed, rss))
            results[name] = (min(best, elapsed), max(peak, rss))
    same = same_file(outs["tavix --ansi"], outs["perl"])
    for path in outs.values():
        os.remove(path)
    return results, same


def main():
    inputs = [("synthetic", make_synthetic), ("corpus", make_corpus)]
    table = {}
    with tempfile.TemporaryDirectory() as tmp:
        for tag, make in inputs:
            src = os.path.join(tmp, tag + ".pcb")
            make(src)
            table[tag] = bench(src, tmp, tag)
            os.remove(src)
    tags = [tag for tag, _ in inputs]
    print(f"{MEGABYTES} MB inputs, best of {ROUNDS} rounds" + "".join(f"   {tag:>22s}" for tag in tags))
    for name in COMMANDS:
        cells = "".join(f"   {table[t][0][name][0]:7.3f} s {table[t][0][name][1] / 1024:6.1f} MB" for t in tags)
        print(f"{name:21s}{cells}")
    print()

    def row(label, f, goal):
        print(f"{label:30s}" + "".join(f"{f(table[t][0]):10.2f}x" for t in tags) + f"   (goal {goal})")

    print(f"{'':30s}" + "".join(f"{t:>11s}" for t in tags))
    row("sed / tavix --ascii", lambda r: r["sed"][0] / r["tavix --ascii"][0], ">= 5")
    row("tavix --ascii / cat", lambda r: r["tavix --ascii"][0] / r["cat"][0], "<= 2")
    row("perl / tavix --ansi", lambda r: r["perl"][0] / r["tavix --ansi"][0], ">= 5")
    row("tavix --cat / iconv", lambda r: r["tavix --cat"][0] / r["iconv"][0], "<= 1.2 on the corpus")
    row("--cat --color=never / iconv", lambda r: r["tavix --cat never"][0] / r["iconv"][0], "<= 1.2 on the corpus")
    row("--ascii --utf8 / iconv", lambda r: r["tavix --ascii --utf8"][0] / r["iconv"][0], "<= 1.2")
    row("--macros=expand / --ansi", lambda r: r["tavix --expand"][0] / r["tavix --ansi"][0], "<= 2.5")
    print(f"{'peak RSS tavix (MB)':30s}" + "".join(
        f"{max(table[t][0][n][1] for n in COMMANDS if n.startswith('tavix')) / 1024:11.1f}" for t in tags)
        + "   (goal < 16)")
    print(f"{'--ansi equals perl':30s}" + "".join(f"{str(table[t][1]):>11s}" for t in tags))
    if not all(table[t][1] for t in tags):
        sys.exit(1)


if __name__ == "__main__":
    main()
