#!/usr/bin/env bash
# The terminal resized while the factory works, smaller, larger, and too small
# for the screen: the next tick draws the whole working screen in the new
# size, the minutes go on, and the game ends normally with the terminal given back.
. "$(dirname "$0")/../lib/game.sh"
need_tmux

# The working screen whole: its first line and every line of its layout.
working_screen_drawn() {
    local text
    text=$(screen)
    [ "$(head -n 1 <<<"$text")" = "SYSTEM: WORKING" ] &&
        grep -qx "SPEED:  5" <<<"$text" && grep -qx "ROBOT STATUS" <<<"$text" &&
        grep -q "^TULKI-" <<<"$text" && grep -q "^MINUTES ELAPSED: [0-9]" <<<"$text" &&
        grep -qx "TO STOP PRESS S" <<<"$text"
}

wait_working_screen() {
    local limit=$(($(now_ms) + 5000))
    until working_screen_drawn; do
        [ "$(now_ms)" -lt "$limit" ] || { fail "no whole working screen after $1"; show_screen; return 1; }
        sleep 0.05
    done
}

minutes() { screen | sed -n 's/^MINUTES ELAPSED: *//p'; }

start_game
wait_for "INPUT SPEED (1-5)"
type_lines 5
wait_for "ENTER S TO START OR Q TO QUIT."
type_lines s
wait_for "TO STOP PRESS S"
for size in "50 15" "30 14" "100 30" "80 25"; do
    set -- $size
    # Halfway through a tick's wait.
    sleep 0.4
    tm resize-window -t game -x "$1" -y "$2"
    before=$(minutes)
    wait_working_screen "a resize to $1x$2"
    check "the pane is $1 columns" [ "$(tm display-message -p -t game '#{pane_width}')" = "$1" ]
    wait_for "MINUTES ELAPSED: $((before + 1))" 5
done
# Too small for the screen, then back: the game went on in between.
before=$(minutes)
tm resize-window -t game -x 12 -y 4
sleep 1.5
tm resize-window -t game -x 80 -y 25
wait_working_screen "a resize from 12x4 back to 80x25"
check "the minutes went on while the terminal was too small" [ "$(minutes)" -ge $((before + 1)) ]
tm send-keys -t game s
wait_for "SYSTEM: STOPPED" 5
type_lines 5 q ""
wait_for "GAME OVER !"
after_game
check "status 0" status_is 0
finish
