#!/usr/bin/env bash
# Checks a release build against bench/fingerprints.txt: the evaluation and
# generation hashes of velmor_bench --hash with its counts of fast tests that
# disagree with the plain ones (all 0), and the search signature (node
# total and output digest) at depths 7 and 9. A speed change must pass it;
# `bench/same_behaviour.sh --print` prints the figures for a new file.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMOR_BUILD:-$root/build/release}
[ -x "$build/velmor_bench" ] && [ -x "$build/velmor" ] || { echo "same_behaviour: build $build first (make release)" >&2; exit 2; }
figures() {
  "$build/velmor_bench" --hash | grep -e hash -e mismatches
  for d in 7 9; do python3 "$root/bench/search_signature.py" "$build/velmor" --depth "$d" | tail -1; done
}
if [ "${1:-}" = --print ]; then figures; exit 0; fi
if diff <(figures) "$root/bench/fingerprints.txt"; then echo "same behaviour"; else echo "BEHAVIOUR CHANGED" >&2; exit 1; fi
