#!/bin/sh
# The real binary with standard input and output redirected: the exact bytes
# it writes for a script of answers, and a quick end when the input runs out.
# Usage: sh redirected_streams.sh <game binary>
set -u
GAME=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILED=0

crlf() { printf '%s\r\n' "$@"; }

# The first status screen, as bytes: CR LF line ends, blanks to the print zone.
first_screen() {
    crlf "QUELLIVAX" "SYSTEM: STOPPED" "ROBOT STATUS" \
        "PLUVASK        MIXES DOUGH" \
        "DAXIL          ROLLS DOUGH" \
        "MORVE          CUTS COOKIES" \
        "TULKI          PUTS COOKIES IN OVEN" \
        "" "COOKIES PRODUCED:  0" "MINUTES LEFT:  60"
}

nothing_made() { crlf "GAME OVER !" "Your factory made 0 cookies" "in 0 minutes"; }

# check <name> <input as a printf format> : runs the game on the input and
# compares what it writes with $WORK/expected.
check() {
    printf "$2" > "$WORK/input"
    start=$(date +%s)
    timeout 10 "$GAME" < "$WORK/input" > "$WORK/output" 2> "$WORK/errors"
    status=$?
    seconds=$(( $(date +%s) - start ))
    if [ "$status" -ne 0 ]; then
        echo "FAIL $1: exit status $status"
        FAILED=1
    fi
    if ! cmp -s "$WORK/expected" "$WORK/output"; then
        echo "FAIL $1: output differs (expected, then got):"
        od -c "$WORK/expected" | head -60
        echo "---"
        od -c "$WORK/output" | head -60
        FAILED=1
    fi
    if [ -s "$WORK/errors" ]; then
        echo "FAIL $1: wrote to standard error:"
        cat "$WORK/errors"
        FAILED=1
    fi
    # Nothing waits in these games: an ended input ends the game at once.
    if [ "$seconds" -gt 2 ]; then
        echo "FAIL $1: took $seconds s"
        FAILED=1
    fi
}

# Wrong speeds are asked for again, an unknown start answer is ignored, q quits.
{ first_screen; crlf "INPUT SPEED (1-5)" "INPUT SPEED (1-5)" "INPUT SPEED (1-5)" \
    "ENTER S TO START OR Q TO QUIT."; nothing_made; } > "$WORK/expected"
check "answers" '0\n7\n5\nx\nq\n\n'

# The input ends at the start request: the game is over with the counts so far.
{ first_screen; crlf "INPUT SPEED (1-5)" "ENTER S TO START OR Q TO QUIT."; nothing_made; } > "$WORK/expected"
check "early end" '2.5\n'

# No input at all.
{ first_screen; crlf "INPUT SPEED (1-5)"; nothing_made; } > "$WORK/expected"
check "empty input" ""

# Windows line ends and a last line without one.
{ first_screen; crlf "INPUT SPEED (1-5)" "INPUT SPEED (1-5)" "ENTER S TO START OR Q TO QUIT."; nothing_made; } > "$WORK/expected"
check "CR LF" 'abc\r\n5\r\nS\r\nq'

[ "$FAILED" -eq 0 ] && echo "redirected streams: all passed"
exit "$FAILED"
