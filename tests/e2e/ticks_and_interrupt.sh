#!/usr/bin/env bash
# Speed 5 and s start the factory; s during a tick brings the status screen
# within a second; Ctrl+C then ends the game with the terminal mode back and
# the cursor below the game's last line.
. "$(dirname "$0")/../lib/game.sh"
need_tmux
start_game
wait_for "INPUT SPEED (1-5)"
tm send-keys -t game 5 Enter
wait_for "ENTER S TO START OR Q TO QUIT."
tm send-keys -t game s Enter
await_screen 10 "the working screen" working_screen_after 5 -1
tm send-keys -t game s
wait_for "SYSTEM: STOPPED" 1
await_screen 10 "the stopped factory" stopped_after_run 5 "INPUT SPEED (1-5)" "?"
tm send-keys -t game C-c
# The release bytes leave the cursor on the line below the game's last one; the
# shell ends an interrupted job's line itself: its prompt follows an empty line.
prompt_below_an_empty_line() { [ "$(screen | tail -n 3)" = $'?\n\n$' ]; }
wait_until 5 "the shell's prompt an empty line below the game's last line" prompt_below_an_empty_line
after_game
check "ended by SIGINT" status_is 130
finish
