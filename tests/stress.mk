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

.PHONY: stress memcheck

stress: $(STRESS_BUILD)
	@cd build/$(STRESS_BUILD) && VELMOR_STRESS_SEARCHES=$(STRESS_SEARCHES) $(if $(STRESS_SEED),VELMOR_STRESS_SEED=$(STRESS_SEED)) \
	  ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j 4 -R '^Shards/Stress\.'

memcheck:
	@JOBS=$(JOBS) bash tests/memcheck/run.sh
