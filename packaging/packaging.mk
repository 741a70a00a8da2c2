# Install and release packages; scripts in packaging/.
#   make install [PREFIX=/usr/local] [DESTDIR=...] [BINDIR=$(PREFIX)/bin]
#   make uninstall                  the same variables
#   make dist                       dist/: Linux tarball, Windows zip, .deb, SHA256SUMS
#   make dist-check                 make dist in two fresh clones of HEAD; the files must match
PREFIX ?= /usr/local
BINDIR ?= $(PREFIX)/bin
MANDIR ?= $(PREFIX)/share/man
DESTDIR ?=
PACKAGING_DIR := $(patsubst %/,%,$(dir $(lastword $(MAKEFILE_LIST))))
PACKAGING_ENV = PREFIX='$(PREFIX)' BINDIR='$(BINDIR)' MANDIR='$(MANDIR)' DESTDIR='$(DESTDIR)'

.PHONY: install uninstall dist dist-check

install: engine
	@$(PACKAGING_ENV) $(PACKAGING_DIR)/install.sh install build/release/velmor doc/velmor.6

uninstall:
	@$(PACKAGING_ENV) $(PACKAGING_DIR)/install.sh uninstall

dist:
	@tools/check-deps.sh dist
	@$(MAKE) --no-print-directory windows
	@JOBS=$(JOBS) $(PACKAGING_DIR)/dist.sh

dist-check:
	@JOBS=$(JOBS) $(PACKAGING_DIR)/dist-check.sh
