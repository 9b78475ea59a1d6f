#!/usr/bin/env bash
# The Win32 program under Wine in a real terminal (a tmux pane of 80x25),
# ended from outside: Ctrl+C while the factory runs ends it, and the shell
# gets the terminal back in the mode it had before. Under Wine the key ends
# Wine's console, and the program with it, with status 0.
# Usage: wine-interrupt.sh path/to/quellivax.exe path/to/wine-run
# Exits 77 (skipped) when Wine or tmux is missing.
command -v wine >/dev/null 2>&1 || { echo "skipped: Wine is not installed"; exit 77; }
exe=$1
wine_run=$2
. "$(dirname "$0")/../lib/game.sh" "$wine_run" "$exe"
need_tmux

start_game
expect_screen -t 60 "${FIRST_SCREEN[@]}" "INPUT SPEED (1-5)" "?" || finish
wait_mode_taken 30
tm send-keys -t game 1 Enter
wait_for "ENTER S TO START OR Q TO QUIT." 10
tm send-keys -t game s Enter
await_screen 10 "the working screen" working_screen_after 1 -1
tm send-keys -t game C-c
after_game 30
echo "exit status after Ctrl+C: $(cat "$WORK/status" 2>/dev/null)"
finish
