#!/usr/bin/env bash
# A terminal whose type says it has no cursor addressing (TERM unset, empty or
# dumb, as a service manager or a bare environment leaves it): the game is no
# console there and writes its screens as lines of text, one below the other,
# echoing what is typed; it still ends through its final screen with status
# 0, the terminal mode back.
. "$(dirname "$0")/../lib/game.sh"
need_tmux
for term in unset empty dumb; do
    case $term in
    unset) setting="unset TERM" ;;
    empty) setting="export TERM=" ;;
    dumb) setting="export TERM=dumb" ;;
    esac
    # The pane cleared first: the game draws nothing over what was there.
    start_in_pane "printf '\\033[H\\033[J'; $setting; exec_game"
    wait_file "$WORK/pid"
    expect_screen "${FIRST_SCREEN[@]}" "INPUT SPEED (1-5)" "?"
    type_lines 5
    wait_for "ENTER S TO START OR Q TO QUIT."
    type_lines q
    expect_screen "${FIRST_SCREEN[@]}" "INPUT SPEED (1-5)" "? 5" "ENTER S TO START OR Q TO QUIT." "? q" \
        "GAME OVER !" "Your factory made 0 cookies" "in 0 minutes" "?"
    type_lines ""
    after_game
    check "TERM $term: exit status 0" status_is 0
    stop_server
    rm -f "$WORK/pid" "$WORK/mode" "$WORK/before" "$WORK/after" "$WORK/status"
done
finish
