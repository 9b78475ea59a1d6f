#!/usr/bin/env bash
# The Win32 stage: checks the build's includes, cross-builds the program and
# its tests with mingw-w64 and runs the tests under Wine in a private prefix
# inside the build directory.
# As root it installs mingw-w64, Wine and tmux when they are missing.
# Usage: tests/win32/stage.sh [build-dir]   (default build-win32)
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"
build="${1:-build-win32}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

"$root/tools/ensure-deps" win32-test

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DQUELLIVAX_TESTS=ON >/dev/null
# The Win32 build's libraries include only what they link.
"$root/tools/check-includes" "$build"
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

# The tests use this prefix too (see tests/win32/CMakeLists.txt). Its server and
# services start here with their streams on /dev/null, so that none of them
# holds ctest's output pipe; the server is stopped on every way out, and gone
# before the stage ends. The server stays up for the whole stage: it can start
# only in a prefix folder that is there, and without it the first program's
# own server ends whenever no program runs, its services with it, to start
# afresh with the next test.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
stop_server() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1 || true
}
trap stop_server EXIT
trap 'exit 143' TERM INT
mkdir -p "$WINEPREFIX"
# Status 2: a server of this prefix runs already.
wineserver -p </dev/null >/dev/null 2>&1 || [ $? -eq 2 ] || { echo "stage: the Wine server did not start" >&2; exit 1; }
# The prefix's services live for the whole stage, started without address
# randomization as cmake/wine-run starts every program (it says why).
setarch "$(uname -m)" -R wineboot -i </dev/null >/dev/null 2>&1

cd "$build"
timeout --kill-after=10 900 ctest --output-on-failure --timeout 300
