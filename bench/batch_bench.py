#!/usr/bin/env python3
"""Batch conversion of a 100 MB display file against sed, perl and cat, in one run.

Usage: python3 bench/batch_bench.py [path/to/tavix] [megabytes]
"""
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time

TAVIX = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/tavix")
MEGABYTES = int(sys.argv[2]) if len(sys.argv) > 2 else 100

# The same conversion as --ansi: codes to SGR, the blink prefix carried within a line.
PERL_ANSI = r'''
BEGIN { $\ = ""; @c = (0,4,2,6,1,5,3,7); }
s/\r?\n?$//; my $p = ""; my $o = "";
while (/\G(.*?)\@X(?:([0-9A-F])([0-9A-F])|([0-9A-F])$|$)/gcs) {
  $o .= $1; my ($b, $f) = defined $2 ? (hex $2, hex $3) : defined $4 ? (hex $4, 0) : (0, 0);
  $p = $p eq "5;" ? "0;" : ""; my $i = "0";
  if ($f >= 8) { $i = "1"; $f -= 8; $p = "5;" if $b >= 8; }
  $b -= 8 if $b >= 8;
  $o .= "\e[$p$i;3$c[$f];4$c[$b]m";
}
$o .= substr($_, pos($_) // 0); print "$o\r\n";
'''


def make_file(path):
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


def run(name, argv, src, out_dir):
    out_path = os.path.join(out_dir, name + ".out")
    timev = shutil.which("time") or ("/usr/bin/time" if os.path.exists("/usr/bin/time") else None)
    best, rss = None, None
    for _ in range(3):
        with open(src, "rb") as stdin, open(out_path, "wb") as stdout:
            cmd = ([timev, "-f", "%M"] if timev else []) + argv
            start = time.perf_counter()
            p = subprocess.run(cmd, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE)
            elapsed = time.perf_counter() - start
        if p.returncode != 0:
            sys.exit(f"{name} failed: {p.stderr.decode(errors='replace')}")
        if timev:
            rss = int(p.stderr.decode().strip().splitlines()[-1])
        else:
            rss = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        best = elapsed if best is None else min(best, elapsed)
    return best, rss, out_path


def main():
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "big.pcb")
        make_file(src)
        results = {}
        for name, argv in [
            ("tavix --ascii", [TAVIX, "--ascii", src]),
            ("sed", ["sed", "-E", "s/@X[0-9A-F]{2}//g", src]),
            ("cat", ["cat", src]),
            ("tavix --ansi", [TAVIX, "--ansi", src]),
            ("perl", ["perl", "-ne", PERL_ANSI, src]),
        ]:
            results[name] = run(name.replace(" ", "_"), argv, src, tmp)
            t, rss, _ = results[name]
            print(f"{name:15s} {t:8.3f} s   peak RSS {rss / 1024:7.1f} MB")
        same = open(results["tavix --ansi"][2], "rb").read() == open(results["perl"][2], "rb").read()
        print(f"\n--ansi output equals the perl conversion: {same}")
        print(f"sed / tavix --ascii:   {results['sed'][0] / results['tavix --ascii'][0]:6.2f}x  (goal >= 5)")
        print(f"tavix --ascii / cat:   {results['tavix --ascii'][0] / results['cat'][0]:6.2f}x  (goal <= 2)")
        print(f"perl / tavix --ansi:   {results['perl'][0] / results['tavix --ansi'][0]:6.2f}x  (goal >= 5)")
        print(f"peak RSS tavix:        {max(results['tavix --ascii'][1], results['tavix --ansi'][1]) / 1024:6.1f} MB (goal < 16)")


if __name__ == "__main__":
    main()
