# The Vantrelium Stock Exchange: build, test, play, install and package.
#   make test     install missing Debian packages, build everything (plain and with ASan/UBSan),
#                 run every test in both builds
#   make play     build the game and start a local session at this console in ./play
#   make build    just build the game (plain); needs only the compiler and CMake
#   make install  install the programs, man pages and sample files (PREFIX, DESTDIR)
#   make deb      build a Debian package of the same files (into $(BUILD))

JOBS  ?= $(shell nproc)
BUILD ?= build
ASAN  ?= build-asan

# What the game needs to build, and what only the tests and benchmarks need besides.
BUILD_PACKAGES = cmake ninja-build g++
TEST_PACKAGES  = pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev faketime \
                 telnet man-db

# What gets installed: one line each for a further program or manual page.
PROGRAMS  = market
PROGRAMS += timectl
PROGRAMS += marketctl
MANPAGES  = man/market.6
MANPAGES += man/timectl.8
MANPAGES += man/marketctl.8
SAMPLES   = market.cfg market.new market.doc market.ttn market.tti market.ttc timectl.src \
            install-xtrn.ini install-game.sh

PREFIX   ?= /usr/local
DESTDIR  ?=
BINDIR   ?= $(PREFIX)/bin
MANDIR   ?= $(PREFIX)/share/man
PACKAGE   = vantrelium-stock-exchange
DATADIR  ?= $(PREFIX)/share/$(PACKAGE)
DOCDIR   ?= $(PREFIX)/share/doc/$(PACKAGE)

# make deb: the staging tree and where the package goes
DEB_STAGE ?= $(BUILD)/deb-root
DEB_OUT   ?= $(BUILD)

.PHONY: all build test deps deps-build play clean bench install deb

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

bench: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVTX_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/bench/vtx_bench
	$(BUILD)/bench/vtx_session_bench
	$(BUILD)/bench/vtx_busy_bench
	$(BUILD)/bench/vtx_limit_bench
	$(BUILD)/bench/vtx_marketctl_bench

play: build
	@dist/install-game.sh play $(BUILD)
	@cd play && ./market

install: build
	install -d $(DESTDIR)$(BINDIR) $(DESTDIR)$(DATADIR) $(DESTDIR)$(DOCDIR)
	for p in $(PROGRAMS); do install -m 755 $(BUILD)/$$p $(DESTDIR)$(BINDIR)/$$p; done
	for m in $(MANPAGES); do \
	  section=$${m##*.}; install -d $(DESTDIR)$(MANDIR)/man$$section; \
	  install -m 644 $$m $(DESTDIR)$(MANDIR)/man$$section/; \
	done
	for s in $(SAMPLES); do \
	  mode=644; [ -x dist/$$s ] && mode=755; install -m $$mode dist/$$s $(DESTDIR)$(DATADIR)/$$s; \
	done
	install -m 644 README.md $(DESTDIR)$(DOCDIR)/README.md

# One Debian package: the programs in /usr/bin, the man pages, the samples and
# install-game.sh in /usr/share/$(PACKAGE). Its version is what market --version says.
deb: build
	rm -rf $(DEB_STAGE)
	$(MAKE) --no-print-directory install DESTDIR=$(abspath $(DEB_STAGE)) PREFIX=/usr
	install -d $(DEB_STAGE)/DEBIAN
	version=$$($(BUILD)/market --version | sed 's/.* //'); \
	arch=$$(dpkg --print-architecture); \
	size=$$(du -sk $(DEB_STAGE) | cut -f1); \
	sed -e "s/@VERSION@/$$version/" -e "s/@ARCH@/$$arch/" -e "s/@SIZE@/$$size/" \
	  dist/debian-control > $(DEB_STAGE)/DEBIAN/control; \
	mkdir -p $(DEB_OUT); \
	dpkg-deb --root-owner-group --build $(DEB_STAGE) $(DEB_OUT)/$(PACKAGE)_$${version}_$${arch}.deb

clean:
	rm -rf $(BUILD) $(ASAN)
