#!/usr/bin/env bash
# Installs what the page's build needs (Emscripten, Node and npm, the npm
# packages from platform/web/package-lock.json), and with "test" also what its
# tests need (GoogleTest's sources, Chromium and a monospace font), when
# missing; as root on Debian, else says what to install.
set -u
cd "$(dirname "$0")/../.."
missing=()
command -v emcc >/dev/null 2>&1 || missing+=(emscripten)
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ "${1:-}" = test ]; then
  [ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
  command -v chromium >/dev/null 2>&1 || missing+=(chromium)
  [ -f /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf ] || missing+=(fonts-dejavu-core)
fi
tools/install-packages "the web build" "${missing[@]}" || exit 1
# npm keeps a copy of the lock it installed from; a newer lock installs again.
web=platform/web
if [ ! -f "$web/node_modules/.package-lock.json" ] || [ "$web/package-lock.json" -nt "$web/node_modules/.package-lock.json" ]; then
  echo "installing the page's npm packages (npm ci)"
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error) || exit 1
fi
