# A thin wrapper over CMake: `make` builds, `make play` starts the game,
# `make test` builds and runs every test.
BUILD := build
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: all play test clean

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

clean:
	rm -rf $(BUILD)
