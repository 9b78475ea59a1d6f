#!/usr/bin/env bash
# The keyboard of a terminal, the output a pipe nobody reads: nothing shows,
# the answers still arrive, the game ends with status 0 and the terminal given
# back.
. "$(dirname "$0")/../lib/game.sh"
need_tmux
# The pipe's reader has gone before the game starts (see closed_stdout_redirected.sh).
start_in_pane 'mkfifo "$WORK/fifo"; exec 3<>"$WORK/fifo" 4>"$WORK/fifo" 3<&-
"${GAME[@]}" >&4; echo "$?" > "$WORK/game-status"'
wait_mode_taken 5
type_lines 5 q ""
wait_file "$WORK/game-status" 10
after_game
check "the game ends with status 0 (got $(cat "$WORK/game-status"))" [ "$(cat "$WORK/game-status")" = 0 ]
if screen | grep -q 'QUELLIVAX'; then fail "a screen was drawn through the closed pipe"; show_screen; fi
finish
