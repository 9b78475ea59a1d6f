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

clean:
	rm -rf $(BUILD) $(WIN32_BUILD)
