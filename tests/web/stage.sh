#!/usr/bin/env bash
# The web stage: checks the page's includes, builds the page, its tests and
# the runtime, console and game tests with Emscripten, runs those under Node and the page's tests in headless
# Chromium and headless Firefox, all through ctest. As root it installs what
# is missing.
# Usage: tests/web/stage.sh [build-dir]   (default build-web)
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"
build="${1:-build-web}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

"$root/tools/ensure-deps" web-test
# Debian's Emscripten finds its Node modules (acorn) only on NODE_PATH.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
jobs="$(nproc 2>/dev/null || echo 2)"
[ "$jobs" -gt 8 ] && jobs=8

emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=MinSizeRel -DQUELLIVAX_TESTS=ON >/dev/null
# The page's libraries include only what they link.
"$root/tools/check-includes" "$build"
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 300
