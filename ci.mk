# CI checks beyond `make test`, each in a build directory of its own, and the
# style (make help lists them).
CI_SIGNATURE_TEST ?= SearchProtocol.Signature
CLANG_FORMAT ?= clang-format-14
FORMAT_DIRS := src tests bench fuzz
FORMAT_FILES = find $(FORMAT_DIRS) -name '*.cpp' -o -name '*.h' | sort

.PHONY: ci ci-signature ci-sanitize ci-deps clang-release format-check format

ci: ci-signature ci-sanitize ## ci-signature and ci-sanitize, the CI checks beyond make test

ci-deps: deps
	@$(NEED) --for ci clang++:clang

clang-release: ci-deps ## the release build by clang, build/clang-release
	@cmake -S . -B build/clang-release -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/clang-release -j $(JOBS)

ci-signature: release debug clang-release ## the determinism signature on gcc Release and Debug and clang Release
	@for dir in build/release build/debug build/clang-release; do \
	  echo "signature: $$dir"; \
	  (cd $$dir && ctest -R '$(CI_SIGNATURE_TEST)' --output-on-failure --no-tests=error) || exit 1; \
	done

ci-sanitize: ci-deps ## the whole suite built by clang with ASan and UBSan (gcc's is in make test)
	@cmake -S . -B build/clang-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DVELMOR_SANITIZE=ON -DVELMOR_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/clang-sanitize -j $(JOBS)
	@cd build/clang-sanitize && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

format-check: ## clang-format 14 over src tests bench fuzz, changing nothing
	@$(NEED) --for format $(CLANG_FORMAT):clang-format-14
	@$(FORMAT_FILES) | xargs $(CLANG_FORMAT) --dry-run --Werror

format: ## clang-format 14 over the same files, rewriting them in place
	@$(NEED) --for format $(CLANG_FORMAT):clang-format-14
	@$(FORMAT_FILES) | xargs $(CLANG_FORMAT) -i
