#!/usr/bin/env bash
# The Win32 program under Wine with redirected streams: no console, the
# screens' text as plain bytes with CR LF; any bytes on input are read as
# answers, and the game ends at the end of its input with status 0.
# Usage: wine-redirected.sh path/to/quellivax.exe path/to/wine-run
# Exits 77 (skipped) when Wine is missing.
command -v wine >/dev/null 2>&1 || { echo "skipped: Wine is not installed"; exit 77; }
exe=$1
wine_run=$2
. "$(dirname "$0")/../lib/game.sh" "$wine_run" "$exe"

printf '1\r\nq\r\n\r\n' >"$WORK/answers"
printf '%s\r\n' "${FIRST_SCREEN[@]}" "INPUT SPEED (1-5)" \
    "ENTER S TO START OR Q TO QUIT." "GAME OVER !" "Your factory made 0 cookies" "in 0 minutes" >"$WORK/expected"
status=0
timeout 60 "${GAME[@]}" <"$WORK/answers" >"$WORK/output" 2>/dev/null || status=$?
check "with redirected streams the exit status is 0 (got $status)" [ "$status" -eq 0 ]
if ! cmp -s "$WORK/expected" "$WORK/output"; then
    fail "with redirected streams the output differs:"
    diff <(od -c "$WORK/expected") <(od -c "$WORK/output") | head -20
fi

perl -e 'srand(7); binmode STDOUT; print map { chr(int(rand(256))) } 1 .. 4096' >"$WORK/noise"
status=0
timeout 60 "${GAME[@]}" <"$WORK/noise" >/dev/null 2>&1 || status=$?
check "with random bytes on redirected input the exit status is 0 (got $status)" [ "$status" -eq 0 ]
finish
