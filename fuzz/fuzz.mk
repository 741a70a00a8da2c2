# libFuzzer targets (fuzz/*_fuzz.cpp), built with clang, ASan and UBSan in
# build/fuzz. Every target replays every saved input of fuzz/regressions/ and
# fuzz/corpus/, then fuzz for a fixed time each; any fault fails the target.
# See fuzz/README.md; make help lists the targets.
#   make fuzz FUZZ_JOBS=8      eight libFuzzer workers per target
FUZZ_CI_SECONDS ?= 30
FUZZ_SECONDS ?= 600
FUZZ_LONG_SECONDS ?= 3600
FUZZ_LONG_JOBS ?= 4
FUZZ_JOBS ?= 1
FUZZ_MK_DIR := $(dir $(lastword $(MAKEFILE_LIST)))

.PHONY: fuzz fuzz-ci fuzz-long

fuzz-ci: ## libFuzzer over the command loop, FEN setup and go/setoption, 30 s a target
	@JOBS=$(JOBS) FUZZ_JOBS=1 bash $(FUZZ_MK_DIR)run.sh $(FUZZ_CI_SECONDS)

fuzz: ## the same for FUZZ_SECONDS (600) a target
	@JOBS=$(JOBS) FUZZ_JOBS=$(FUZZ_JOBS) bash $(FUZZ_MK_DIR)run.sh $(FUZZ_SECONDS)

fuzz-long: ## an hour a target in fork mode, then every kept input under ASan
	@JOBS=$(JOBS) FUZZ_JOBS=$(FUZZ_LONG_JOBS) bash $(FUZZ_MK_DIR)long.sh $(FUZZ_LONG_SECONDS)
