#!/usr/bin/env bash
# Training run for a profile-guided build: fixed-depth searches of the bench
# positions and a perft, fed to the instrumented engine given as $1.
set -eu
engine=$1
python3 - "$engine" <<'PY'
import subprocess, sys
fens = [l.split('"')[1] for l in open(sys.argv[0] if False else "src/engine/bench.cpp") if l.strip().startswith('"') and "/" in l]
p = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
p.stdin.write("uci\n")
for fen in fens:
    p.stdin.write("position fen %s\ngo depth 8 wtime 100000000 btime 100000000\n" % fen)
    p.stdin.flush()
    for line in p.stdout:
        if line.startswith("bestmove"):
            break
p.stdin.write("position startpos\nperft 4\nisready\n")
p.stdin.flush()
for line in p.stdout:
    if line.startswith("readyok"):
        break
p.stdin.write("quit\n")
p.stdin.flush()
p.wait()
PY
