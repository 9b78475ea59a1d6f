#!/usr/bin/env bash
# The Win32 program under Wine in a real terminal (a tmux pane of 80x25): the
# first screen, an edited answer, a start and a stop, the final screen and the
# exit status. Wine draws a screen call by call, so every screen is waited
# for whole.
# Usage: wine-terminal.sh path/to/quellivax.exe path/to/wine-run
# Exits 77 (skipped) when Wine or tmux is missing.
command -v wine >/dev/null 2>&1 || { echo "skipped: Wine is not installed"; exit 77; }
exe=$1
wine_run=$2
. "$(dirname "$0")/../lib/game.sh" "$wine_run" "$exe"
need_tmux

# The first screen, then an answer edited with Left before Enter: "x", Left,
# "2" makes "2x", a speed of 2.
start_game
expect_screen -t 60 "${FIRST_SCREEN[@]}" "INPUT SPEED (1-5)" "?" || finish
wait_mode_taken 30
tm send-keys -t game x Left 2
wait_for "? 2x" 10
tm send-keys -t game Enter
expect_screen "${FIRST_SCREEN[@]}" "INPUT SPEED (1-5)" "? 2x" "ENTER S TO START OR Q TO QUIT." "?"

# Start, see the working screen, stop with s at the end of the tick: the
# minutes left then say how many ticks ran (one, or more on a slow machine).
tm send-keys -t game s Enter
await_screen 10 "the working screen" working_screen_after 2 -1
tm send-keys -t game s
await_screen 10 "the stopped factory" stopped_after_run 2 "INPUT SPEED (1-5)" "?"
ticks=$((60 - $(shown_number "MINUTES LEFT:")))

# Quit: the final screen with the counts so far, one more line, exit status 0.
tm send-keys -t game 1 Enter
wait_for "ENTER S TO START OR Q TO QUIT." 10
tm send-keys -t game q Enter
await_screen 10 "the final screen after a quit" final_screen $((10 * ticks)) "$ticks"
tm send-keys -t game Enter
after_game 30
check "exit status 0" status_is 0
finish
