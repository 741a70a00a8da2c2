#!/usr/bin/env bash
# Builds the libFuzzer targets and runs them: first every saved regression
# input and seed is replayed, then each target fuzzes for a fixed time over
# its seeds, its regression inputs and the corpus it grew in earlier runs.
# Any crash, sanitizer report, failed self-check or slow input fails the run.
#
#   fuzz/run.sh [seconds per target]      (default 40; 0 replays only)
#
# Environment: FUZZ_TARGETS (command fen go), FUZZ_BUILD (build/fuzz; the
# command and go targets build in
# $FUZZ_BUILD-command), FUZZ_JOBS (1; more runs libFuzzer's
# fork mode), FUZZ_TIMEOUT (10 s: a slower input counts as a hang),
# FUZZ_MAX_LEN (4096), FUZZ_POLL_NODES (1024: nodes between two polls of a
# search, 8192 in the engine; the searches of an input mostly end at their
# first poll, so this sets their cost), FUZZ_ASAN (1; 0 builds with UBSan
# alone, several times faster on the searching targets, for long runs whose
# corpus is then replayed on an ASan build), FUZZ_REPLAY_DIRS (more
# directories to replay, % standing for the target's name), JOBS (build
# parallelism).
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 1

seconds=${1:-40}
build=${FUZZ_BUILD:-build/fuzz}
case "$build" in /*) ;; *) build="$top/$build" ;; esac
fuzz_jobs=${FUZZ_JOBS:-1}
timeout=${FUZZ_TIMEOUT:-10}
max_len=${FUZZ_MAX_LEN:-4096}
poll_nodes=${FUZZ_POLL_NODES:-1024}
asan=${FUZZ_ASAN:-1}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# fuzz/<name>_fuzz.cpp, fuzz/corpus/<name>/, fuzz/regressions/<name>/
read -r -a targets <<<"${FUZZ_TARGETS:-command fen go}"

# step 1: a clang that links -fsanitize=fuzzer,address,undefined
probe_toolchain() {
  command -v clang++ >/dev/null 2>&1 && command -v clang >/dev/null 2>&1 || return 1
  local dir
  dir=$(mktemp -d) || return 1
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' > "$dir/probe.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$dir/probe.cpp" -o "$dir/probe" >"$dir/log" 2>&1
  local rc=$?
  rm -rf "$dir"
  return $rc
}

"$top/tools/need.sh" --for fuzz clang++:clang cmake:cmake || exit 1
if ! probe_toolchain; then
  # the runtime is libclang-rt-N-dev from clang 14 on, libclang-common-N-dev before
  major=$(clang++ -dumpversion | cut -d. -f1)
  runtime=libclang-rt-$major-dev
  [ "$major" -ge 14 ] || runtime=libclang-common-$major-dev
  "$top/tools/need.sh" --for fuzz "/usr/lib/llvm-$major/lib/clang/*/lib/*/libclang_rt.fuzzer*.a:$runtime" || exit 1
  probe_toolchain || { echo "fuzz: clang++ cannot link -fsanitize=fuzzer,address,undefined here" >&2; exit 1; }
fi

mkdir -p "$build"

# step 2: build. The core library is instrumented too (fuzzer-no-link), or the
# fuzzer would see no coverage from the engine; std::array indexes are checked.
# The command target gets a core of its own without comparison tracing: its
# searches spend two thirds of their time in the tracing callbacks of the
# evaluation otherwise; the go target, which searches too, shares that core.
# The FEN target keeps it, since it is what steers the
# fuzzer to such details as an en passant square a pawn can really capture on.
declare -A build_of=([fen]="$build" [command]="$build-command" [go]="$build-command")
declare -A flags_of=([fen]="" [command]="-fno-sanitize-coverage=trace-cmp" [go]="-fno-sanitize-coverage=trace-cmp")
if [ "$asan" = 0 ]; then
  sanitize=(-DVELMOR_SANITIZE=OFF "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=undefined")
  ub_flags="-fsanitize=undefined -fno-sanitize-recover=undefined"
else
  sanitize=(-DVELMOR_SANITIZE=ON)
  ub_flags=""
fi
for name in "${targets[@]}"; do
  dir=${build_of[$name]}
  mkdir -p "$dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DVELMOR_FUZZ=ON -DVELMOR_FUZZ_POLL_NODES="$poll_nodes" "${sanitize[@]}" -DVELMOR_TESTS=OFF -DVELMOR_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link $ub_flags ${flags_of[$name]} -D_GLIBCXX_ASSERTIONS" >"$dir/configure.log" 2>&1 || {
    cat "$dir/configure.log" >&2
    echo "fuzz: cmake configure of $dir failed" >&2
    exit 1
  }
  cmake --build "$dir" --target "${name}_fuzz" -j "$jobs" >"$dir/build.log" 2>&1 || {
    cat "$dir/build.log" >&2
    echo "fuzz: building ${name}_fuzz failed" >&2
    exit 1
  }
done

# the sanitizer settings of every run, and an abort on the first report, so
# that libFuzzer keeps the input
set -a
. "$top/tools/sanitize.env"
set +a
export ASAN_OPTIONS=$ASAN_OPTIONS:abort_on_error=1 UBSAN_OPTIONS=$UBSAN_OPTIONS:halt_on_error=1

status=0
failed=()

# step 3: replay the regression inputs and the seeds, each once
for name in "${targets[@]}"; do
  bin="${build_of[$name]}/${name}_fuzz"
  inputs=()
  dirs=("$top/fuzz/regressions/$name" "$top/fuzz/corpus/$name")
  for extra_dir in ${FUZZ_REPLAY_DIRS-}; do dirs+=("${extra_dir//%/$name}"); done
  for dir in "${dirs[@]}"; do
    [ -d "$dir" ] || continue
    while IFS= read -r -d '' f; do inputs+=("$f"); done < <(find "$dir" -type f ! -name '.*' ! -name '*.md' -print0 | sort -z)
  done
  [ ${#inputs[@]} -gt 0 ] || continue
  log="$build/replay-$name.log"
  echo "fuzz: replaying ${#inputs[@]} saved inputs of ${name}_fuzz"
  if ! "$bin" -timeout="$timeout" -rss_limit_mb=2048 "${inputs[@]}" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz: ${name}_fuzz fails on a saved input (full log: $log)" >&2
    status=1
    failed+=("$name")
  fi
done

# step 4: fuzz each target for the time given (none: replay only)
[ "$seconds" -gt 0 ] || targets=()
for name in "${targets[@]}"; do
  case " ${failed[*]-} " in *" $name "*) echo "fuzz: not fuzzing ${name}_fuzz: a saved input already fails"; continue ;; esac
  bin="${build_of[$name]}/${name}_fuzz"
  work="$build/work-$name"
  mkdir -p "$work/corpus" "$work/artifacts"
  dirs=("$work/corpus" "$top/fuzz/corpus/$name")
  [ -d "fuzz/regressions/$name" ] && dirs+=("$top/fuzz/regressions/$name")
  extra=()
  [ -f "$top/fuzz/$name.dict" ] && extra+=(-dict="$top/fuzz/$name.dict")
  # fork mode keeps its jobs' files under TMPDIR: ours, where no cleaner of /tmp reaches
  [ "$fuzz_jobs" -gt 1 ] 2>/dev/null && extra+=(-fork="$fuzz_jobs") && mkdir -p "$work/tmp"
  log="$build/fuzz-$name.log"
  echo "fuzz: running ${name}_fuzz for ${seconds} s"
  # libFuzzer writes its per-job logs into the working directory
  if ! (cd "$work" && TMPDIR="$work/tmp" "$bin" -max_len="$max_len" -timeout="$timeout" -rss_limit_mb=2048 \
      -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/artifacts/" "${extra[@]}" \
      "${dirs[@]}") >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz: ${name}_fuzz found a fault; the input is in $work/artifacts/ (full log: $log)" >&2
    status=1
  else
    grep -E '^(stat::number_of_executed_units|#[0-9]+ +DONE)' "$log" | tail -n 2
  fi
done

[ $status -eq 0 ] && echo "fuzz: no faults found"
exit $status
