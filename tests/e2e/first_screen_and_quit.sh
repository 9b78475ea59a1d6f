#!/usr/bin/env bash
# The first screen and the prompt, editing inside an answer, keys that insert
# nothing, "q" to the final screen and exit status 0, the terminal mode back.
. "$(dirname "$0")/../lib/game.sh"
need_tmux
start_game
expect_screen "${FIRST_SCREEN[@]}" "INPUT SPEED (1-5)" "?"
tm send-keys -t game a b c Left Left X
wait_for "? aXbc"
tm send-keys -t game Enter
# "aXbc" is no speed: asked again. Then 5 with F5, Page Up, Home and End in
# between, which insert nothing.
wait_for "? aXbc
INPUT SPEED (1-5)"
tm send-keys -t game 5 F5 PPage
tm send-keys -t game Home End
tm send-keys -t game Enter
expect_screen "${FIRST_SCREEN[@]}" "INPUT SPEED (1-5)" "? aXbc" "INPUT SPEED (1-5)" "? 5" \
    "ENTER S TO START OR Q TO QUIT." "?"
tm send-keys -t game q Enter
expect_screen "GAME OVER !" "Your factory made 0 cookies" "in 0 minutes" "?"
tm send-keys -t game Enter
after_game
check "exit status 0" status_is 0
finish
