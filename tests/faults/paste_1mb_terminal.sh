#!/usr/bin/env bash
# 1 MB pasted into one answer on a terminal: a speed followed by 1 MB of
# blanks, pasted at the speed request, then a speed, quit and the final line
# typed behind it. Keys beyond what the key queue holds are dropped, so the
# pasted answer that arrives is the speed with at most 4095 blanks behind it,
# or only blanks; either way the typed lines end the game.
. "$(dirname "$0")/../lib/game.sh"
need_tmux
start_game
wait_for "INPUT SPEED (1-5)"
{ printf 5; head -c $((1048576 - 1)) /dev/zero | tr '\0' ' '; } >"$WORK/paste"
tm load-buffer -b big "$WORK/paste"
start=$(now_ms)
tm paste-buffer -d -b big -t game
type_lines "" 5 q ""
wait_for "GAME OVER !" 60
elapsed=$(($(now_ms) - start))
echo "terminal 1 MB paste: $elapsed ms"
check "terminal: the game is over in under 30 s after the paste (took $elapsed ms)" [ "$elapsed" -lt 30000 ]
after_game
check "terminal: status 0" status_is 0
finish
