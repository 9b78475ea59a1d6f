#!/usr/bin/env bash
# Standard input ending at each prompt, or closed from the start: the game ends
# at once through its final screen with status 0.
. "$(dirname "$0")/../lib/game.sh"

# What was typed before the input ends, and the last request shown before the final screen.
cases=(
    ""              "INPUT SPEED (1-5)"
    "9\n"           "INPUT SPEED (1-5)"
    "5\n"           "ENTER S TO START OR Q TO QUIT."
    "5\nx\n"        "ENTER S TO START OR Q TO QUIT."
    "5\nq\n"        "GAME OVER !"
    "5\nq"          "GAME OVER !"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    typed=${cases[i]}
    last=${cases[i + 1]}
    # shellcheck disable=SC2059
    printf "$typed" >"$WORK/input"
    status=0
    bounded 10 "${GAME[@]}" <"$WORK/input" >"$WORK/output" 2>"$WORK/errors" || status=$?
    text=$(tr -d '\r' <"$WORK/output")
    check "input '$typed': status 0 (got $status)" [ "$status" = 0 ]
    check "input '$typed': nothing on standard error" [ ! -s "$WORK/errors" ]
    check "input '$typed': one final screen" [ "$(grep -c '^GAME OVER !$' <<<"$text")" = 1 ]
    check "input '$typed': the final screen ends the output" \
        [ "$(tail -n 3 <<<"$text" | head -n 1)" = "GAME OVER !" ]
    before_end=$(grep -v '^$' <<<"$text" | grep -B1 -m1 '^GAME OVER !$' | head -n 1)
    [ "$last" = "GAME OVER !" ] || check "input '$typed': '$last' comes right before the final screen (got '$before_end')" \
        [ "$before_end" = "$last" ]
done

# Standard input closed, not merely empty.
status=0
bounded 10 "${GAME[@]}" <&- >"$WORK/output" 2>"$WORK/errors" || status=$?
check "closed standard input: status 0 (got $status)" [ "$status" = 0 ]
check "closed standard input: the final screen" grep -q '^GAME OVER !' "$WORK/output"
finish
