#!/usr/bin/env bash
# Random bytes typed into an answer, the terminal resized to 1x1 and to
# 400x150 in the line editor and during ticks (and to 16x2): the game goes on, ends with
# exit status 0, and the terminal mode is back.
. "$(dirname "$0")/../lib/game.sh"
need_tmux
start_game
wait_for "INPUT SPEED (1-5)"
# Fixed pseudo-random bytes without digits and without the bytes the terminal
# turns into signals or line ends (Ctrl+C, Ctrl+Z, Ctrl+\, CR, LF).
noise=$(awk 'BEGIN { srand(7); n = 0; while (n < 300) { b = int(rand() * 256);
    if (b == 3 || b == 10 || b == 13 || b == 26 || b == 28 || (b >= 48 && b <= 57)) continue;
    printf "%02x ", b; n++ } }')
# shellcheck disable=SC2086
tm send-keys -t game -H $noise
tm send-keys -t game Enter
# The noise is no speed: below its echo the speed is asked for again. What
# the echo shows is the decoder's to say; the screen is kept as it is then.
asked_again() {
    local text
    text=$(screen)
    [ "$(head -n 11 <<<"$text")" = "$(printf '%s\n' "${FIRST_SCREEN[@]}" "INPUT SPEED (1-5)")" ] &&
        [ "$(tail -n 2 <<<"$text")" = "$(printf '%s\n' "INPUT SPEED (1-5)" "?")" ]
}
wait_until 10 "the speed asked for again below the noise" asked_again
kept=$(screen)
# A 1x1 terminal shows the cell of the cursor, blank behind the prompt; a
# large one the kept cells.
tm resize-window -t game -x 1 -y 1
expect_screen ""
tm resize-window -t game -x 400 -y 150
expect_screen "$kept"
tm resize-window -t game -x 80 -y 25
expect_screen "$kept"
tm send-keys -t game 4 Enter
wait_for "ENTER S TO START OR Q TO QUIT."
tm send-keys -t game s Enter
await_screen 10 "the working screen" working_screen_after 4 -1
wait_until 5 "the minute shown" minute_shown
tm resize-window -t game -x 1 -y 1
expect_screen -t 3 ""
# A whole tick at 16x2: the window follows the cursor to the top with the
# tick's clear and beep, then down to the rows above it again.
tm resize-window -t game -x 16 -y 2
expect_screen -t 3 ""
expect_screen -t 3 "TO STOP PRESS S"
# The ticks go on at 400x150 and back at 80x25, each drawn whole.
tm resize-window -t game -x 400 -y 150
await_screen 5 "a working screen at 400x150 after minute $MINUTE" working_screen_after 4 "$MINUTE"
wait_until 5 "the minute shown" minute_shown
tm resize-window -t game -x 80 -y 25
# The tick after the next: the next may have begun at 400x150.
await_screen 5 "a working screen at 80x25 after minute $((MINUTE + 1))" working_screen_after 4 $((MINUTE + 1))
tm send-keys -t game s
await_screen 5 "the stopped factory" stopped_after_run 4 "INPUT SPEED (1-5)" "?"
cookies=$(shown_number "COOKIES PRODUCED:")
minutes=$((60 - $(shown_number "MINUTES LEFT:")))
tm send-keys -t game 1 Enter
wait_for "ENTER S TO START OR Q TO QUIT."
tm send-keys -t game q Enter
await_screen 5 "the final screen" final_screen "$cookies" "$minutes"
tm send-keys -t game Enter
after_game
check "exit status 0" status_is 0
finish
