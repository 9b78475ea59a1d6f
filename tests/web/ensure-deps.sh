#!/usr/bin/env bash
# Installs what the page's build needs (Emscripten, Node and npm, the page's
# npm packages from platform/web/package-lock.json), and with "test" also what
# its tests need (GoogleTest's sources, Chromium, Firefox ESR, a monospace
# font and the tests' npm packages from tests/web/package-lock.json), when
# missing; as root on Debian, else says what to install.
set -u
cd "$(dirname "$0")/../.."
missing=()
command -v emcc >/dev/null 2>&1 || missing+=(emscripten)
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
folders=(platform/web)
if [ "${1:-}" = test ]; then
  [ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
  command -v chromium >/dev/null 2>&1 || missing+=(chromium)
  command -v firefox-esr >/dev/null 2>&1 || missing+=(firefox-esr)
  [ -f /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf ] || missing+=(fonts-dejavu-core)
  folders+=(tests/web)
fi
tools/install-packages "the web build" "${missing[@]}" || exit 1
# npm keeps a copy of the lock it installed from; a newer lock installs again.
for folder in "${folders[@]}"; do
  if [ ! -f "$folder/node_modules/.package-lock.json" ] || [ "$folder/package-lock.json" -nt "$folder/node_modules/.package-lock.json" ]; then
    echo "installing the npm packages of $folder (npm ci)"
    (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error) || exit 1
  fi
done
