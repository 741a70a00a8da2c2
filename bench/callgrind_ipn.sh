#!/usr/bin/env bash
# Instructions per node: callgrind's instruction count for `go depth N` of the
# third bench position in a fresh process (start-up included), divided by the
# node count the engine reports. Usage: bench/callgrind_ipn.sh [ENGINE] [DEPTH] [OPTIONS]
# OPTIONS: NAME=VALUE settings joined by ;, as in "Full UCI=true;MultiPV=3"
# (set before the position: the same measure for the other ways of searching).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
engine=${1:-$root/build/release/velmor}
depth=${2:-7}
options=${3:-}
command -v valgrind >/dev/null || { echo "callgrind_ipn: valgrind is not installed (apt-get install valgrind)" >&2; exit 2; }
[ -x "$engine" ] || { echo "callgrind_ipn: no engine at $engine (make release)" >&2; exit 2; }
fen=$(grep -o '"[^"]*/[^"]*"' "$root/src/engine/bench.cpp" | sed -n 3p | tr -d '"')
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# quit only after bestmove: a line waiting during the search would be read by its poll
{
  printf 'uci\n'
  if [ -n "$options" ]; then
    IFS=';' read -ra settings <<<"$options"
    for s in "${settings[@]}"; do printf 'setoption name %s value %s\n' "${s%%=*}" "${s#*=}"; done
  fi
  printf 'position fen %s\ngo depth %s wtime 100000000 btime 100000000\n' "$fen" "$depth"
  until grep -q '^bestmove' "$tmp/out" 2>/dev/null; do sleep 0.2; done
  printf 'quit\n'
} | valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$engine" >"$tmp/out" 2>"$tmp/err" || true
nodes=$(grep '^info depth' "$tmp/out" | tail -1 | sed 's/.* nodes \([0-9]*\).*/\1/')
refs=$(grep -o 'refs: *[0-9,]*' "$tmp/err" | tr -dc 0-9)
[ -n "$nodes" ] && [ -n "$refs" ] || { echo "callgrind_ipn: no figures (see valgrind output)" >&2; cat "$tmp/err" >&2; exit 1; }
echo "instructions $refs nodes $nodes per-node $((refs / nodes))"
