#!/usr/bin/env python3
"""Side-by-side speed figures for Velmor and any peer engines found on PATH.

Prints, never asserts: search nodes per second at fixed depth on the bench
positions and the start position, perft speed, start-up time to the first
answer, peak resident memory, and (with --callgrind) instructions per node.
Peers are optional: a missing one is reported and skipped.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VELMOR = os.path.join(ROOT, "build", "release", "velmor")

def bench_positions():
    """The engine's own bench positions (read from its source), then the start position."""
    with open(os.path.join(ROOT, "src", "engine", "bench.cpp")) as f:
        fens = re.findall(r'^\s*"([^"]+/[^"]+)",', f.read(), re.M)
    return fens + ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"]


POSITIONS = bench_positions()
PEERS = ["glaurung", "toga2", "ethereal-chess", "stockfish"]


class Engine:
    def __init__(self, cmd):
        self.p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def until(self, prefix, timeout=600):
        lines, end = [], time.time() + timeout
        while time.time() < end:
            line = self.p.stdout.readline()
            if not line:
                break
            lines.append(line.rstrip("\n"))
            if line.startswith(prefix):
                return lines
        raise RuntimeError("no %r from engine" % prefix)

    def close(self):
        try:
            self.send("quit")
            self.p.wait(timeout=5)
        except Exception:
            self.p.kill()
            self.p.wait()


def find(name):
    for d in ("/usr/games", "/usr/bin", "/usr/local/bin"):
        path = os.path.join(d, name)
        if os.access(path, os.X_OK):
            return path
    return shutil.which(name)


def search_speed(path, depth, velmor):
    """Total nodes and seconds of go depth N over POSITIONS, fresh process."""
    e = Engine([path])
    e.send("uci")
    e.until("uciok")
    if not velmor:
        e.send("setoption name Threads value 1")
    e.send("isready")
    e.until("readyok")
    total_nodes, total_ms = 0, 0
    for fen in POSITIONS:
        e.send("position fen " + fen)
        start = time.time()
        if velmor:  # a clock large enough that time never stops it
            e.send("go depth %d wtime 100000000 btime 100000000" % depth)
        else:
            e.send("go depth %d" % depth)
        lines = e.until("bestmove")
        wall = (time.time() - start) * 1000
        nodes = 0
        for line in lines:
            m = re.search(r"\bnodes (\d+)", line)
            if m and line.startswith("info") and " pv " in line + " ":
                nodes = int(m.group(1))
        total_nodes += nodes
        total_ms += wall
    e.close()
    return total_nodes, total_ms / 1000.0


def startup_ms(path, runs=20):
    best = None
    for _ in range(runs):
        start = time.time()
        e = Engine([path])
        e.send("uci")
        e.until("uciok")
        ms = (time.time() - start) * 1000
        e.close()
        best = ms if best is None else min(best, ms)
    return best


def peak_rss_kb(path):
    gnu_time = shutil.which("time") or ("/usr/bin/time" if os.path.exists("/usr/bin/time") else None)
    if not gnu_time:
        return None
    with tempfile.NamedTemporaryFile("r") as out:
        p = subprocess.Popen([gnu_time, "-f", "%M", "-o", out.name, path], stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, text=True)
        # a search fills the transposition table and the evaluation's caches
        p.stdin.write("uci\nposition startpos\ngo depth 11 wtime 100000000 btime 100000000\n")
        p.stdin.flush()
        time.sleep(8)
        p.stdin.write("quit\n")
        p.stdin.flush()
        p.wait(timeout=60)
        try:
            return int(out.read().strip().splitlines()[-1])
        except (ValueError, IndexError):
            return None


def perft_speed(path, fen, depth):
    e = Engine([path])
    e.send("setboard " + fen)
    e.send("perft %d" % depth)
    lines = e.until("Nodes:")
    e.close()
    m = re.search(r"Nodes: (\d+)\s+time: (\d+)\.(\d+)", lines[-1])
    nodes, sec, ms = int(m.group(1)), int(m.group(2)), int(m.group(3))
    return nodes, nodes / max(sec + ms / 1000.0, 0.001)


def callgrind_per_node(path, depth):
    if not shutil.which("valgrind"):
        return None
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "cg.out")
        p = subprocess.Popen(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, path],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        p.stdin.write("uci\nposition fen %s\ngo depth %d wtime 100000000 btime 100000000\n" % (POSITIONS[2], depth))
        p.stdin.flush()
        nodes = 0
        for line in p.stdout:
            m = re.search(r"\bnodes (\d+)", line)
            if m and line.startswith("info depth"):
                nodes = int(m.group(1))
            if line.startswith("bestmove"):
                break
        p.stdin.write("quit\n")
        p.stdin.flush()
        _, err = p.communicate(timeout=60)
        m = re.search(r"refs:\s+([\d,]+)", err)
        if not m or not nodes:
            return None
        return int(m.group(1).replace(",", "")) / nodes, nodes


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--depth", type=int, default=8, help="fixed search depth (default 8)")
    ap.add_argument("--callgrind", action="store_true", help="also count instructions per node")
    ap.add_argument("--velmor", default=VELMOR)
    args = ap.parse_args()
    if not os.access(args.velmor, os.X_OK):
        sys.exit("no engine at %s: run make release first" % args.velmor)

    engines = [("velmor", args.velmor, True)]
    for name in PEERS:
        path = find(name)
        if path:
            engines.append((name, path, False))
        else:
            print("peer %s: not installed, skipped" % name)

    print("search, go depth %d on %d positions (each engine counts nodes its own way):" % (args.depth, len(POSITIONS)))
    rates = {}
    for name, path, is_velmor in engines:
        try:
            n, s = search_speed(path, args.depth, is_velmor)
            rates[name] = n / s if s else 0
            print("  %-15s %12d nodes %8.2f s %10.0f nps" % (name, n, s, rates[name]))
        except Exception as exc:  # a peer that misbehaves is reported, not fatal
            print("  %-15s failed: %s" % (name, exc))
    for name in rates:
        if name != "velmor" and rates[name]:
            print("  ratio velmor / %-12s %6.2f" % (name, rates["velmor"] / rates[name]))

    print("start-up, spawn to uciok (best of 20):")
    for name, path, _ in engines:
        print("  %-15s %8.2f ms" % (name, startup_ms(path)))

    print("perft (velmor):")
    for fen, depth in [(POSITIONS[0], 5), ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 4)]:
        n, nps = perft_speed(args.velmor, fen, depth)
        print("  depth %d %-66s %10d nodes %12.0f nps" % (depth, fen, n, nps))

    rss = peak_rss_kb(args.velmor)
    print("peak resident memory (velmor, default Hash, after a depth-11 search): %s" % ("%d kB" % rss if rss else "n/a (needs GNU time)"))

    if args.callgrind:
        r = callgrind_per_node(args.velmor, 7)
        print("instructions per node (callgrind, depth 7): %s" % ("%.0f over %d nodes" % r if r else "n/a"))


if __name__ == "__main__":
    main()
