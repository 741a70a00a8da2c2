# test-clients: the engine with Full UCI on, driven by node-uci, a UCI client
# library that is not ours, with chess.js checking the moves.
CLIENTS_DIR := $(dir $(lastword $(MAKEFILE_LIST)))

.PHONY: test-clients

test-clients: engine ## Full UCI through node-uci, an independent UCI client
	@$(NEED) --for test-clients node:nodejs npm:npm
	@[ $(CLIENTS_DIR)node_modules/.installed -nt $(CLIENTS_DIR)package-lock.json ] 2>/dev/null || \
	  { cd $(CLIENTS_DIR) && npm ci --no-audit --no-fund --ignore-scripts --silent && touch node_modules/.installed; }
	@cd $(CLIENTS_DIR) && node --test
