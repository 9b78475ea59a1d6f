#!/usr/bin/env bash
# The real binary with standard input and output redirected: the exact bytes
# it writes for a script of answers, and a quick end when the input runs out.
. "$(dirname "$0")/../lib/game.sh"

crlf() { printf '%s\r\n' "$@"; }

# The first status screen, as bytes: CR LF line ends, blanks to the print zone.
first_screen() { crlf "${FIRST_SCREEN[@]}"; }

nothing_made() { crlf "GAME OVER !" "Your factory made 0 cookies" "in 0 minutes"; }

# expect_output <name> <input as a printf format>: runs the game on the input
# and compares what it writes with $WORK/expected.
expect_output() {
    local start status elapsed
    # shellcheck disable=SC2059
    printf "$2" >"$WORK/input"
    start=$(now_ms)
    status=0
    bounded 10 "${GAME[@]}" <"$WORK/input" >"$WORK/output" 2>"$WORK/errors" || status=$?
    elapsed=$(($(now_ms) - start))
    check "$1: exit status $status" [ "$status" -eq 0 ]
    if ! cmp -s "$WORK/expected" "$WORK/output"; then
        fail "$1: output differs (expected, then got):"
        od -c "$WORK/expected" | head -60
        echo "---"
        od -c "$WORK/output" | head -60
    fi
    if [ -s "$WORK/errors" ]; then
        fail "$1: wrote to standard error:"
        cat "$WORK/errors"
    fi
    # Nothing waits in these games: an ended input ends the game at once.
    check "$1: took $elapsed ms" [ "$elapsed" -le 2000 ]
}

# Wrong speeds are asked for again, an unknown start answer is ignored, q quits.
{ first_screen; crlf "INPUT SPEED (1-5)" "INPUT SPEED (1-5)" "INPUT SPEED (1-5)" \
    "ENTER S TO START OR Q TO QUIT."; nothing_made; } > "$WORK/expected"
expect_output "answers" '0\n7\n5\nx\nq\n\n'

# The input ends at the start request: the game is over with the counts so far.
{ first_screen; crlf "INPUT SPEED (1-5)" "ENTER S TO START OR Q TO QUIT."; nothing_made; } > "$WORK/expected"
expect_output "early end" '2.5\n'

# No input at all.
{ first_screen; crlf "INPUT SPEED (1-5)"; nothing_made; } > "$WORK/expected"
expect_output "empty input" ""

# Windows line ends and a last line without one.
{ first_screen; crlf "INPUT SPEED (1-5)" "INPUT SPEED (1-5)" "ENTER S TO START OR Q TO QUIT."; nothing_made; } > "$WORK/expected"
expect_output "CR LF" 'abc\r\n5\r\nS\r\nq'
finish
