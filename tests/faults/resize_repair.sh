#!/usr/bin/env bash
# The terminal resized at the repair prompt and during the repair animation:
# the prompt and the broken robot stay on the screen, the animation runs to
# its end, and the status screen after it shows every robot OK.
. "$(dirname "$0")/../lib/game.sh"
need_tmux

start_game
run_until_breakdown 90 || finish
# Which robot broke and which part it needs is the generator's to say: the
# screen is kept as it is, and the numbers on it give the screen after the repair.
broken=$(screen)
cookies=$(($(number_after "COOKIES PRODUCED:" <<<"$broken") - $(number_after "COST (IN COOKIES):" <<<"$broken")))
left=$(number_after "MINUTES LEFT:" <<<"$broken")
# 60x20 holds the whole screen.
tm resize-window -t game -x 60 -y 20
expect_screen "$broken"
type_lines r
# The resizes come in frames that show part of the banner, with frames to
# come after each of them.
wait_until 10 "the animation under way" banner_frame 30 39
tm resize-window -t game -x 70 -y 22
wait_until 10 "the animation going on after a resize" banner_frame 10 25
tm resize-window -t game -x 80 -y 25
# 41 frames of a quarter second each, then every robot OK.
await_screen 20 "the factory repaired" stopped_screen "$cookies" "$left" "INPUT SPEED (1-5)" "?"
type_lines 5 q
await_screen 5 "the final screen" final_screen "$cookies" $((60 - left))
type_lines ""
after_game
check "status 0" status_is 0
finish
