#!/usr/bin/env bash
# make test: builds and runs every test on a release build, an ASan+UBSan
# build and a Debug build, then the Windows build under wine when wine and the
# mingw-w64 compiler are both installed. Prints one line per step and a
# summary; the build and test output goes to build/test.log.
# Exit status 0 only when every stage built and passed.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 1
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
make=${MAKE:-make}
log=build/test.log
mkdir -p build
: >"$log"

summary=()        # one line per stage
failures=()       # "stage: test name"
skip_reasons=()   # the message of every skipped test
total_passed=0
total_failed=0
total_skipped=0
status=0

# run COMMAND...: output to the log only
run() {
  printf '\n=== %s\n' "$*" >>"$log"
  "$@" >>"$log" 2>&1 </dev/null
}

# ticking COMMAND...: run, with a dot every 15 s to show it is alive
ticking() {
  local ticker rc
  (while sleep 15; do printf .; done) &
  ticker=$!
  "$@"
  rc=$?
  kill "$ticker" 2>/dev/null
  wait "$ticker" 2>/dev/null
  return $rc
}

# step LABEL COMMAND...: one progress line with the time it took
step() {
  local label=$1 t0=$SECONDS
  shift
  printf '  %-24s' "$label"
  if ticking run "$@"; then
    printf 'ok (%d s)\n' $((SECONDS - t0))
  else
    printf 'FAILED (%d s)\n' $((SECONDS - t0))
    return 1
  fi
}

# run_ctest BUILD_DIR OUTPUT (with the sanitizer settings, which only the
# sanitizer build reads)
run_ctest() {
  (cd "$1" && set -a && . "$top/tools/sanitize.env" && set +a &&
    ctest --output-on-failure -j "$jobs") >"$2" 2>&1 </dev/null
}

# tests STAGE BUILD_DIR: ctest in the build tree, counted for the summary
tests() {
  local stage=$1 dir=$2 out t0=$SECONDS rc
  out=$(mktemp)
  printf '  %-24s' "$stage tests"
  printf '\n=== ctest in %s\n' "$dir" >>"$log"
  ticking run_ctest "$dir" "$out"
  rc=$?
  cat "$out" >>"$log"
  local total failed skipped passed
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$out" | tail -1)
  failed=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$out" | tail -1)
  skipped=$(grep -c '(Skipped)$' "$out")
  if [ -z "$total" ]; then
    printf 'FAILED (%d s): ctest gave no result\n' $((SECONDS - t0))
    summary+=("$(printf '%-9s no test result (see the log)' "$stage")")
    failures+=("$stage: ctest did not run")
    rm -f "$out"
    status=1
    return
  fi
  passed=$((total - failed - skipped))
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + skipped))
  while IFS= read -r name; do failures+=("$stage: $name"); done \
    < <(sed -n '/tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' "$out")
  # gtest prints "file:line: Skipped" and then the reason
  while IFS= read -r reason; do skip_reasons+=("$reason"); done \
    < <(grep -A1 ': Skipped$' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null | grep -v -e ': Skipped$' -e '^--$')
  if [ "$rc" -eq 0 ] && [ "$failed" -eq 0 ]; then
    printf 'ok (%d s)\n' $((SECONDS - t0))
  else
    printf 'FAILED (%d s)\n' $((SECONDS - t0))
    status=1
  fi
  summary+=("$(printf '%-9s %d tests: %d passed, %d failed, %d skipped' "$stage" "$total" "$passed" "$failed" "$skipped")")
  rm -f "$out"
}

# stage NAME MAKE_TARGET BUILD_DIR
stage() {
  if step "$1 build" "$make" --no-print-directory JOBS="$jobs" "$2"; then
    tests "$1" "$3"
  else
    summary+=("$(printf '%-9s build failed' "$1")")
    failures+=("$1: build")
    status=1
  fi
}

echo "make test: release, sanitizer (ASan+UBSan), Debug and Windows stages; log: $log"
step "dependencies" "$make" --no-print-directory deps || { echo "make test: missing tools, see $log" >&2; tail -3 "$log" >&2; exit 1; }
stage release release build/release
stage sanitize sanitize build/sanitize
stage debug debug build/debug

# Windows: only when the cross compiler and wine are already here (make
# test-windows installs them, and they are large).
windows_target() { "$make" -qp 2>/dev/null | grep -q '^test-windows:'; }
have_wine64() { [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1; }
if ! command -v wine >/dev/null 2>&1 || ! have_wine64 || ! command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1; then
  why="wine, wine64 and x86_64-w64-mingw32-g++ are not all installed (make test-windows installs them)"
  printf '  %-24sskipped: %s\n' "windows" "$why"
  summary+=("$(printf '%-9s skipped: %s' windows "$why")")
elif ! windows_target; then
  why="this tree has no test-windows target"
  printf '  %-24sskipped: %s\n' "windows" "$why"
  summary+=("$(printf '%-9s skipped: %s' windows "$why")")
elif step "windows (wine)" "$make" --no-print-directory JOBS="$jobs" test-windows; then
  summary+=("$(printf '%-9s make test-windows passed' windows)")
else
  summary+=("$(printf '%-9s make test-windows FAILED' windows)")
  failures+=("windows: make test-windows")
  status=1
fi

warnings=$(grep -c 'warning:' "$log")

echo
echo "Summary (details in $log):"
for line in "${summary[@]}"; do echo "  $line"; done
if [ ${#skip_reasons[@]} -gt 0 ]; then
  echo "  skipped tests, by reason:"
  printf '%s\n' "${skip_reasons[@]}" | sort | uniq -c | sed 's/^ */    /'
fi
if [ "$warnings" -gt 0 ]; then
  echo "  compiler warnings: $warnings (grep 'warning:' $log)"
else
  echo "  compiler warnings: none"
fi
if [ ${#failures[@]} -gt 0 ]; then
  echo "  failed:"
  printf '    %s\n' "${failures[@]}"
  echo "  see $log for the output of the failing steps and tests"
fi
echo "$total_passed passed, $total_failed failed, $total_skipped skipped"
[ "$status" -eq 0 ] && [ "$total_failed" -eq 0 ]
