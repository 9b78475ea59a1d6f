# A thin wrapper over CMake: `make` builds, `make play` starts the game,
# `make test` builds and runs every test; `make win32` cross-builds
# build-win32/quellivax.exe, `make win32-test` runs the Win32 tests under Wine.
BUILD := build
WIN32_BUILD := build-win32
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: all play test win32 win32-test clean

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
	@tools/ensure-test-deps
	cmake -S . -B $(BUILD) -DQUELLIVAX_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

win32:
	@tests/win32/ensure-deps.sh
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
	@bench/ensure-deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DQUELLIVAX_TESTS=OFF >/dev/null
	cmake --build $(BENCH_BUILD) --target quellivax -j $(JOBS)
	$(MAKE) -s -C bench OUT=$(CURDIR)/$(BENCH_BUILD)/bench
	bench/bench.py --game $(BENCH_BUILD)/quellivax --refs $(BENCH_BUILD)/bench $(BENCH_ARGS)

clean:
	rm -rf $(BUILD) $(WIN32_BUILD)
