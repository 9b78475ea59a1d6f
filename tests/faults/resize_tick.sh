#!/usr/bin/env bash
# The terminal resized while the factory works, smaller, larger, and too small
# for the screen: a tick begun after the resize draws the whole working screen
# in the new size, the minutes go on, and the game ends normally with the
# terminal given back.
. "$(dirname "$0")/../lib/game.sh"
need_tmux

# At speed 2 no robot is in danger for 23 minutes, far beyond this test's.
start_game
wait_for "INPUT SPEED (1-5)"
type_lines 2
wait_for "ENTER S TO START OR Q TO QUIT."
type_lines s
await_screen 10 "the working screen" working_screen_after 2 -1
for size in "50 15" "30 14" "100 30" "80 25"; do
    set -- $size
    wait_until 5 "the minute shown" minute_shown
    tm resize-window -t game -x "$1" -y "$2"
    check "the pane is $1 columns" [ "$(tm display-message -p -t game '#{pane_width}')" = "$1" ]
    # The tick after the next: the next may have begun before the resize.
    await_screen 5 "a working screen at $1x$2 after minute $((MINUTE + 1))" working_screen_after 2 $((MINUTE + 1))
done

# Too small for the screen, then back: the game went on in between. At 20x4
# a tick shows the rows above the cursor, cut at 20 columns: the screen is
# drawn as at full size.
small_tick_after() {
    local minute cookies
    minute=$(shown_number "MINUTES ELAPSED:")
    [ -n "$minute" ] && [ "$minute" -gt "$1" ] || return 1
    cookies="COOKIES PRODUCED: $(number_text $((10 * minute)))"
    printf '%s\n' "${cookies:0:20}" "MINUTES ELAPSED: $minute" "TO STOP PRESS S"
}
wait_until 5 "the minute shown" minute_shown
tm resize-window -t game -x 20 -y 4
await_screen 5 "a tick at 20x4 after minute $((MINUTE + 1))" small_tick_after $((MINUTE + 1))
wait_until 5 "the minute shown at 20x4" minute_shown
tm resize-window -t game -x 80 -y 25
await_screen 5 "a working screen at 80x25 after minute $((MINUTE + 1))" working_screen_after 2 $((MINUTE + 1))

tm send-keys -t game s
await_screen 5 "the stopped factory" stopped_after_run 2 "INPUT SPEED (1-5)" "?"
cookies=$(shown_number "COOKIES PRODUCED:")
minutes=$((60 - $(shown_number "MINUTES LEFT:")))
type_lines 5 q
await_screen 5 "the final screen" final_screen "$cookies" "$minutes"
type_lines ""
after_game
check "status 0" status_is 0
finish
