# Thin wrappers around CMake. `make run` builds the release engine alone and
# starts it; `make test` builds and runs every test (tools/run-tests.sh);
# `make` alone lists the targets. A target belongs in that list when its line
# ends in `## ` and what it does: the list is gathered from those comments in
# this file and in every file it includes.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# make EXE=path builds the release engine at path (how OpenBench builds engines)
EXE ?=

# What targets need, installed as root with apt-get or else named:
# $(NEED) [--for WHO] CHECK:PACKAGE...  (tools/need.sh)
NEED := bash $(CURDIR)/tools/need.sh
NEED_ENGINE := cmake:cmake make:make g++,clang++:g++
NEED_TEST := $(NEED_ENGINE) '/usr/include/gtest/gtest.h,/usr/lib/*/cmake/GTest,/usr/lib/cmake/GTest:libgtest-dev'

# ASAN_OPTIONS and UBSAN_OPTIONS; $(SANITIZE_ENV) goes before every command
# that runs a sanitizer build
include tools/sanitize.env
SANITIZE_ENV := ASAN_OPTIONS=$(ASAN_OPTIONS) UBSAN_OPTIONS=$(UBSAN_OPTIONS)

RELEASE_CONFIGURE = cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

.DEFAULT_GOAL := $(if $(EXE),exe,help)
.PHONY: help run test engine exe release debug sanitize test-release test-sanitize perft-deep bench clean deps archive-check

help: ## this list
	@echo "make TARGET (JOBS=N for the builds' parallelism):"
	@awk -F ':.*## ' '/^[a-zA-Z0-9_.-]+:.*## / { printf "  %-16s %s\n", $$1, $$2 }' $(MAKEFILE_LIST)

# End of input (Ctrl-D) ends the engine with status 1: a normal end here.
run: engine ## build the release engine alone and start it (type uci, then quit)
	@./build/release/velmor || [ $$? -eq 1 ]

# Release, sanitizer, Debug (and Windows, when wine and mingw are here) stages;
# prints a short summary, details in build/test.log.
test: ## build and run every test: release, ASan+UBSan, Debug (and Windows) builds
	@JOBS=$(JOBS) bash tools/run-tests.sh

deps: ## check for what make test needs (installed as root, else named)
	@$(NEED) $(NEED_TEST)

engine: ## the release engine alone, build/release/velmor: no GoogleTest, no tests
	@$(NEED) $(NEED_ENGINE)
	@$(RELEASE_CONFIGURE) >/dev/null
	@cmake --build build/release -j $(JOBS) --target velmor -- --no-print-directory

exe: engine ## make EXE=path: the release engine built at path, its directory made if need be
	@[ -n "$(EXE)" ] || { echo "make exe: give the engine's path, as in make EXE=path" >&2; exit 2; }
	@mkdir -p "$(dir $(EXE))" && cp -f build/release/velmor "$(EXE)"

release: deps ## the release engine, the tests and the benchmarks in build/release
	@$(RELEASE_CONFIGURE) -DVELMOR_TESTS=ON >/dev/null
	@cmake --build build/release -j $(JOBS)

debug: deps ## the Debug build with the tests, build/debug
	@cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug -DVELMOR_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/debug -j $(JOBS)

sanitize: deps ## the ASan+UBSan build with the tests, build/sanitize
	@cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_SANITIZE=ON -DVELMOR_TESTS=ON -DVELMOR_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/sanitize -j $(JOBS)

test-release: release ## the release build's tests alone
	@cd build/release && ctest --output-on-failure -j $(JOBS)

test-sanitize: sanitize ## the sanitizer build's tests alone
	@cd build/sanitize && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

# Start position to 6, the other deep cases to 5 and 6.
perft-deep: release ## the deep perft counts (minutes)
	@VELMOR_DEEP_PERFT=1 ./build/release/perft_test --gtest_filter='Perft.Deep*'

bench: release ## make/unmake, generation, evaluation, perft and search speeds
	@./build/release/velmor_bench

# Every script a make target runs goes through its interpreter (bash x.sh,
# node x.js, python3 x.py), so that a tree whose files lost their run bits
# (a zip of the source) builds; this target tries that on HEAD.
archive-check: ## HEAD as a source zip, unpacked without run bits: make EXE=path builds, path bench runs
	@$(NEED) --for archive-check python3:python3 git:git
	@JOBS=$(JOBS) python3 tools/archive-check.py

clean: ## remove build/ (the wine prefix and the npm packages stay)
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
# test-clients: Full UCI through node-uci, an independent client library
include tests/clients/clients.mk
