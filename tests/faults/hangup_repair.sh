#!/usr/bin/env bash
# A hang-up during the repair animation: the close request ends the game at
# once, as the hang-up ends a process, with the terminal mode from before and
# the shell's prompt back on the screen.
. "$(dirname "$0")/../lib/game.sh"
need_tmux

start_game
run_until_breakdown 90 || finish
type_lines r
# Under way, with more than 24 frames of a quarter second to come.
wait_until 10 "the animation under way" banner_frame 25 39
sent=$(now_ms)
kill -HUP "$(cat "$WORK/pid")"
after_game 5
elapsed=$(($(now_ms) - sent))
check "ended by the hang-up (status $(cat "$WORK/status"), expected 129)" status_is 129
check "ended within 3 s of the hang-up, not after the animation (took $elapsed ms)" [ "$elapsed" -lt 3000 ]
wait_until 5 "the shell's prompt back on the last line" last_line_is '$'
finish
