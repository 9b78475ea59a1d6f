#!/usr/bin/env bash
# Standard input ending while the factory runs: the game goes on to the next
# request, the repair prompt after a breakdown (or the final screen after a
# victory in the 20th minute, should no robot break down before), and ends
# there through its final screen with status 0 and no repair paid.
. "$(dirname "$0")/../lib/game.sh"

status=0
printf '5\ns\n' | bounded 60 "${GAME[@]}" >"$WORK/output" 2>"$WORK/errors" || status=$?
text=$(tr -d '\r' <"$WORK/output")
check "status 0 (got $status)" [ "$status" = 0 ]
check "nothing on standard error" [ ! -s "$WORK/errors" ]
check "one final screen, at the end" [ "$(grep -c '^GAME OVER !$' <<<"$text")" = 1 ]
check "the factory ran" grep -q '^SYSTEM: WORKING$' <<<"$text"
if grep -q '^ENTER R TO REPLACE BROKEN PART$' <<<"$text"; then
    echo "a robot broke down: the input ended at the repair prompt"
    check "no repair without an answer" sh -c "! grep -q 'REPLACING PART' '$WORK/output'"
    check "the repair prompt comes right before the final screen" \
        [ "$(grep -v '^$' <<<"$text" | grep -B1 -m1 '^GAME OVER !$' | head -n 1)" = "ENTER R TO REPLACE BROKEN PART" ]
else
    echo "no robot broke down: the input ended at the final screen"
    check "a victory in the 20th minute" grep -qx 'You did it!' <<<"$text"
fi
finish
