# The Vantrelium Stock Exchange: build, test, play, install and package.
#   make test     install missing Debian packages, build everything (plain and with ASan/UBSan),
#                 run every test in both builds, then once more in a plain build outside the
#                 source folder (OUT_OF_TREE)
#   make play     build the game and start a local session at this console in ./play
#   make build    just build the game (plain); needs only the compiler, CMake, pkg-config and
#                 libsodium (marketctl signs and checks league files with it)
#   make install  install the programs, man pages and sample files (PREFIX, DESTDIR)
#   make deb      build a Debian package of the same files (into $(BUILD));
#                 MAINTAINER="Name <address>" names who built it
#   make browser-test  install Chromium (and what the browser terminal needs), build, and run
#                 the tests that look at the programs through a real browser
#   make format   lay out the C++ lines changed since .ci/format-base as .clang-format says
#                 (make test checks them: .ci/format-check)
#   make tidy     run clang-tidy's bug-prone and performance checks (.clang-tidy) over the tree

JOBS  ?= $(shell nproc)
BUILD ?= build
ASAN  ?= build-asan
# make test also builds and tests once in a folder outside the sources, as a developer may
# build (cmake -B ../b): the tests must find the programs and the sources from any folder.
# One such folder for each source folder, kept between runs like the other two.
OUT_OF_TREE ?= $(or $(TMPDIR),/tmp)/vtx-out-of-tree$(subst /,-,$(CURDIR))

# What the game needs to build, and what only the tests and benchmarks need besides.
BUILD_PACKAGES = cmake ninja-build g++ pkg-config libsodium-dev
TEST_PACKAGES  = libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev faketime binkd python3-jsonschema \
                 telnet man-db lintian clang-format git
TIDY_PACKAGES  = clang-tidy
# Only make browser-test needs these: a real browser, headless, and websockify between the
# browser terminal's WebSocket and the door's telnet port; node and npm (Debian's, unless a
# node with npm is there already) drive the browser with xterm.js and puppeteer-core from
# the npm registry, installed into $(BROWSER_NPM).
BROWSER_PACKAGES = chromium websockify
NODE_PACKAGES    = nodejs npm
BROWSER_NPM      = $(BUILD)/browser-npm
NPM_PACKAGES     = @xterm/xterm@6.0.0 puppeteer-core@24.43.1

# What gets installed: one line each for a further program or manual page. The game goes
# where games go, the sysop's tools where administration programs go.
GAMES     = market
SYSOP_PROGRAMS  = timectl
SYSOP_PROGRAMS += marketctl
MANPAGES  = man/market.6
MANPAGES += man/timectl.8
MANPAGES += man/marketctl.8
SAMPLES   = market.cfg market.new market.doc market.ttn market.tti market.ttc timectl.src \
            install-xtrn.ini install-game.sh

PREFIX   ?= /usr/local
DESTDIR  ?=
GAMESDIR ?= $(PREFIX)/games
SBINDIR  ?= $(PREFIX)/sbin
MANDIR   ?= $(PREFIX)/share/man
PACKAGE   = vantrelium-stock-exchange
DATADIR  ?= $(PREFIX)/share/$(PACKAGE)
DOCDIR   ?= $(PREFIX)/share/doc/$(PACKAGE)

# make deb: the staging tree, where the package goes, and who built it
DEB_STAGE  ?= $(BUILD)/deb-root
DEB_OUT    ?= $(BUILD)
MAINTAINER ?= The Vantrelium Stock Exchange developers <developers@vantrelium-stock-exchange.invalid>

.PHONY: all build test deps deps-build play clean bench install deb format format-check tidy \
        browser-test deps-node

all: build

