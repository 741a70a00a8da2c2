# Install and release packages; scripts in packaging/.
PREFIX ?= /usr/local
BINDIR ?= $(PREFIX)/bin
MANDIR ?= $(PREFIX)/share/man
DESTDIR ?=
PACKAGING_DIR := $(patsubst %/,%,$(dir $(lastword $(MAKEFILE_LIST))))
PACKAGING_ENV = PREFIX='$(PREFIX)' BINDIR='$(BINDIR)' MANDIR='$(MANDIR)' DESTDIR='$(DESTDIR)'

.PHONY: install uninstall dist dist-check

NEED_DIST := $(NEED_ENGINE) zip:zip dpkg-deb:dpkg lintian:lintian strip:binutils node:nodejs npm:npm

install: engine ## the engine and its man page under PREFIX (/usr/local), DESTDIR, BINDIR
	@$(PACKAGING_ENV) bash $(PACKAGING_DIR)/install.sh install build/release/velmor doc/velmor.6

uninstall: ## take away what make install put there (the same variables)
	@$(PACKAGING_ENV) bash $(PACKAGING_DIR)/install.sh uninstall

dist: ## dist/: the Linux tarball, the Windows zip, the .deb, the studio's two archives and SHA256SUMS
	@$(NEED) --for dist $(NEED_DIST)
	@$(MAKE) --no-print-directory windows
	@JOBS=$(JOBS) bash $(PACKAGING_DIR)/dist.sh

dist-check: ## make dist in two fresh clones of HEAD: the files must be byte-identical
	@$(NEED) --for dist-check unzip:unzip
	@JOBS=$(JOBS) bash $(PACKAGING_DIR)/dist-check.sh
