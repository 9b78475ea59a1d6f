# Shared steps of the real-terminal scenarios and the fault tests: the game in
# a private tmux server (its own socket, no user configuration) with an 80x25
# pane, screens read by polling with a bounded wait.
# Usage: [SESSION=name] . lib.sh <game binary>; every scenario ends with `finish`.
set -u
command -v tmux >/dev/null || { echo "skipped: tmux is not installed"; exit 77; }
GAME=$1
SESSION=${SESSION:-game}
WORK=$(mktemp -d)
SOCKET="quellivax-$SESSION-$$"
FAILED=0

tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }

cleanup() {
    tm kill-server 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    FAILED=1
}

# The pane as text: trailing blanks and trailing empty lines dropped.
screen() { tm capture-pane -p -t "$SESSION" | sed -e 's/[[:space:]]*$//' | sed -e ':a' -e '/^\n*$/{$d;N;ba' -e '}'; }

show_screen() {
    echo "--- screen:"
    screen
    echo "---"
}

# Waits up to $2 seconds (default 5) until the screen contains the text $1,
# which may span lines.
wait_for() {
    limit=$(( $(date +%s%N) + ${2:-5} * 1000000000 ))
    wanted=$(printf '%s' "$1" | tr '\n' '\r')
    while [ "$(date +%s%N)" -lt "$limit" ]; do
        if screen | tr '\n' '\r' | grep -qF -- "$wanted"; then return 0; fi
        sleep 0.02
    done
    fail "timed out waiting for: $1"
    show_screen
    return 1
}

# Waits up to $2 seconds (default 5) until the whole screen is the text $1.
wait_screen() {
    limit=$(( $(date +%s%N) + ${2:-5} * 1000000000 ))
    while [ "$(date +%s%N)" -lt "$limit" ]; do
        if [ "$(screen)" = "$1" ]; then return 0; fi
        sleep 0.02
    done
    fail "timed out waiting for the screen:"; echo "$1"
    show_screen
    return 1
}

# Waits up to $3 seconds (default 5) until the line $1 shows $2 times.
wait_count() {
    limit=$(( $(date +%s%N) + ${3:-5} * 1000000000 ))
    while [ "$(date +%s%N)" -lt "$limit" ]; do
        if [ "$(screen | grep -cxF -- "$1")" -ge "$2" ]; then return 0; fi
        sleep 0.02
    done
    fail "timed out waiting for $2 lines: $1"
    show_screen
    return 1
}

# Waits until the file $1 exists (the game has ended and the shell went on).
wait_file() {
    limit=$(( $(date +%s%N) + ${2:-5} * 1000000000 ))
    while [ "$(date +%s%N)" -lt "$limit" ]; do
        if [ -s "$1" ]; then return 0; fi
        sleep 0.02
    done
    fail "timed out waiting for $1"
    return 1
}

expect_screen() {
    expected=$(printf '%s\n' "$@")
    if ! wait_for "$(printf '%s\n' "$@" | tail -n 1)"; then return 1; fi
    got=$(screen)
    if [ "$got" != "$expected" ]; then
        fail "screen differs"
        echo "--- expected:"; echo "$expected"; echo "--- got:"; echo "$got"; echo "---"
    fi
}

check() {  # description, then a test command
    what=$1; shift
    "$@" || fail "$what"
}

# Starts a shell in the pane, notes the terminal mode, then runs the game in
# the foreground with its pid in $WORK/pid.
start_game() {
    tm new-session -d -s "$SESSION" -x 80 -y 25 "env PS1='$ ' sh"
    tm send-keys -t "$SESSION" "stty -a > $WORK/before; sh -c 'echo \$\$ > $WORK/pid; exec \"$GAME\"'" Enter
    wait_file "$WORK/pid"
}

# After the game ended: its exit status and the terminal mode, from the same pane.
after_game() {
    tm send-keys -t "$SESSION" "echo \$? > $WORK/status; stty -a > $WORK/after" Enter
    wait_file "$WORK/after"
    sleep 0.1
    check "the terminal mode from before is back" cmp -s "$WORK/before" "$WORK/after"
}

finish() {
    if [ "$FAILED" -ne 0 ]; then exit 1; fi
    echo "ok"
    exit 0
}
