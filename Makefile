# A thin wrapper over CMake: `make` builds, `make play` starts the game,
# `make test` builds and runs every test; `make win32` cross-builds
# build-win32/quellivax.exe, `make win32-test` runs the Win32 tests under Wine;
# `make web` builds the browser page in build-web/site, `make web-serve` serves
# it on 127.0.0.1 (WEB_PORT, default 8080), `make web-test` runs its tests;
# `make window` builds the desktop window's build-window/quellivax-window (SDL 2),
# `make window-test` runs its tests under Xvfb; `make dist` builds the static
# Linux tarball in build-dist/. `make format` applies the house style,
# `make lint` runs every lint, `make ci` every CI stage.
BUILD := build
WIN32_BUILD := build-win32
WINDOW_BUILD := build-window
WEB_BUILD := build-web
DIST_BUILD := build-dist
WEB_PORT := 8080
# Debian's Emscripten finds its Node modules (acorn) only on NODE_PATH.
WEB_ENV := NODE_PATH=$${NODE_PATH:-/usr/share/nodejs}
JOBS := $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)
# CMake's makefiles run make within make: no line for every folder entered.
MAKEFLAGS += --no-print-directory

.PHONY: all play test win32 win32-test window window-test web web-serve web-test dist format lint ci clean

all:
	@command -v cmake >/dev/null || { echo "make: CMake is needed (apt-get install cmake)"; exit 1; }
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

play:
	@command -v cmake >/dev/null || { echo "make: CMake is needed (apt-get install cmake)"; exit 1; }
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) --target quellivax -j $(JOBS)
	./$(BUILD)/quellivax

test:
	@tools/ensure-deps test
	cmake -S . -B $(BUILD) -DQUELLIVAX_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

win32:
	@tools/ensure-deps win32
	cmake -S . -B $(WIN32_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake >/dev/null
	cmake --build $(WIN32_BUILD) --target quellivax -j $(JOBS)

win32-test:
	tests/win32/stage.sh $(WIN32_BUILD)

# `make bench` measures a Release build beside small reference programs
# (bench/README.md), in a build folder of its own so that build/ keeps its type.
# BENCH_ARGS=--quick, or --ticks N, --idle-seconds S, ... (bench/bench.py --help).
.PHONY: bench
BENCH_BUILD := build-bench
bench:
	@tools/ensure-deps bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DQUELLIVAX_TESTS=OFF >/dev/null
	cmake --build $(BENCH_BUILD) --target quellivax -j $(JOBS)
	$(MAKE) -s -C bench OUT=$(CURDIR)/$(BENCH_BUILD)/bench
	@# The window's rows where SDL 2, XTest and Xvfb are (tools/ensure-deps window-test); else bench.py says so.
	@if [ -f /usr/include/SDL2/SDL.h ] && [ -f /usr/include/X11/extensions/XTest.h ] && command -v Xvfb >/dev/null; then \
	  cmake -S . -B $(BENCH_BUILD)-window -DQUELLIVAX_PLATFORM=window -DCMAKE_BUILD_TYPE=Release \
	    -DQUELLIVAX_TESTS=OFF >/dev/null && \
	  cmake --build $(BENCH_BUILD)-window --target quellivax -j $(JOBS) && \
	  $(MAKE) -s -C bench window OUT=$(CURDIR)/$(BENCH_BUILD)/bench; fi
	bench/bench.py --game $(BENCH_BUILD)/quellivax --refs $(BENCH_BUILD)/bench \
	  --window-game $(BENCH_BUILD)-window/quellivax-window $(BENCH_ARGS)

window:
	@tools/ensure-deps window
	cmake -S . -B $(WINDOW_BUILD) -DQUELLIVAX_PLATFORM=window >/dev/null
	cmake --build $(WINDOW_BUILD) --target quellivax -j $(JOBS)

window-test:
	tests/window/stage.sh $(WINDOW_BUILD)

web:
	@tools/ensure-deps web
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
	$(WEB_ENV) cmake --build $(WEB_BUILD) --target quellivax_site -j $(JOBS)

web-serve: web
	node platform/web/serve.mjs $(WEB_BUILD)/site $(WEB_PORT)

web-test:
	tests/web/stage.sh $(WEB_BUILD)

# One statically linked program, its manual page, the README and the licence
# in quellivax-<version>-linux-<processor>.tar.gz (tools/check-dist checks it).
dist:
	@tools/ensure-deps dist
	cmake -S . -B $(DIST_BUILD) -DCMAKE_BUILD_TYPE=Release -DQUELLIVAX_TESTS=OFF -DQUELLIVAX_STATIC=ON >/dev/null
	cmake --build $(DIST_BUILD) --target dist -j $(JOBS)

format:
	tools/format

# Every lint of the tree, one target each.
.PHONY: lint-format lint-includes lint-tidy lint-breaks
lint: lint-format lint-includes lint-tidy lint-breaks
lint-format:
	tools/check-format
lint-includes:
	tools/check-includes
lint-tidy:
	tools/check-tidy
# Every break that tools/mutate tries still applies to the tree.
lint-breaks:
	tools/mutate --check

ci:
	.ci/run

# What the targets above make, `make ci`'s stages among them (.ci/run).
CI_BUILDS := build-asan build-tsan build-tidy build-fuzz build-libcxx build-install build-package build-portable \
	build-reproducible
clean:
	rm -rf $(BUILD) $(WIN32_BUILD) $(WINDOW_BUILD) $(WEB_BUILD) $(DIST_BUILD) $(BENCH_BUILD) $(CI_BUILDS)
