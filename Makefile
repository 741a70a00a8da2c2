# Thin wrappers around CMake. `make run` builds the release engine and starts
# it; `make test` builds and runs every test, on a release and a sanitizer build.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: run test release debug sanitize test-release test-sanitize perft-deep bench clean deps

deps:
	@tools/check-deps.sh

release: deps
	@cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/release -j $(JOBS)

debug: deps
	@cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/debug -j $(JOBS)

sanitize: deps
	@cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_SANITIZE=ON -DVELMOR_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/sanitize -j $(JOBS)

run: release
	@./build/release/velmor

test-release: release
	@cd build/release && ctest --output-on-failure -j $(JOBS)

test-sanitize: sanitize
	@cd build/sanitize && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test: test-release test-sanitize

# Deep perft counts (minutes): start position to 6, the other deep cases to 5 and 6.
perft-deep: release
	@VELMOR_DEEP_PERFT=1 ./build/release/perft_test --gtest_filter='PerftDeep*'

bench: release
	@./build/release/velmor_bench

clean:
	@rm -rf build

# fuzz, fuzz-ci: libFuzzer runs over the command loop and FEN setup
include fuzz/fuzz.mk
# match, match-ci: games against stockfish, and the xboard check through polyglot
include tools/match/match.mk
# stress, memcheck: thousands of searches through the binary, and valgrind over a session
include tests/stress.mk
