#!/usr/bin/env bash
# A terminal shrunk to 20x5 is a window onto the game's 80x25 screen: the
# factory stopped meanwhile draws its screen as at full size, the window
# shows the rows above the cursor, and grown back the whole screen is there;
# an answer half typed while small lands behind its prompt.
. "$(dirname "$0")/../lib/game.sh"
need_tmux

# small_stopped_screen <prompt line>: the stopped screen's rows 7 to 11, cut
# at 20 columns, for the minutes left the small window shows.
small_stopped_screen() {
    local left cookies
    left=$(shown_number "MINUTES LEFT:")
    [ -n "$left" ] || return 1
    cookies="COOKIES PRODUCED: $(number_text $((25 * (60 - left))))"
    printf '%s\n' "" "${cookies:0:20}" "MINUTES LEFT: $(number_text "$left")" "INPUT SPEED (1-5)" "$1"
}

start_game
wait_for "INPUT SPEED (1-5)"
type_lines 5 s
await_screen 10 "the working screen" working_screen_after 5 -1
tm resize-window -t game -x 20 -y 5
tm send-keys -t game s
await_screen 5 "the stopped factory at 20x5" small_stopped_screen "?"
tm resize-window -t game -x 80 -y 25
await_screen 5 "the whole stopped factory" stopped_after_run 5 "INPUT SPEED (1-5)" "?"
screen=$(screen)

tm resize-window -t game -x 20 -y 5
tm send-keys -t game -l "2."
await_screen 5 "half an answer at 20x5" small_stopped_screen "? 2."
tm resize-window -t game -x 80 -y 25
await_screen 5 "half an answer behind the prompt" printf '%s\n' "$screen 2."
type_lines 5
wait_for "ENTER S TO START OR Q TO QUIT."
type_lines q ""
after_game
check "status 0" status_is 0
finish
