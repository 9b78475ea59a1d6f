#!/usr/bin/env bash
# The window stage: builds the window platform with its tests, checks its
# includes, runs every test of the build through ctest under a display
# of its own (Xvfb, no window manager) with SDL's dummy audio (the tone's
# test takes the disk audio itself), and checks the package
# (tools/check-window-package, in <build-dir>-package). As root it installs
# what is missing.
# Usage: tests/window/stage.sh [build-dir]   (default build-window)
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"
build="${1:-build-window}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

"$root/tools/ensure-deps" window-test
jobs="$(nproc 2>/dev/null || echo 2)"
[ "$jobs" -gt 6 ] && jobs=6

cmake -S "$root" -B "$build" -DQUELLIVAX_PLATFORM=window -DQUELLIVAX_TESTS=ON >/dev/null
"$root/tools/check-includes" "$build"
cmake --build "$build" -j "$jobs"
# A screen with room for the grid at twice its size; -a picks a free display.
# The window's tests read the screen back, so they run one at a time; the
# others beside them. Then the package, built on its own in Release.
cd "$build"
export SDL_AUDIODRIVER=dummy
xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" \
  ctest --output-on-failure -j "$jobs" --timeout 300 -E '^Window(Game|Platform|Repair|Scenarios)\.'
xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" \
  ctest --output-on-failure --timeout 300 -R '^Window(Game|Platform|Repair|Scenarios)\.'
"$root/tools/check-window-package" "$build-package"
