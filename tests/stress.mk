# stress: the protocol stress test for many thousands of searches (the four
# shards in parallel); make test runs it for a few hundred.
#   make stress                       STRESS_SEARCHES searches (20000 by default)
#   make stress STRESS_SEED=123       the same seed as a failed run printed
#   make stress STRESS_BUILD=sanitize on the ASan/UBSan build
# memcheck: a scripted session of every command under valgrind's memcheck,
# on a dynamically linked RelWithDebInfo engine in build/memcheck.
STRESS_SEARCHES ?= 20000
STRESS_BUILD ?= release
STRESS_SEED ?=

.PHONY: stress stress-deps memcheck

STRESS_DIR := $(dir $(lastword $(MAKEFILE_LIST)))stress

# node and npm from Debian, chess.js from npm (the lock file's version)
stress-deps:
	@$(NEED) --for stress node:nodejs npm:npm
	@[ $(STRESS_DIR)/node_modules/.installed -nt $(STRESS_DIR)/package-lock.json ] 2>/dev/null || \
	  { cd $(STRESS_DIR) && npm ci --no-audit --no-fund --silent && touch node_modules/.installed; }

# The shards run straight from the test program, four at a time, with no
# ctest time limit: each search has its own deadline in the test. Each shard
# records its searches, and chess.js then checks every one of them again.
stress: $(STRESS_BUILD) stress-deps ## 20000 searches through the binary as a GUI drives it (STRESS_SEARCHES, STRESS_SEED)
	@cd build/$(STRESS_BUILD) && rm -f stress-record-*.jsonl && \
	  echo "stress: $(STRESS_SEARCHES) searches in 4 shards on the $(STRESS_BUILD) build" && \
	  printf '%s\n' 0 1 2 3 | VELMOR_STRESS_SEARCHES=$(STRESS_SEARCHES) $(if $(STRESS_SEED),VELMOR_STRESS_SEED=$(STRESS_SEED)) \
	  VELMOR_STRESS_RECORD=stress-record $(SANITIZE_ENV) xargs -P 4 -I{} sh -c \
	    './stress_test --gtest_filter="Shards/Stress.*/{}" >stress-{}.log 2>&1 && \
	    sed -n "s/^\[ *OK *\] /stress: /p" stress-{}.log || { tail -n 40 stress-{}.log; echo "stress: shard {} FAILED (build/$(STRESS_BUILD)/stress-{}.log)"; exit 255; }' && \
	  node $(CURDIR)/$(STRESS_DIR)/referee.js stress-record-*.jsonl

memcheck: ## a session of every command under valgrind's memcheck
	@JOBS=$(JOBS) bash tests/memcheck/run.sh
