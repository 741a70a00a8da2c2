#!/usr/bin/env python3
"""The search's fingerprint: fixed-depth searches in one fresh process.

Runs `go depth N` over the bench positions and then the start position, in
that order in one process, as the signature test does (the table and the
killers carry over). Prints each position's node count, the total (at
depth 7 it is the figure of tests/data/signature.txt) and a digest of every
line the searches printed with the times (and the timed progress
reports) left out; a change meant to keep
the search identical keeps all three.
"""
import argparse
import hashlib
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import POSITIONS  # noqa: E402  (bench positions, then the start position)


def signature(path, depth):
    p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    digest = hashlib.sha256()

    def until(prefix):
        lines = []
        for line in p.stdout:
            lines.append(line)
            if line.startswith(prefix):
                return lines
        sys.exit("engine ended before %r" % prefix)

    p.stdin.write("uci\n")
    p.stdin.flush()
    until("uciok")
    counts = []
    for fen in POSITIONS:
        p.stdin.write("position fen %s\ngo depth %d wtime 100000000 btime 100000000\n" % (fen, depth))
        p.stdin.flush()
        nodes = 0
        for line in until("bestmove"):
            if line.startswith("info nodes"):  # the clock's progress reports
                continue
            digest.update(re.sub(r" time \d+", "", line).encode())
            m = re.match(r"info depth \d+ .* nodes (\d+)", line)
            if m:
                nodes = int(m.group(1))
        counts.append(nodes)
    p.stdin.write("quit\n")
    p.stdin.flush()
    p.wait(timeout=30)
    return counts, digest.hexdigest()[:16]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("engine", nargs="?", default=os.path.join(ROOT, "build", "release", "velmor"))
    ap.add_argument("--depth", type=int, default=7)
    args = ap.parse_args()
    counts, digest = signature(args.engine, args.depth)
    for fen, n in zip(POSITIONS, counts):
        print("%10d  %s" % (n, fen))
    print("total %d  output digest %s  (depth %d)" % (sum(counts), digest, args.depth))


if __name__ == "__main__":
    main()
