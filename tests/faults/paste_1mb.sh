#!/usr/bin/env bash
# 1 MB pasted into one answer: the field is cut at 4096 bytes, the game goes on
# at the next request, and the time grows with the size, not with its square.
. "$(dirname "$0")/lib.sh"

megabyte=1048576

# Redirected input: a field of 1 MB, then a speed and quit. The cut field is
# no speed, so the request comes again and takes the 5.
{ head -c $megabyte /dev/zero | tr '\0' 'x'; printf ',5\nq\n\n'; } >"$WORK/input"
start=$(now_ms)
status=0
timeout 20 "$GAME" <"$WORK/input" >"$WORK/output" || status=$?
elapsed=$(($(now_ms) - start))
text=$(tr -d '\r' <"$WORK/output")
check "redirected: status 0 (got $status)" [ "$status" = 0 ]
check "redirected: the speed after the long field is taken" grep -qxF "ENTER S TO START OR Q TO QUIT." <<<"$text"
check "redirected: the game ends through its final screen" grep -qxF "GAME OVER !" <<<"$text"
check "redirected: 1 MB is read in under 5 s (took $elapsed ms)" [ "$elapsed" -lt 5000 ]
echo "redirected 1 MB field: $elapsed ms"

# The terminal: a speed followed by 1 MB of blanks, pasted at the speed
# request, then a speed, quit and the final line typed behind it. Keys beyond
# what the key queue holds are dropped, so the pasted answer that arrives is
# the speed with at most 4095 blanks behind it, or only blanks; either way the
# typed lines end the game.
start_game
wait_for "INPUT SPEED (1-5)"
{ printf 5; head -c $((megabyte - 1)) /dev/zero | tr '\0' ' '; } >"$WORK/paste"
tm load-buffer -b big "$WORK/paste"
start=$(now_ms)
tm paste-buffer -d -b big -t fault
KEY_GAP=0 type_lines "" 5 q ""
wait_for "GAME OVER !" 60
elapsed=$(($(now_ms) - start))
echo "terminal 1 MB paste: $elapsed ms"
check "terminal: the game is over in under 30 s after the paste (took $elapsed ms)" [ "$elapsed" -lt 30000 ]
after_game
check "terminal: status 0" status_is 0
finish
