#!/usr/bin/env bash
# The long fuzz runs (make fuzz-long): each target in libFuzzer's fork mode
# for a fixed time, then every input the runs kept replayed on the
# ASan+UBSan build of make fuzz. The searching targets fuzz on builds with
# UBSan alone and a short poll interval, several times faster: their inputs
# are nearly all searches stopped at the first poll. Each target grows its
# corpus in build/fuzz-long/<name>/work-<name>/, kept from run to run.
#
#   fuzz/long.sh [seconds per target]     (default 3600)
# Environment: FUZZ_JOBS (4 workers a target; make fuzz-long passes
# FUZZ_LONG_JOBS), JOBS (build parallelism).
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 1
seconds=${1:-3600}
long=build/fuzz-long
export FUZZ_JOBS=${FUZZ_JOBS:-4}
status=0

# name, nodes between polls, AddressSanitizer: the go target's searches only
# carry the lines under test, the command target's reach depth 5
for target in "command 256 0" "fen 1024 1" "go 16 0"; do
  read -r name poll asan <<<"$target"
  echo "fuzz-long: ${name}_fuzz, $FUZZ_JOBS workers, ${seconds} s"
  FUZZ_TARGETS=$name FUZZ_POLL_NODES=$poll FUZZ_ASAN=$asan FUZZ_BUILD=$long/$name \
    bash fuzz/run.sh "$seconds" || status=1
  log=$long/$name/fuzz-$name.log
  grep -E '^#[0-9]+: cov' "$log" | tail -n 1 | sed "s/^/fuzz-long: $name: /"
done

# every kept input once more, under ASan
echo "fuzz-long: replaying the grown corpora on the ASan build"
FUZZ_REPLAY_DIRS="$top/$long/%/work-%/corpus" bash fuzz/run.sh 0 || status=1
exit $status
