#!/usr/bin/env bash
# The Win32 program under Wine in a real terminal (a tmux pane of 80x25): the
# first screen, an edited answer, a start and a stop, the final screen and the
# exit status.
# Usage: wine-terminal.sh path/to/quellivax.exe path/to/wine-run
# Exits 77 (skipped) when Wine or tmux is missing.
command -v wine >/dev/null 2>&1 || { echo "skipped: Wine is not installed"; exit 77; }
exe=$1
wine_run=$2
. "$(dirname "$0")/../lib/game.sh" "$wine_run" "$exe"
need_tmux

first_screen=$(printf '%s\n' "${FIRST_SCREEN[@]}" "INPUT SPEED (1-5)" "?")

# The first screen, then an answer edited with Left before Enter: "x", Left,
# "2" makes "2x", a speed of 2.
start_game
wait_line "?" 60 || finish
check "the first screen" screen_is "$first_screen"
tm send-keys -t game x Left 2
wait_line "? 2x" 10
tm send-keys -t game Enter
wait_line "ENTER S TO START OR Q TO QUIT." 10
check "the edited speed is taken and the start request follows" screen_is "$first_screen 2x
ENTER S TO START OR Q TO QUIT.
?"

# Start, see the working screen, stop with s at the end of the tick.
tm send-keys -t game s Enter
wait_line "SYSTEM: WORKING" 10 && wait_line "SPEED:  2" 5 && wait_line "TO STOP PRESS S" 10
tm send-keys -t game s
wait_line "SYSTEM: STOPPED" 10 && wait_line "INPUT SPEED (1-5)" 10
# The stop comes at the end of the tick the key arrived in: one tick, or
# more on a slow machine; at speed 2 each makes 10 cookies.
left=$(screen | sed -n 's/^MINUTES LEFT:  \([0-9]*\)$/\1/p')
if [ -z "$left" ] || [ "$left" -ge 60 ]; then
    fail "after the stop the minutes left are not below 60:"
    show_screen
    left=59
fi
ticks=$((60 - left))

# Quit: the final screen with the counts so far, one more line, exit status 0.
tm send-keys -t game 1 Enter
wait_line "ENTER S TO START OR Q TO QUIT." 10
tm send-keys -t game q Enter
wait_line "GAME OVER !" 10 && check "the final screen after a quit" screen_is "GAME OVER !
Your factory made $((10 * ticks)) cookies
in $ticks minutes
?"
tm send-keys -t game Enter
after_game 30
check "exit status 0" status_is 0
finish
