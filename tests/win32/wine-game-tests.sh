#!/usr/bin/env bash
# The Win32 program under Wine: with redirected streams, and in a real terminal
# (a tmux pane of 80x25): the first screen, an edited answer, a start and a
# stop, the final screen and the exit status.
# Usage: wine-game-tests.sh path/to/quellivax.exe path/to/wine-run
# Exits 77 (skipped) when Wine or tmux is missing.
set -u
exe="$1"
wine_run="$2"
command -v wine >/dev/null 2>&1 || { echo "skipped: Wine is not installed"; exit 77; }
command -v tmux >/dev/null 2>&1 || { echo "skipped: tmux is not installed"; exit 77; }

socket="quellivax-wine-$$"
pane="game"
tmux_() { tmux -L "$socket" "$@"; }
trap 'tmux_ kill-server >/dev/null 2>&1' EXIT
failures=0

screen() { tmux_ capture-pane -p -t "$pane" | sed -e 's/[[:space:]]*$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }

# Waits (at most $2 seconds) until the pane shows the line $1.
wait_for() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    screen | grep -qxF -- "$1" && return 0
    sleep 0.2
  done
  echo "FAILED: no line \"$1\" within $2 s; the pane shows:"
  screen | sed 's/^/    | /'
  failures=$((failures + 1))
  return 1
}

expect_screen() {
  local got
  got="$(screen)"
  if [ "$got" != "$1" ]; then
    echo "FAILED: $2"
    echo "--- expected"; printf '%s\n' "$1"
    echo "--- got"; printf '%s\n' "$got"
    failures=$((failures + 1))
  fi
}

start_game() {
  tmux_ kill-server >/dev/null 2>&1
  tmux_ new-session -d -s "$pane" -x 80 -y 25 \
    "'$wine_run' '$exe'; echo \"exit status \$?\"; sleep 60"
}

first_screen="QUELLIVAX
SYSTEM: STOPPED
ROBOT STATUS
PLUVASK        MIXES DOUGH
DAXIL          ROLLS DOUGH
MORVE          CUTS COOKIES
TULKI          PUTS COOKIES IN OVEN

COOKIES PRODUCED:  0
MINUTES LEFT:  60
INPUT SPEED (1-5)
?"

# Redirected streams: no console, the screens' text as plain bytes with CR LF.
scratch="$(mktemp -d)"
trap 'tmux_ kill-server >/dev/null 2>&1; rm -rf "$scratch"' EXIT
printf '1\r\nq\r\n\r\n' >"$scratch/answers"
printf '%s\n' "$first_screen" | sed -e '$d' -e 's/$/\r/' >"$scratch/expected"
printf '%s\r\n' "ENTER S TO START OR Q TO QUIT." "GAME OVER !" "Your factory made 0 cookies" "in 0 minutes" \
  >>"$scratch/expected"
timeout 60 "$wine_run" "$exe" <"$scratch/answers" >"$scratch/output" 2>/dev/null
status=$?
if [ $status -ne 0 ]; then
  echo "FAILED: with redirected streams the exit status is $status"
  failures=$((failures + 1))
fi
if ! cmp -s "$scratch/expected" "$scratch/output"; then
  echo "FAILED: with redirected streams the output differs:"
  diff <(od -c "$scratch/expected") <(od -c "$scratch/output") | head -20
  failures=$((failures + 1))
fi

# Any bytes on redirected input: the game reads them as answers, ends at the
# end of its input, and exits with 0.
perl -e 'srand(7); binmode STDOUT; print map { chr(int(rand(256))) } 1 .. 4096' >"$scratch/noise"
timeout 60 "$wine_run" "$exe" <"$scratch/noise" >/dev/null 2>&1
status=$?
if [ $status -ne 0 ]; then
  echo "FAILED: with random bytes on redirected input the exit status is $status"
  failures=$((failures + 1))
fi

# The first screen, then an answer edited with Left before Enter: "x", Left,
# "2" makes "2x", a speed of 2.
start_game
if wait_for "?" 60; then
  expect_screen "$first_screen" "the first screen"
  tmux_ send-keys -t "$pane" x Left 2
  wait_for "? 2x" 10
  tmux_ send-keys -t "$pane" Enter
  wait_for "ENTER S TO START OR Q TO QUIT." 10
  expect_screen "$first_screen 2x
ENTER S TO START OR Q TO QUIT.
?" "the edited speed is taken and the start request follows"

  # Start, see the working screen, stop with s at the end of the tick.
  tmux_ send-keys -t "$pane" s Enter
  wait_for "SYSTEM: WORKING" 10 && wait_for "SPEED:  2" 5 && wait_for "TO STOP PRESS S" 10
  tmux_ send-keys -t "$pane" s
  wait_for "SYSTEM: STOPPED" 10 && wait_for "INPUT SPEED (1-5)" 10
  # The stop comes at the end of the tick the key arrived in: one tick, or
  # more on a slow machine; at speed 2 each makes 10 cookies.
  left="$(screen | sed -n 's/^MINUTES LEFT:  \([0-9]*\)$/\1/p')"
  if [ -z "$left" ] || [ "$left" -ge 60 ]; then
    echo "FAILED: after the stop the minutes left are not below 60:"
    screen | sed 's/^/    | /'
    failures=$((failures + 1))
    left=59
  fi
  ticks=$((60 - left))

  # Quit: the final screen with the counts so far, one more line, exit status 0.
  tmux_ send-keys -t "$pane" 1 Enter
  wait_for "ENTER S TO START OR Q TO QUIT." 10
  tmux_ send-keys -t "$pane" q Enter
  if wait_for "GAME OVER !" 10; then
    expect_screen "GAME OVER !
Your factory made $((10 * ticks)) cookies
in $ticks minutes
?" "the final screen after a quit"
  fi
  tmux_ send-keys -t "$pane" Enter
  wait_for "exit status 0" 30
fi

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "passed"
