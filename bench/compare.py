#!/usr/bin/env python3
"""Side-by-side speed figures for Velmor and any peer engines found on PATH.

Prints, never asserts: search nodes per second at fixed depth on the bench
positions and the start position, perft speed, start-up time to the first
answer, peak resident memory, and (with --callgrind) instructions per node.
Peers are optional: a missing one is reported and skipped. Peers run with
Threads=1 and Hash 16 and count nodes their own way.

The machine may be shared, so the timed figures come from interleaved
rounds (every engine once per round, the order rotating) and the median of
the rounds is reported. With --baseline PATH a second Velmor binary (say, a
build of main) is timed in the same rounds, on search and on perft.
"""
import argparse
import os
import statistics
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
# Peer depths at which each searches for seconds, as Velmor does at its
# default depth: short searches would time start-up costs instead of nodes.
PEER_DEPTH = {"glaurung": 12, "toga2": 12, "ethereal-chess": 16, "stockfish": 16}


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


def cpu_seconds(pid):
    """User and system time of a running process so far (Linux /proc), or None."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, ValueError, IndexError):
        return None


def search_speed(path, depth, velmor):
    """Total nodes, wall seconds and CPU seconds of go depth N over
    POSITIONS, fresh process; the CPU time (None where unreadable) counts
    the searches alone, not start-up, and waits for no other process."""
    e = Engine([path])
    e.send("uci")
    e.until("uciok")
    if not velmor:
        e.send("setoption name Threads value 1")
        e.send("setoption name Hash value 16")
    e.send("isready")
    e.until("readyok")
    total_nodes, total_ms = 0, 0
    cpu_start = cpu_seconds(e.p.pid)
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
    cpu_end = cpu_seconds(e.p.pid)
    e.close()
    cpu = cpu_end - cpu_start if cpu_start is not None and cpu_end is not None else None
    return total_nodes, total_ms / 1000.0, cpu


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


def rounds_of(jobs, rounds):
    """Runs each (name, fn) once per round, rotating the order; fn returns a
    figure or raises. Returns name -> list of the figures it gave."""
    figures = {name: [] for name, _ in jobs}
    for r in range(rounds):
        for name, fn in jobs[r % len(jobs):] + jobs[:r % len(jobs)]:
            try:
                figures[name].append(fn())
            except Exception as exc:  # a peer that misbehaves is reported, not fatal
                print("  %-15s round %d failed: %s" % (name, r + 1, exc))
    return figures


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--depth", type=int, default=9, help="Velmor's fixed search depth (default 9)")
    ap.add_argument("--peer-depth", type=int, help="the peers' depth (default: glaurung and toga2 12, the others 16)")
    ap.add_argument("--rounds", type=int, default=5, help="interleaved rounds, median reported (default 5)")
    ap.add_argument("--callgrind", action="store_true", help="also count instructions per node")
    ap.add_argument("--velmor", default=VELMOR)
    ap.add_argument("--baseline", help="a second Velmor binary timed in the same rounds (search and perft)")
    ap.add_argument("--no-peers", action="store_true", help="time Velmor (and the baseline) alone")
    args = ap.parse_args()
    for path in [args.velmor] + ([args.baseline] if args.baseline else []):
        if not os.access(path, os.X_OK):
            sys.exit("no engine at %s: run make release first" % path)

    engines = [("velmor", args.velmor, True)]
    if args.baseline:
        engines.append(("baseline", args.baseline, True))
    for name in [] if args.no_peers else PEERS:
        path = find(name)
        if path:
            engines.append((name, path, False))
        else:
            print("peer %s: not installed, skipped" % name)

    depth = {name: args.depth if is_velmor else args.peer_depth or PEER_DEPTH[name] for name, _, is_velmor in engines}
    print("search, go depth N on %d positions, %d interleaved rounds, median "
          "(each engine counts nodes its own way):" % (len(POSITIONS), args.rounds))
    counts = {}

    cpu_rates = {name: [] for name, _, _ in engines}

    def search_job(name, path, is_velmor):
        def run():
            n, s, cpu = search_speed(path, depth[name], is_velmor)
            counts[name] = n
            if cpu:
                cpu_rates[name].append(n / cpu)
            return n / s if s else 0
        return (name, run)

    rates = rounds_of([search_job(*e) for e in engines], args.rounds)
    median = {name: statistics.median(v) for name, v in rates.items() if v}
    for name in median:
        print("  %-15s depth %2d %12d nodes %10.0f nps  (rounds %s)" % (
            name, depth[name], counts[name], median[name], " ".join("%.0f" % v for v in rates[name])))
    for name in median:
        if name != "velmor" and median[name]:
            # also the median of the rounds' own ratios: engines of one round
            # ran close together in time, so they shared the machine's load
            per_round = [v / o for v, o in zip(rates["velmor"], rates[name]) if o]
            print("  ratio velmor / %-12s %6.2f  (median of the rounds' ratios %.2f)" % (
                name, median["velmor"] / median[name], statistics.median(per_round) if per_round else 0))
    # Nodes per CPU second of the searches: on a shared machine the wall
    # clock also counts the time an engine waited for a core.
    cpu_median = {name: statistics.median(v) for name, v in cpu_rates.items() if v}
    if "velmor" in cpu_median:
        print("  by CPU time (median nodes per CPU second of the searches):")
        for name in cpu_median:
            print("  %-15s %10.0f nps  (rounds %s)" % (
                name, cpu_median[name], " ".join("%.0f" % v for v in cpu_rates[name])))
        for name in cpu_median:
            if name != "velmor" and cpu_median[name]:
                print("  ratio velmor / %-12s %6.2f (CPU time)" % (name, cpu_median["velmor"] / cpu_median[name]))

    print("start-up, spawn to uciok (20 interleaved runs; best and median):")
    starts = rounds_of([(name, lambda p=path: startup_ms(p, 1)) for name, path, _ in engines], 20)
    for name, v in starts.items():
        if v:
            print("  %-15s %8.2f ms best %8.2f ms median" % (name, min(v), statistics.median(v)))

    perft_cases = [(POSITIONS[0], 5), ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 4)]
    velmors = [(name, path) for name, path, is_velmor in engines if is_velmor]
    print("perft (%s; %d interleaved rounds, median):" % (" and ".join(n for n, _ in velmors), args.rounds))
    for fen, depth in perft_cases:
        found = {}

        def perft_job(name, path, fen=fen, depth=depth):
            def run():
                n, nps = perft_speed(path, fen, depth)
                found[name] = n
                return nps
            return (name, run)

        rates = rounds_of([perft_job(n, p) for n, p in velmors], args.rounds)
        med = {name: statistics.median(v) for name, v in rates.items() if v}
        for name in med:
            print("  %-9s depth %d %-66s %10d nodes %12.0f nps" % (name, depth, fen, found[name], med[name]))
        if "baseline" in med and med["baseline"]:
            print("  ratio velmor / baseline %6.2f%s" % (med["velmor"] / med["baseline"],
                  "" if found["velmor"] == found["baseline"] else "  (node counts differ!)"))

    rss = peak_rss_kb(args.velmor)
    print("peak resident memory (velmor, default Hash, after a depth-11 search): %s" % ("%d kB" % rss if rss else "n/a (needs GNU time)"))

    if args.callgrind:
        for name, path in velmors:
            r = callgrind_per_node(path, 7)
            print("instructions per node (%s, callgrind, depth 7): %s" % (name, "%.0f over %d nodes" % r if r else "n/a"))


if __name__ == "__main__":
    main()