# Installs with apt-get whatever of the listed packages is missing (root, or sudo).
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=; [ "$$(id -u)" = 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi
endef

deps-build:
	$(call install_missing,$(BUILD_PACKAGES))

deps:
	$(call install_missing,$(BUILD_PACKAGES) $(TEST_PACKAGES))

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps-build $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The tests are required here: configuring again turns them on in a build directory that
# `make build` configured before their packages were installed.
test: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVTX_TESTS=ON
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVTX_SANITIZE=ON -DVTX_BENCHMARKS=OFF \
	  -DVTX_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(ASAN) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600
	cmake -S . -B $(OUT_OF_TREE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVTX_BENCHMARKS=OFF \
	  -DVTX_TESTS=ON
	cmake --build $(OUT_OF_TREE) -j $(JOBS)
	cd $(OUT_OF_TREE) && ctest --output-on-failure -j $(JOBS) --timeout 600
	.ci/format-check

# Not part of make test: it needs Chromium, a large package.
browser-test: deps
	$(call install_missing,$(BROWSER_PACKAGES))
	@command -v npm >/dev/null 2>&1 || $(MAKE) --no-print-directory deps-node
	mkdir -p $(BROWSER_NPM)
	npm install --prefix $(BROWSER_NPM) --no-audit --no-fund --no-save $(NPM_PACKAGES)
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVTX_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	VTX_BUILD_DIR=$(abspath $(BUILD)) VTX_SOURCE_DIR=$(CURDIR) \
	  VTX_BROWSER_NPM=$(abspath $(BROWSER_NPM))/node_modules $(BUILD)/tests/browser_tests

deps-node:
	$(call install_missing,$(NODE_PACKAGES))

format-check: deps
	.ci/format-check

format: deps
	.ci/format-check --fix

# Needs the compile commands of a configured build; finds what .clang-tidy asks for and
# changes nothing.
tidy: deps
	$(call install_missing,$(TIDY_PACKAGES))
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVTX_TESTS=ON
	run-clang-tidy -p $(BUILD) -quiet -j $(JOBS) '^$(CURDIR)/(common|doorlog|door|market|marketctl|timectl|tests|bench)/'

bench: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVTX_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/bench/vtx_bench
	$(BUILD)/bench/vtx_session_bench
	$(BUILD)/bench/vtx_busy_bench
	$(BUILD)/bench/vtx_limit_bench
	$(BUILD)/bench/vtx_marketctl_bench
	$(BUILD)/bench/vtx_league_bench
	$(BUILD)/bench/vtx_activity_bench
	$(BUILD)/bench/vtx_replay_bench

play: build
	@dist/install-game.sh play $(BUILD)
	@cd play && ./market

install: build
	install -d $(DESTDIR)$(GAMESDIR) $(DESTDIR)$(SBINDIR) $(DESTDIR)$(DATADIR) $(DESTDIR)$(DOCDIR)
	for p in $(GAMES); do install -m 755 $(BUILD)/$$p $(DESTDIR)$(GAMESDIR)/$$p; done
	for p in $(SYSOP_PROGRAMS); do install -m 755 $(BUILD)/$$p $(DESTDIR)$(SBINDIR)/$$p; done
	for m in $(MANPAGES); do \
	  section=$${m##*.}; install -d $(DESTDIR)$(MANDIR)/man$$section; \
	  install -m 644 $$m $(DESTDIR)$(MANDIR)/man$$section/; \
	done
	for s in $(SAMPLES); do \
	  mode=644; [ -x dist/$$s ] && mode=755; install -m $$mode dist/$$s $(DESTDIR)$(DATADIR)/$$s; \
	done
	install -m 644 README.md LICENSE $(DESTDIR)$(DOCDIR)/

# One Debian package of what `make install PREFIX=/usr` installs: the game in /usr/games, the
# sysop's tools in /usr/sbin, the man pages, the samples and install-game.sh in
# /usr/share/$(PACKAGE); dist/debian-package.sh makes it a package. Its version is what
# market --version says. The maintainer reaches the script through the environment only.
deb: export VTX_MAINTAINER = $(value MAINTAINER)
deb: build
	rm -rf $(DEB_STAGE)
	$(MAKE) --no-print-directory install DESTDIR=$(abspath $(DEB_STAGE)) PREFIX=/usr
	dist/debian-package.sh $(DEB_STAGE) $(DEB_OUT) "$$($(BUILD)/market --version | sed 's/.* //')"

clean:
	rm -rf $(BUILD) $(ASAN) $(OUT_OF_TREE)
