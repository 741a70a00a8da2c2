# Matches against Debian's stockfish and the xboard check through polyglot.
# Included from the top-level Makefile, which provides the `release` target
# that builds build/release/velmor.
#
#   make match-ci      short gate: a few dozen fast games, lone-king mates, the polyglot check
#   make match         longer run by hand; tune with the MATCH_* variables below

MATCH_DIR := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))
MATCH_REPO := $(abspath $(MATCH_DIR)/../..)

MATCH_ENGINE ?= $(MATCH_REPO)/build/release/velmor
MATCH_STOCKFISH ?= /usr/games/stockfish
MATCH_POLYGLOT ?= /usr/games/polyglot
MATCH_GAMES ?= 200
MATCH_TC ?= 10+0.1
MATCH_ELO ?= 2000
MATCH_CONCURRENCY ?= 2
MATCH_OUT ?= $(MATCH_DIR)/out
# Extra options for match.js, e.g. MATCH_ARGS='--option Hash=64'
MATCH_ARGS ?=

# The gate: sized to finish well inside 12 minutes on two cores.
MATCH_CI_GAMES ?= 16
MATCH_CI_TC ?= 8+0.1
MATCH_CI_DEPTH_GAMES ?= 8
MATCH_CI_DEPTH ?= 6
# The lone-king mates at the weakest level and the strongest, a game each
# per position of mates.txt (make level-mate plays every level).
MATCH_CI_MATE_LEVELS ?= 800,1800

MATCH_RUN = cd $(MATCH_DIR) && node match.js --engine $(MATCH_ENGINE) --opponent $(MATCH_STOCKFISH) \
	--concurrency $(MATCH_CONCURRENCY) --out $(MATCH_OUT) $(MATCH_ARGS)

.PHONY: match-ci match match-deps match-tools match-test match-polyglot

# Installs the Debian packages behind the commands that are missing, only
# where we may, else names them. $(1): who asks; $(2): command:package pairs.
match_install = $(NEED) --for $(1) $(2)

# stockfish, polyglot and node come from Debian.
match-tools:
	@$(call match_install,match,$(MATCH_STOCKFISH):stockfish $(MATCH_POLYGLOT):polyglot node:nodejs npm:npm)

# npm ci only when the lock file changed since the last install.
$(MATCH_DIR)/node_modules/.installed: $(MATCH_DIR)/package-lock.json | match-tools
	cd $(MATCH_DIR) && npm ci --no-audit --no-fund
	touch $@

match-deps: match-tools $(MATCH_DIR)/node_modules/.installed

# The runner's own tests, against scripted engines.
match-test: match-deps ## the match runner's own tests, against scripted engines
	cd $(MATCH_DIR) && npm test

match-polyglot: release match-deps ## drive Velmor through polyglot as an xboard GUI would
	cd $(MATCH_DIR) && node polyglot_check.js --engine $(MATCH_ENGINE) --polyglot $(MATCH_POLYGLOT)

# All four parts run even when one fails, so one log shows every fault.
match-ci: release match-deps match-test ## a short match against stockfish, lone-king mates and the polyglot check (CI)
	@st=0; \
	( $(MATCH_RUN) --elo $(MATCH_ELO) --games $(MATCH_CI_GAMES) --tc $(MATCH_CI_TC) ) || st=1; \
	( $(MATCH_RUN) --elo $(MATCH_ELO) --games $(MATCH_CI_DEPTH_GAMES) --depth $(MATCH_CI_DEPTH) ) || st=1; \
	( cd $(MATCH_DIR) && node level_mate.js --engine $(MATCH_ENGINE) --defender $(MATCH_STOCKFISH) --levels $(MATCH_CI_MATE_LEVELS) \
	  --concurrency $(MATCH_CONCURRENCY) --out $(MATCH_OUT) --quiet ) || st=1; \
	( cd $(MATCH_DIR) && node polyglot_check.js --engine $(MATCH_ENGINE) --polyglot $(MATCH_POLYGLOT) ) || st=1; \
	if [ $$st -ne 0 ]; then echo "match-ci: FAILED (see above; PGN and fault logs in $(MATCH_OUT))" >&2; fi; \
	exit $$st

match: release match-deps ## 200 games at 10+0.1 against stockfish at limited strength (MATCH_*)
	$(MATCH_RUN) --elo $(MATCH_ELO) --games $(MATCH_GAMES) --tc $(MATCH_TC)

# gauntlet, longlife: the thousand-game run and one process for 200 games
include $(MATCH_DIR)/gauntlet.mk
