#!/usr/bin/env bash
# Standard output a pipe nobody reads any more: every write fails, and the game
# still plays to its end with status 0 and the terminal given back.
. "$(dirname "$0")/lib.sh"

# Redirected input: a speed, quit, and the final line.
{ sleep 0.3; printf '5\nq\n\n' | timeout 10 "$GAME" 2>"$WORK/errors"; echo $? >"$WORK/plain-status"; } | true
check "the game ends with status 0 on a closed pipe (got $(cat "$WORK/plain-status"))" \
    [ "$(cat "$WORK/plain-status")" = 0 ]
check "nothing on standard error" [ ! -s "$WORK/errors" ]

# Standard output closed, not merely unread.
status=0
printf '5\nq\n\n' | timeout 10 "$GAME" >&- 2>"$WORK/errors" || status=$?
check "the game ends with status 0 with standard output closed (got $status)" [ "$status" = 0 ]

# The keyboard of a terminal, the output a closed pipe: nothing shows, the
# answers still arrive; the reader has ended before the game writes.
start_in_pane '(sleep 0.3; "$GAME"; echo "$?" > "$WORK/game-status") | true'
wait_mode_taken 5
type_lines 5 q ""
wait_file "$WORK/game-status" 10
after_game
check "the game ends with status 0 (got $(cat "$WORK/game-status"))" [ "$(cat "$WORK/game-status")" = 0 ]
if screen | grep -q 'QUELLIVAX'; then fail "a screen was drawn through the closed pipe"; show_screen; fi
finish
