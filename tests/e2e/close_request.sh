#!/usr/bin/env bash
# A termination signal at a prompt ends the game with the terminal mode back.
. "$(dirname "$0")/../lib/game.sh"
need_tmux
start_game
wait_for "INPUT SPEED (1-5)"
tm send-keys -t game 1 2
wait_for "? 12"
kill -TERM "$(cat "$WORK/pid")"
after_game
check "ended by SIGTERM" status_is 143
finish
