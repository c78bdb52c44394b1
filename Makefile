# The Vantrelium Stock Exchange: build, test and play.
#   make test   install missing Debian packages, build everything (plain and with ASan/UBSan),
#               run every test in both builds
#   make play   build the game and start a local session at this console in ./play
#   make build  just build (plain)

JOBS  ?= $(shell nproc)
BUILD ?= build
ASAN  ?= build-asan

DEB_PACKAGES = cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
               libvterm-dev faketime telnet

.PHONY: all build test deps play clean bench

all: build

deps:
	@missing=""; for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=; [ "$$(id -u)" = 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN)/build.ninja: CMakeLists.txt
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVTX_SANITIZE=ON -DVTX_BENCHMARKS=OFF

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: deps $(BUILD)/build.ninja $(ASAN)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(ASAN) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	$(BUILD)/bench/vtx_bench
	$(BUILD)/bench/vtx_session_bench
	$(BUILD)/bench/vtx_busy_bench
	$(BUILD)/bench/vtx_limit_bench

play: build
	@dist/install-game.sh play $(BUILD)
	@cd play && ./market

clean:
	rm -rf $(BUILD) $(ASAN)
