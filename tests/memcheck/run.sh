#!/usr/bin/env bash
# Runs a scripted session of every command under valgrind's memcheck, on a
# dynamically linked engine (on the static one memcheck sees only false
# alarms from inside the C library). The session ends three ways: quit during
# a search, quit between commands, and the end of input. Any invalid read or
# write, use of an uninitialised value or lost block fails the run; the
# transposition table, still allocated when the program calls exit(), is
# reachable and no leak.
#
#   tests/memcheck/run.sh        (make memcheck)
# Environment: MEMCHECK_BUILD (build/memcheck), JOBS (build parallelism).
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top" || exit 1
build=${MEMCHECK_BUILD:-build/memcheck}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

"$top/tools/need.sh" --for memcheck valgrind:valgrind || exit 1

mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_STATIC=OFF -DVELMOR_TESTS=OFF \
  -DVELMOR_BENCH=OFF >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" --target velmor -j "$jobs" >"$build/build.log" 2>&1 || { cat "$build/build.log" >&2; exit 1; }

session="$top/tests/memcheck/session.txt"
status=0
# name, what follows the session, the exit status the engine must give
run() {
  local name=$1 tail=$2 want=$3 log="$build/memcheck-$1.log"
  # errors exit with 99: the end of input alone already gives status 1
  { cat "$session"; printf '%b' "$tail"; } |
    valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
      --track-origins=yes "$build/velmor" >"$build/memcheck-$name.out" 2>"$log"
  local rc=$?
  local summary
  summary=$(grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|still reachable|All heap blocks' "$log" | sed 's/^==[0-9]*== *//' | tr '\n' ' ')
  if [ "$rc" != "$want" ]; then
    grep -v '^==[0-9]*== *$' "$log" | tail -n 60 >&2
    echo "memcheck: session ending with $name: exit status $rc, not $want (log: $log)" >&2
    status=1
  else
    echo "memcheck: $name: $summary"
  fi
}
run quit-in-search 'go infinite\nquit\n' 0
run quit 'quit\n' 0
run end-of-input '' 1
[ $status -eq 0 ] && echo "memcheck: no errors, no leaks"
exit $status
