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
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "installing for the Win32 build: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null && apt-get install -y -qq "${missing[@]}" >/dev/null && exit 0
fi
echo "the Win32 build needs these packages: ${missing[*]} (e.g. sudo apt-get install ${missing[*]})" >&2
exit 1
