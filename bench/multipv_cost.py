#!/usr/bin/env python3
"""Nodes to reach a depth with MultiPV 3 against MultiPV 1, over the bench
positions, each searched in a fresh process with Full UCI on.

    bench/multipv_cost.py [ENGINE] [--depth N] [--lines K]
"""
import argparse
import pathlib
import re
import subprocess

root = pathlib.Path(__file__).resolve().parent.parent
parser = argparse.ArgumentParser()
parser.add_argument("engine", nargs="?", default=str(root / "build/release/velmor"))
parser.add_argument("--depth", type=int, default=9)
parser.add_argument("--lines", type=int, default=3)
args = parser.parse_args()
fens = re.findall(r'"([^"]*/[^"]*/[^"]*)"', (root / "src/engine/bench.cpp").read_text())[:10]


def nodes_to_depth(fen, lines):
    p = subprocess.Popen([args.engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    p.stdin.write(f"uci\nsetoption name Full UCI value true\nsetoption name MultiPV value {lines}\n"
                  f"position fen {fen}\ngo depth {args.depth}\n")
    p.stdin.flush()
    nodes = 0
    for line in p.stdout:
        m = re.match(r"info depth (\d+) .*nodes (\d+)", line)
        if m and int(m.group(1)) == args.depth:
            nodes = int(m.group(2))
        if line.startswith("bestmove"):
            break
    p.stdin.write("quit\n")
    p.stdin.close()
    p.wait()
    return nodes


total = [0, 0]
print(f"{'position':44} {'MultiPV 1':>10} {'MultiPV ' + str(args.lines):>10} ratio")
for fen in fens:
    one, many = nodes_to_depth(fen, 1), nodes_to_depth(fen, args.lines)
    total[0] += one
    total[1] += many
    print(f"{fen[:44]:44} {one:10d} {many:10d} {many / one:5.2f}")
print(f"{'all ten, depth ' + str(args.depth):44} {total[0]:10d} {total[1]:10d} {total[1] / total[0]:5.2f}")
