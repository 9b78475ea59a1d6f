# Shared steps of the real-terminal scenarios: the game in a private tmux
# server with an 80x25 pane, screens read by polling with a bounded wait.
# Usage: . lib.sh <game binary>; every scenario ends with `finish`.
set -u
command -v tmux >/dev/null || { echo "skipped: tmux is not installed"; exit 77; }
GAME=$1
WORK=$(mktemp -d)
SOCKET="quellivax-e2e-$$"
FAILED=0

tm() { tmux -L "$SOCKET" "$@"; }

cleanup() {
    tm kill-server 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

# The pane as text: trailing blanks and trailing empty lines dropped.
screen() { tm capture-pane -p -t game | sed -e 's/[[:space:]]*$//' | sed -e ':a' -e '/^\n*$/{$d;N;ba' -e '}'; }

# Waits up to $2 seconds (default 5) until the screen contains the text $1,
# which may span lines.
wait_for() {
    limit=$(( $(date +%s%N) + ${2:-5} * 1000000000 ))
    wanted=$(printf '%s' "$1" | tr '\n' '\r')
    while [ "$(date +%s%N)" -lt "$limit" ]; do
        if screen | tr '\n' '\r' | grep -qF -- "$wanted"; then return 0; fi
        sleep 0.02
    done
    echo "FAIL: timed out waiting for: $1"
    echo "--- screen:"; screen; echo "---"
    FAILED=1
    return 1
}

# Waits up to $2 seconds (default 5) until the whole screen is the text $1.
wait_screen() {
    limit=$(( $(date +%s%N) + ${2:-5} * 1000000000 ))
    while [ "$(date +%s%N)" -lt "$limit" ]; do
        if [ "$(screen)" = "$1" ]; then return 0; fi
        sleep 0.02
    done
    echo "FAIL: timed out waiting for the screen:"; echo "$1"
    echo "--- screen:"; screen; echo "---"
    FAILED=1
    return 1
}

# Waits up to $3 seconds (default 5) until the line $1 shows $2 times.
wait_count() {
    limit=$(( $(date +%s%N) + ${3:-5} * 1000000000 ))
    while [ "$(date +%s%N)" -lt "$limit" ]; do
        if [ "$(screen | grep -cxF -- "$1")" -ge "$2" ]; then return 0; fi
        sleep 0.02
    done
    echo "FAIL: timed out waiting for $2 lines: $1"
    echo "--- screen:"; screen; echo "---"
    FAILED=1
    return 1
}

# Waits until the file $1 exists (the game has ended and the shell went on).
wait_file() {
    limit=$(( $(date +%s%N) + ${2:-5} * 1000000000 ))
    while [ "$(date +%s%N)" -lt "$limit" ]; do
        if [ -s "$1" ]; then return 0; fi
        sleep 0.02
    done
    echo "FAIL: timed out waiting for $1"; FAILED=1; return 1
}

expect_screen() {
    expected=$(printf '%s\n' "$@")
    if ! wait_for "$(printf '%s\n' "$@" | tail -n 1)"; then return 1; fi
    got=$(screen)
    if [ "$got" != "$expected" ]; then
        echo "FAIL: screen differs"
        echo "--- expected:"; echo "$expected"; echo "--- got:"; echo "$got"; echo "---"
        FAILED=1
    fi
}

check() {  # description, then a test command
    what=$1; shift
    if ! "$@"; then echo "FAIL: $what"; FAILED=1; fi
}

# Starts a shell in the pane, notes the terminal mode, then runs the game in
# the foreground with its pid in $WORK/pid.
start_game() {
    tm new-session -d -s game -x 80 -y 25 "env PS1='$ ' sh"
    tm send-keys -t game "stty -a > $WORK/before; sh -c 'echo \$\$ > $WORK/pid; exec \"$GAME\"'" Enter
    wait_file "$WORK/pid"
}

# After the game ended: its exit status and the terminal mode, from the same pane.
after_game() {
    tm send-keys -t game "echo \$? > $WORK/status; stty -a > $WORK/after" Enter
    wait_file "$WORK/after"
    sleep 0.1
    check "the terminal mode from before is back" cmp -s "$WORK/before" "$WORK/after"
}

finish() {
    if [ "$FAILED" -ne 0 ]; then exit 1; fi
    echo "ok"
    exit 0
}
