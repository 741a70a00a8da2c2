# The gauntlet (a thousand-odd games against six opponents, at one-second
# games up to 60+0.6, movestogo and fixed depth) and the long-life run (one
# engine process, 200 games). Included from match.mk; neither is part of
# `make test` or CI.
#
#   make gauntlet GAMES=1000 CONCURRENCY=5
#   make longlife LONGLIFE_GAMES=200

GAUNTLET_PLAN ?= $(MATCH_DIR)/gauntlet.json
GAMES ?=
CONCURRENCY ?= 5
LONGLIFE_GAMES ?= 200
LONGLIFE_TC ?= 3+0.03
LONGLIFE_ELO ?= 2000
LONGLIFE_ARGS ?=
# PGN, reports, pages and fault logs of both; build/ is not committed.
GAUNTLET_OUT ?= $(MATCH_REPO)/build/gauntlet

GAUNTLET_ENGINES := /usr/games/glaurung:glaurung /usr/games/toga2:toga2 /usr/games/ethereal-chess:ethereal-chess

.PHONY: gauntlet gauntlet-deps longlife

# The peers come from Debian like stockfish.
gauntlet-deps: match-deps
	@$(call match_install,gauntlet,$(GAUNTLET_ENGINES))

gauntlet: release gauntlet-deps ## about 1200 games against six opponents (GAMES, CONCURRENCY)
	cd $(MATCH_DIR) && node match.js --engine $(MATCH_ENGINE) --plan $(GAUNTLET_PLAN) \
	  $(if $(GAMES),--games $(GAMES)) --concurrency $(CONCURRENCY) --out $(GAUNTLET_OUT) --quiet $(MATCH_ARGS)

longlife: release match-deps ## 200 games in one engine process, its memory and speed
	cd $(MATCH_DIR) && node match.js --engine $(MATCH_ENGINE) --opponent $(MATCH_STOCKFISH) --one-process \
	  --games $(LONGLIFE_GAMES) --tc $(LONGLIFE_TC) --elo $(LONGLIFE_ELO) --out $(GAUNTLET_OUT) --quiet $(LONGLIFE_ARGS)
