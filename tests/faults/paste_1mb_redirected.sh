#!/usr/bin/env bash
# 1 MB as one redirected answer: the field is cut at 4096 bytes, the game goes
# on at the next request, and the time grows with the size, not with its square.
. "$(dirname "$0")/../lib/game.sh"

# A field of 1 MB, then a speed and quit. The cut field is no speed, so the
# request comes again and takes the 5.
{ head -c 1048576 /dev/zero | tr '\0' 'x'; printf ',5\nq\n\n'; } >"$WORK/input"
start=$(now_ms)
status=0
bounded 20 "${GAME[@]}" <"$WORK/input" >"$WORK/output" || status=$?
elapsed=$(($(now_ms) - start))
text=$(tr -d '\r' <"$WORK/output")
check "redirected: status 0 (got $status)" [ "$status" = 0 ]
check "redirected: the speed after the long field is taken" grep -qxF "ENTER S TO START OR Q TO QUIT." <<<"$text"
check "redirected: the game ends through its final screen" grep -qxF "GAME OVER !" <<<"$text"
check "redirected: 1 MB is read in under 5 s (took $elapsed ms)" [ "$elapsed" -lt 5000 ]
echo "redirected 1 MB field: $elapsed ms"
finish
