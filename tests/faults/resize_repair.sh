#!/usr/bin/env bash
# The terminal resized at the repair prompt and during the repair animation:
# the prompt and the broken robot stay on the screen, the animation runs to
# its end, and the status screen after it shows every robot OK.
. "$(dirname "$0")/../lib/game.sh"
need_tmux

start_game
run_until_breakdown 90 || finish
tm resize-window -t game -x 60 -y 20
sleep 0.5
wait_for "ENTER R TO REPLACE BROKEN PART" 3
wait_for "-BROKEN" 3
type_lines r
wait_for "REPLACING PART" 5
sleep 0.5
tm resize-window -t game -x 70 -y 22
sleep 0.5
tm resize-window -t game -x 80 -y 25
# 41 frames of a quarter second each.
wait_for "INPUT SPEED (1-5)" 20
check "after the repair every robot is OK" [ "$(screen | grep -c -- '-OK$')" = 4 ]
type_lines 5 q ""
wait_for "GAME OVER !"
after_game
check "status 0" status_is 0
finish
