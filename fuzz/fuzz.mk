# libFuzzer targets (fuzz/*_fuzz.cpp), built with clang, ASan and UBSan in
# build/fuzz. Both targets replay every saved input of fuzz/regressions/ and
# fuzz/corpus/, then fuzz for a fixed time each; any fault fails the target.
#   make fuzz-ci               about 40 s per target, for CI
#   make fuzz                  FUZZ_SECONDS per target (600 by default)
#   make fuzz FUZZ_JOBS=8      the same with eight libFuzzer workers per target
FUZZ_CI_SECONDS ?= 40
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 1
FUZZ_MK_DIR := $(dir $(lastword $(MAKEFILE_LIST)))

.PHONY: fuzz fuzz-ci

fuzz-ci:
	@JOBS=$(JOBS) FUZZ_JOBS=1 bash $(FUZZ_MK_DIR)run.sh $(FUZZ_CI_SECONDS)

fuzz:
	@JOBS=$(JOBS) FUZZ_JOBS=$(FUZZ_JOBS) bash $(FUZZ_MK_DIR)run.sh $(FUZZ_SECONDS)
