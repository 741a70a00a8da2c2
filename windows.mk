# The Windows engine, cross-compiled with Debian's mingw-w64, and its checks
# under wine (tools/windows/README.md). Included from the top-level Makefile
# (JOBS, NEED and the release build come from there; match-windows uses the
# match runner's variables from tools/match/match.mk).

WINDOWS_DIR := build/windows
WINDOWS_EXE := $(WINDOWS_DIR)/velmor.exe
# the Linux test programs that drive an engine process (hostile_input_test
# starts the Linux engine itself and reads /proc, so it is not among them)
WINDOWS_TESTS ?= smoke_test protocol_test diagnostics_test robustness_test search_protocol_test stress_test
WINDOWS_PERFT_DEPTH ?= 3
# DLLs every Windows has; velmor.exe may import nothing else
WINDOWS_SYSTEM_DLLS := kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]*|ntdll|user32|advapi32

WINDOWS_MATCH_GAMES ?= 6
WINDOWS_MATCH_TC ?= 8+0.1
WINDOWS_MATCH_DEPTH_GAMES ?= 4
WINDOWS_MATCH_DEPTH ?= 6
WINDOWS_MATCH_RUN = cd $(MATCH_DIR) && node match.js --engine $(CURDIR)/tools/windows/wine-velmor.sh \
	--opponent $(MATCH_STOCKFISH) --concurrency $(MATCH_CONCURRENCY) --out $(MATCH_OUT)/windows \
	--elo $(MATCH_ELO) $(MATCH_ARGS)

.PHONY: windows windows-tools windows-wine test-windows match-windows

NEED_WINDOWS := x86_64-w64-mingw32-g++:g++-mingw-w64-x86-64
NEED_WINE := wine:wine wine64,/usr/lib/wine/wine64:wine64

windows-tools:
	@$(NEED) --for windows $(NEED_WINDOWS)

windows-wine:
	@$(NEED) --for windows $(NEED_WINE)

windows: windows-tools ## build/windows/velmor.exe: one static exe, no DLL beside it
	@cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DVELMOR_TESTS=OFF -DVELMOR_BENCH=OFF >/dev/null
	@cmake --build $(WINDOWS_DIR) -j $(JOBS) >$(WINDOWS_DIR)/build.log 2>&1 || \
	  { tail -n 40 $(WINDOWS_DIR)/build.log >&2; echo "windows: the build failed (log in $(WINDOWS_DIR)/build.log)" >&2; exit 1; }
	@dlls=$$(x86_64-w64-mingw32-objdump -p $(WINDOWS_EXE) | sed -n 's/^[[:space:]]*DLL Name: //p'); \
	other=$$(echo "$$dlls" | grep -viE '^($(WINDOWS_SYSTEM_DLLS))\.dll$$'); \
	if [ -n "$$other" ]; then echo "windows: $(WINDOWS_EXE) needs DLLs beside it:" $$other >&2; exit 1; fi; \
	echo "windows: $(WINDOWS_EXE), imports only" $$dlls

# The test programs of the release build start the exe through wine.
test-windows: release windows windows-wine ## the end-to-end suites, signature and perft through velmor.exe under wine
	@WINDOWS_TESTS="$(WINDOWS_TESTS)" WINDOWS_PERFT_DEPTH=$(WINDOWS_PERFT_DEPTH) bash tools/windows/test.sh

# Both parts run even when one fails; any fault fails the target.
match-windows: windows windows-wine match-deps ## a short match through wine against stockfish
	@sh tools/windows/wine-velmor.sh --prepare
	@st=0; \
	( $(WINDOWS_MATCH_RUN) --games $(WINDOWS_MATCH_GAMES) --tc $(WINDOWS_MATCH_TC) ) || st=1; \
	( $(WINDOWS_MATCH_RUN) --games $(WINDOWS_MATCH_DEPTH_GAMES) --depth $(WINDOWS_MATCH_DEPTH) ) || st=1; \
	if [ $$st -ne 0 ]; then echo "match-windows: FAILED (PGN and fault logs in $(MATCH_OUT)/windows)" >&2; fi; \
	exit $$st
