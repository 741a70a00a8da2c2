# libFuzzer targets (fuzz/*_fuzz.cpp), built with clang, ASan and UBSan in
# build/fuzz. Every target replays every saved input of fuzz/regressions/ and
# fuzz/corpus/, then fuzz for a fixed time each; any fault fails the target.
#   make fuzz-ci               30 s per target, for CI
#   make fuzz                  FUZZ_SECONDS per target (600 by default)
#   make fuzz FUZZ_JOBS=8      the same with eight libFuzzer workers per target
#   make fuzz-long             FUZZ_LONG_SECONDS per target (3600) in fork mode with
#                              FUZZ_LONG_JOBS workers (4), then every kept input under ASan
FUZZ_CI_SECONDS ?= 30
FUZZ_SECONDS ?= 600
FUZZ_LONG_SECONDS ?= 3600
FUZZ_LONG_JOBS ?= 4
FUZZ_JOBS ?= 1
FUZZ_MK_DIR := $(dir $(lastword $(MAKEFILE_LIST)))

.PHONY: fuzz fuzz-ci fuzz-long

fuzz-ci:
	@JOBS=$(JOBS) FUZZ_JOBS=1 bash $(FUZZ_MK_DIR)run.sh $(FUZZ_CI_SECONDS)

fuzz:
	@JOBS=$(JOBS) FUZZ_JOBS=$(FUZZ_JOBS) bash $(FUZZ_MK_DIR)run.sh $(FUZZ_SECONDS)

fuzz-long:
	@JOBS=$(JOBS) FUZZ_JOBS=$(FUZZ_LONG_JOBS) bash $(FUZZ_MK_DIR)long.sh $(FUZZ_LONG_SECONDS)
