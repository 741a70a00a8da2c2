#!/usr/bin/env bash
# The Windows engine under wine: the end-to-end suites (their transcripts and
# the determinism signature included) run against build/windows/velmor.exe,
# then perft of the standard suite through it and its uci answer beside the
# Linux build's. `make test-windows` builds the exe and the release build's
# test programs first; they start the exe through tools/windows/wine-velmor.sh.
#
# Environment: WINDOWS_TESTS (the test programs that drive an engine
# process), WINDOWS_PERFT_DEPTH.
set -u
cd "$(dirname "$0")/../.." || exit 1
root=$PWD
exe=$root/build/windows/velmor.exe
release=$root/build/release
logs=$root/build/windows/test-logs
tests=${WINDOWS_TESTS:-smoke_test protocol_test diagnostics_test robustness_test search_protocol_test stress_test full_uci_test}
engine=$root/tools/windows/wine-velmor.sh

[ -x "$exe" ] || { echo "test-windows: $exe is missing; run make windows" >&2; exit 1; }
for t in velmor $tests; do
  [ -x "$release/$t" ] || { echo "test-windows: $release/$t is missing; run make release" >&2; exit 1; }
done

"$engine" --prepare || exit 1
# the tests see VELMOR_ENGINE end in .exe, for the cases that differ on Windows
export VELMOR_ENGINE=$exe VELMOR_ENGINE_WRAPPER=$engine

status=0
fail() {
  echo "test-windows: FAILED: $*" >&2
  status=1
}

# the same uci answer as the Linux build, byte for byte
if ! cmp -s <(printf 'uci\nquit\n' | "$engine") <(printf 'uci\nquit\n' | "$release/velmor"); then
  fail "velmor.exe answers uci differently from the Linux build"
fi

# The suites run side by side, each with its own log.
mkdir -p "$logs"
pids=()
for t in $tests; do
  "$release/$t" --gtest_brief=1 >"$logs/$t.log" 2>&1 &
  pids+=($!)
done
i=0
for t in $tests; do
  if wait "${pids[$i]}"; then
    skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?\.$/, \1 skipped/p' "$logs/$t.log")
    echo "test-windows: $t passed ($(grep -o '[0-9]* tests\? from .* ran\. ([0-9]* ms total)' "$logs/$t.log")$skipped)"
  else
    fail "$t, log in $logs/$t.log:"
    grep -E 'Failure|FAILED|Expected|Which is|^  ' "$logs/$t.log" | head -40 >&2
  fi
  i=$((i + 1))
done

tools/windows/perft.sh "${WINDOWS_PERFT_DEPTH:-3}" tests/data "$engine" || fail "perft through velmor.exe"

[ $status -eq 0 ] && echo "test-windows: all passed"
exit $status
