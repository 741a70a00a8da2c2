# CI checks beyond `make test`, each in a build directory of its own:
#   make ci              the two below
#   make ci-signature    the determinism signature on gcc Release, gcc Debug and clang Release
#   make ci-sanitize     the whole suite built by clang with ASan and UBSan (gcc's is in make test)
#   make format-check    clang-format 14 over src tests bench fuzz, changing nothing
#   make format          the same, rewriting the files in place
CI_SIGNATURE_TEST ?= SearchProtocol.Signature
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
CLANG_FORMAT ?= clang-format-14
FORMAT_DIRS := src tests bench fuzz
FORMAT_FILES = find $(FORMAT_DIRS) -name '*.cpp' -o -name '*.h' | sort

.PHONY: ci ci-signature ci-sanitize ci-deps clang-release format-check format

ci: ci-signature ci-sanitize

# $(call ci_need,command,package): installs the package as root where
# apt-get is, or says what is missing.
ci_need = command -v $(1) >/dev/null 2>&1 || { \
	  if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then \
	    echo "Installing $(2)"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(2) >/dev/null; \
	  else echo "$(1) is missing: install the $(2) package (sudo apt-get install $(2))" >&2; exit 1; fi; }

ci-deps: deps
	@$(call ci_need,clang++,clang)

clang-release: ci-deps
	@cmake -S . -B build/clang-release -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/clang-release -j $(JOBS)

ci-signature: release debug clang-release
	@for dir in build/release build/debug build/clang-release; do \
	  echo "signature: $$dir"; \
	  (cd $$dir && ctest -R '$(CI_SIGNATURE_TEST)' --output-on-failure --no-tests=error) || exit 1; \
	done

ci-sanitize: ci-deps
	@cmake -S . -B build/clang-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DVELMOR_SANITIZE=ON -DVELMOR_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/clang-sanitize -j $(JOBS)
	@cd build/clang-sanitize && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

format-check:
	@$(call ci_need,$(CLANG_FORMAT),clang-format-14)
	@$(FORMAT_FILES) | xargs $(CLANG_FORMAT) --dry-run --Werror

format:
	@$(call ci_need,$(CLANG_FORMAT),clang-format-14)
	@$(FORMAT_FILES) | xargs $(CLANG_FORMAT) -i
