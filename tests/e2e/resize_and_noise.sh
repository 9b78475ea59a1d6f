#!/usr/bin/env bash
# Random bytes typed into an answer, the terminal resized to 1x1 and to
# 400x150 in the line editor and during ticks: the game goes on, ends with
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
wait_count "INPUT SPEED (1-5)" 2
# A 1x1 terminal shows the top-left corner, a large one the kept cells.
tm resize-window -t game -x 1 -y 1
wait_for "Q" 2
tm resize-window -t game -x 400 -y 150
wait_for "QU" 2
tm resize-window -t game -x 80 -y 25
tm send-keys -t game 4 Enter
wait_for "ENTER S TO START OR Q TO QUIT."
tm send-keys -t game s Enter
wait_for "SYSTEM: WORKING"
tm resize-window -t game -x 1 -y 1
# A whole tick at 1x1: the corner goes blank with the tick's clear and beep,
# then shows the working screen's first letter again.
wait_screen "" 3
wait_screen "S" 3
tm resize-window -t game -x 400 -y 150
wait_for "MINUTES ELAPSED: 3" 5
tm resize-window -t game -x 80 -y 25
wait_for "MINUTES ELAPSED: 4" 5
tm send-keys -t game s
wait_for "INPUT SPEED (1-5)"
tm send-keys -t game 1 Enter
wait_for "ENTER S TO START OR Q TO QUIT."
tm send-keys -t game q Enter
wait_for "GAME OVER !"
tm send-keys -t game Enter
after_game
check "exit status 0" status_is 0
finish
