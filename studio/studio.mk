# Velmor Studio: the browser front end in studio/. Included from the top-level
# Makefile, which provides the `engine` target that builds build/release/velmor.
#
#   make studio              build the engine, install the npm packages, serve the page
#                            on 127.0.0.1:8080 (PORT=... and HOST=... to change)
#   make test-studio         unit tests, then the browser tests (headless chromium)
#   make test-studio-node18  the same on Debian 12's node 18 (tools/node18.sh unpacks it)
#   make test-studio-dist    the release's Linux studio archive unpacked and driven in chromium
#   make bench-studio        how long "Why this score" takes to follow a position change
#
# The browser tests write their screenshots (play, analysis, why, review, phone .png) to the
# folder $(STUDIO_SCREENSHOTS) when it is set (relative to studio/);
# `make test-studio STUDIO_SCREENSHOTS=docs` refreshes the README's pictures.

STUDIO_DIR := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))
PORT ?= 8080
# HOST only from the command line: shells set it to the machine's name.
STUDIO_HOST := $(if $(filter command line,$(origin HOST)),$(HOST),127.0.0.1)
STUDIO_SCREENSHOTS ?=

.PHONY: studio test-studio test-studio-node18 test-studio-dist bench-studio studio-deps studio-tools studio-browser

# node and npm come from Debian (Debian 12's node is 18); install them only when
# missing, and only where we may (match_install, from tools/match/match.mk).
studio-tools:
	@$(call match_install,studio,node:nodejs npm:npm)
	@node -e 'process.exit(Number(process.versions.node.split(".")[0]) < 18 ? 1 : 0)' \
	  || { echo "studio: needs node 18 or newer, found $$(node --version)" >&2; exit 1; }

# npm ci only when the lock file changed since the last install.
$(STUDIO_DIR)/node_modules/.installed: $(STUDIO_DIR)/package-lock.json | studio-tools
	cd $(STUDIO_DIR) && npm ci --no-audit --no-fund
	touch $@

studio-deps: studio-tools $(STUDIO_DIR)/node_modules/.installed

# Debian's chromium for the browser tests; never a downloaded browser. Where it
# cannot be installed the browser tests skip with one line.
studio-browser:
	@$(call match_install,studio,chromium:chromium) || echo "studio: no chromium: the browser tests will skip" >&2

# A busy port is one line: the port is tried when make expands the recipe, and
# $(error) stops make with that line alone. The server replaces the shell (exec),
# so that Ctrl-C ends it, and make, without an error.
studio: engine studio-deps ## Velmor Studio: play, analyse and review with the engine at http://127.0.0.1:8080/ (PORT, HOST)
	@$(eval studio_busy := $(shell cd $(STUDIO_DIR) && PORT=$(PORT) HOST=$(STUDIO_HOST) node server.js --check))$(if $(studio_busy),$(error $(studio_busy)))cd $(STUDIO_DIR) && PORT=$(PORT) HOST=$(STUDIO_HOST) exec node server.js

test-studio: engine studio-deps studio-browser ## the studio's unit tests and its browser tests (headless chromium)
	cd $(STUDIO_DIR) && node --test test/unit/*.test.js
	cd $(STUDIO_DIR) && STUDIO_SCREENSHOTS=$(STUDIO_SCREENSHOTS) node --test test/e2e/*.test.js

# The oldest node the studio supports: the same packages (none is built for a
# node version), run by Debian 12's node 18 unpacked from its .debs.
STUDIO_NODE18 := bash $(CURDIR)/tools/node18.sh
test-studio-node18: engine studio-deps studio-browser ## the same tests on Debian 12's node 18, unpacked into build/node18
	cd $(STUDIO_DIR) && $(STUDIO_NODE18) --test test/unit/*.test.js
	cd $(STUDIO_DIR) && $(STUDIO_NODE18) --test test/e2e/*.test.js

# The Linux studio archive of make dist as a user gets it: unpacked, started by
# its own script, the page driven in chromium. dist-check runs it on the
# archive it built; STUDIO_ARCHIVE names another.
STUDIO_ARCHIVE ?= dist/velmor-studio-$(shell head -n 1 $(CURDIR)/VERSION)-linux-x86_64.tar.gz
test-studio-dist: studio-deps studio-browser ## the release's Linux studio archive unpacked, started by its script, driven in chromium
	@[ -f "$(STUDIO_ARCHIVE)" ] || { echo "test-studio-dist: $(STUDIO_ARCHIVE) is missing: run make dist" >&2; exit 1; }
	@rm -rf build/studio-dist && mkdir -p build/studio-dist && tar -xzf "$(STUDIO_ARCHIVE)" -C build/studio-dist
	cd $(STUDIO_DIR) && STUDIO_DIST_DIR="$$(echo $(CURDIR)/build/studio-dist/velmor-studio-*)" node --test test/dist/

# A benchmark, not a test: the page's latency from a click on a move to the
# explanation of that position drawn, with the analysis off and on.
bench-studio: engine studio-deps studio-browser ## how long Why this score takes to follow a position change (milliseconds)
	cd $(STUDIO_DIR) && node bench/why-latency.js
