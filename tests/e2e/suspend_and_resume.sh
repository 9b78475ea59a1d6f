#!/usr/bin/env bash
# Ctrl+Z at a prompt gives the shell the terminal in its own mode, with the
# prompt in the first column; fg gives the game the terminal again and shows
# its screen as it was; the game then plays to its end.
. "$(dirname "$0")/../lib/game.sh"
need_tmux
start_game
wait_for "INPUT SPEED (1-5)"
tm send-keys -t "$PANE" 1
wait_for "? 1"
tm send-keys -t "$PANE" C-z
wait_until 5 "the shell to take the terminal" shell_has_terminal
PANE_TTY=$(tm display-message -p -t "$PANE" '#{pane_tty}')
check "the terminal mode from before while the game is stopped" \
    [ "$(stty -g <"$PANE_TTY")" = "$(cat "$WORK/mode")" ]
wait_until 5 "the shell's prompt in the first column of the last line" last_line_is '$'
tm send-keys -t "$PANE" fg Enter
wait_mode_taken
expect_screen "${FIRST_SCREEN[@]}" "INPUT SPEED (1-5)" "? 1"
tm send-keys -t "$PANE" Enter
wait_for "ENTER S TO START OR Q TO QUIT."
type_lines q
wait_for "GAME OVER !"
type_lines ""
after_game
check "exit status 0" status_is 0
finish
