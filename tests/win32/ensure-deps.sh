#!/usr/bin/env bash
# Installs what the Win32 build needs (mingw-w64), and with "test" also what its
# tests need (Wine, tmux), when missing; as root on Debian, else says what to install.
set -u
missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=(g++-mingw-w64-x86-64)
if [ "${1:-}" = test ]; then
  command -v wine >/dev/null 2>&1 || missing+=(wine wine64 fonts-wine)
  command -v tmux >/dev/null 2>&1 || missing+=(tmux)
fi
exec "$(dirname "$0")/../../tools/install-packages" "the Win32 build" "${missing[@]}"
