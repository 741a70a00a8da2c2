# Thin wrappers around CMake. `make run` builds the release engine alone and
# starts it; `make test` builds and runs every test (tools/run-tests.sh).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: run test engine release debug sanitize test-release test-sanitize perft-deep bench clean deps

deps:
	@tools/check-deps.sh test

# The release engine alone (build/release/velmor): no GoogleTest, no test programs.
engine:
	@tools/check-deps.sh engine
	@cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/release -j $(JOBS) --target velmor -- --no-print-directory

release: deps
	@cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMOR_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/release -j $(JOBS)

debug: deps
	@cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug -DVELMOR_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/debug -j $(JOBS)

sanitize: deps
	@cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_SANITIZE=ON -DVELMOR_TESTS=ON -DVELMOR_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/sanitize -j $(JOBS)

# End of input (Ctrl-D) ends the engine with status 1: a normal end here.
run: engine
	@./build/release/velmor || [ $$? -eq 1 ]

test-release: release
	@cd build/release && ctest --output-on-failure -j $(JOBS)

test-sanitize: sanitize
	@cd build/sanitize && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Release, sanitizer, Debug (and Windows, when wine and mingw are here) stages;
# prints a short summary, details in build/test.log.
test:
	@JOBS=$(JOBS) tools/run-tests.sh

# Deep perft counts (minutes): start position to 6, the other deep cases to 5 and 6.
perft-deep: release
	@VELMOR_DEEP_PERFT=1 ./build/release/perft_test --gtest_filter='Perft.Deep*'

bench: release
	@./build/release/velmor_bench

clean:
	@rm -rf build

# fuzz, fuzz-ci, fuzz-long: libFuzzer runs over the command loop, FEN setup and go/setoption
include fuzz/fuzz.mk
# match, match-ci: games against stockfish, and the xboard check through polyglot
include tools/match/match.mk
# install, uninstall, dist, dist-check: the engine and man page, release packages
include packaging/packaging.mk
# studio, test-studio: the browser front end, and its unit and browser tests
include studio/studio.mk
# ci, ci-signature, ci-sanitize, format-check, format: the CI matrix beyond make test, and the style
include ci.mk
# windows, test-windows, match-windows: the cross-compiled velmor.exe and its checks under wine
include windows.mk
# stress, memcheck: thousands of searches through the binary, and valgrind over a session
include tests/stress.mk
