#!/usr/bin/env bash
# On a terminal, standard input a pipe that ends after the speed: the screens
# are drawn on the terminal, the game ends through its final screen with
# status 0, and the terminal mode is the one from before.
. "$(dirname "$0")/../lib/game.sh"
need_tmux
start_in_pane 'printf "5\\n" | exec_game'
wait_file "$WORK/pid"
wait_for "GAME OVER !"
after_game
check "status 0 on the terminal" status_is 0
finish
