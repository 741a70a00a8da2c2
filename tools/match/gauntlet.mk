# The gauntlet (a thousand-odd games against six opponents, at one-second
# games up to 60+0.6, movestogo and fixed depth), the long-life run (one
# engine process, 200 games), the time-use plan (Full UCI on against off at
# 3+2, 1+1 and 10+0.1), the calibration of the strength levels and the mates
# of a lone king at every level. Included from match.mk; none is part of
# `make test`, and only a small level-mate run is part of CI (match-ci).
#
#   make gauntlet GAMES=1000 CONCURRENCY=5
#   make longlife LONGLIFE_GAMES=200
#   make timeuse GAMES=24 CONCURRENCY=4
#   make calibrate LEVELS=1400,1600 GAMES=40    then calibrate-report to re-read every part
#   make level-mate LEVELS=800,1800 LEVEL_MATE_REPEAT=4

GAUNTLET_PLAN ?= $(MATCH_DIR)/gauntlet.json
GAMES ?=
CONCURRENCY ?= 5
LONGLIFE_GAMES ?= 200
LONGLIFE_TC ?= 3+0.03
LONGLIFE_ELO ?= 2000
LONGLIFE_ARGS ?=
# PGN, reports, pages and fault logs of both; build/ is not committed.
GAUNTLET_OUT ?= $(MATCH_REPO)/build/gauntlet

TIMEUSE_PLAN ?= $(MATCH_DIR)/timeuse.json
TIMEUSE_OUT ?= $(MATCH_REPO)/build/timeuse
CALIBRATE_PLAN ?= $(MATCH_DIR)/calibrate.json
# Every run's PGN stays here and the report reads them all, so a calibration
# can be played in parts; empty it when the engine changes.
CALIBRATE_OUT ?= $(MATCH_REPO)/build/calibrate
# UCI_Elo levels to play, e.g. LEVELS=1400,1600 (default: the plan's)
LEVELS ?=
# The lone-king mates: games per level and position, the clock, and where
# the PGN and the table go (LEVELS picks the levels, default 800 to 1800).
LEVEL_MATE_REPEAT ?= 2
LEVEL_MATE_TC ?= 5+0.1
LEVEL_MATE_OUT ?= $(MATCH_REPO)/build/level-mate

GAUNTLET_ENGINES := /usr/games/glaurung:glaurung /usr/games/toga2:toga2 /usr/games/ethereal-chess:ethereal-chess

.PHONY: gauntlet gauntlet-deps longlife timeuse calibrate calibrate-report calibrate-readme level-mate

# The peers come from Debian like stockfish.
gauntlet-deps: match-deps
	@$(call match_install,gauntlet,$(GAUNTLET_ENGINES))

gauntlet: release gauntlet-deps ## about 1200 games against six opponents (GAMES, CONCURRENCY)
	cd $(MATCH_DIR) && node match.js --engine $(MATCH_ENGINE) --plan $(GAUNTLET_PLAN) \
	  $(if $(GAMES),--games $(GAMES)) --concurrency $(CONCURRENCY) --out $(GAUNTLET_OUT) --quiet $(MATCH_ARGS)

longlife: release match-deps ## 200 games in one engine process, its memory and speed
	cd $(MATCH_DIR) && node match.js --engine $(MATCH_ENGINE) --opponent $(MATCH_STOCKFISH) --one-process \
	  --games $(LONGLIFE_GAMES) --tc $(LONGLIFE_TC) --elo $(LONGLIFE_ELO) --out $(GAUNTLET_OUT) --quiet $(LONGLIFE_ARGS)

timeuse: release match-deps ## Full UCI on against off at 3+2, 1+1 and 10+0.1 (GAMES, CONCURRENCY)
	cd $(MATCH_DIR) && node match.js --engine $(MATCH_ENGINE) --plan $(TIMEUSE_PLAN) \
	  $(if $(GAMES),--games $(GAMES)) --concurrency $(CONCURRENCY) --out $(TIMEUSE_OUT) --quiet $(MATCH_ARGS)

# The report is written even when the run failed, over every part played so far.
calibrate: release match-deps ## the UCI_Elo levels against stockfish's own, then the report (LEVELS, GAMES)
	@st=0; cd $(MATCH_DIR) && { node match.js --engine $(MATCH_ENGINE) --plan $(CALIBRATE_PLAN) \
	  $(if $(LEVELS),--levels $(LEVELS)) $(if $(GAMES),--games $(GAMES)) --concurrency $(CONCURRENCY) \
	  --out $(CALIBRATE_OUT) --quiet $(MATCH_ARGS) || st=1; \
	  node calibrate_report.js --out $(CALIBRATE_OUT) $(CALIBRATE_OUT) || st=1; exit $$st; }

calibrate-report: match-deps ## the calibration report again, over every part in build/calibrate
	cd $(MATCH_DIR) && node calibrate_report.js --out $(CALIBRATE_OUT) $(CALIBRATE_OUT)

# The same, the table into tools/match/README.md and the plot beside it.
calibrate-readme: match-deps ## the same, the table into tools/match/README.md and the plot beside it
	cd $(MATCH_DIR) && node calibrate_report.js --out $(CALIBRATE_OUT) --readme $(MATCH_DIR)/README.md $(CALIBRATE_OUT)
	cp $(CALIBRATE_OUT)/calibration.svg $(MATCH_DIR)/calibration.svg

level-mate: release match-deps ## every level mates a lone king with a rook or a queen, stockfish defending (LEVELS)
	cd $(MATCH_DIR) && node level_mate.js --engine $(MATCH_ENGINE) --defender $(MATCH_STOCKFISH) \
	  $(if $(LEVELS),--levels $(LEVELS)) --repeat $(LEVEL_MATE_REPEAT) --tc $(LEVEL_MATE_TC) \
	  --concurrency $(CONCURRENCY) --out $(LEVEL_MATE_OUT) --quiet
