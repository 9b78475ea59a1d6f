# Shared steps of the fault tests: the real binary in a private tmux server
# (its own socket, no user configuration) with an 80x25 pane, every wait
# bounded, and the terminal mode compared before and after the game.
# Usage: . lib.sh <game binary>; every test ends with `finish`.
set -u
GAME=$1
WORK=$(mktemp -d)
SOCKET="quellivax-faults-$$"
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

check() {  # description, then a test command
    what=$1
    shift
    "$@" || fail "$what"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The pane as text, trailing blanks and trailing empty lines dropped.
screen() { tm capture-pane -p -t fault | sed -e 's/[[:space:]]*$//' | sed -e ':a' -e '/^\n*$/{$d;N;ba' -e '}'; }

show_screen() {
    echo "--- screen:"
    screen
    echo "---"
}

# Waits up to $2 seconds (default 5) until the screen contains the line part $1.
wait_for() {
    local limit=$(($(now_ms) + ${2:-5} * 1000))
    while [ "$(now_ms)" -lt "$limit" ]; do
        screen | grep -qF -- "$1" && return 0
        sleep 0.05
    done
    fail "timed out waiting for: $1"
    show_screen
    return 1
}

# Waits up to $2 seconds (default 5) until the file $1 is not empty.
wait_file() {
    local limit=$(($(now_ms) + ${2:-5} * 1000))
    while [ "$(now_ms)" -lt "$limit" ]; do
        [ -s "$1" ] && return 0
        sleep 0.05
    done
    fail "timed out waiting for $1"
    return 1
}

# Waits up to $1 seconds (default 5) until the pane's terminal has left the
# mode noted before the game: the game has put it in its own.
wait_mode_taken() {
    local tty limit=$(($(now_ms) + ${1:-5} * 1000))
    tty=$(tm display-message -p -t fault '#{pane_tty}')
    while [ "$(now_ms)" -lt "$limit" ]; do
        [ "$(stty -g <"$tty")" != "$(cat "$WORK/mode")" ] && return 0
        sleep 0.05
    done
    fail "the game never took the terminal"
    return 1
}

# Starts a shell in an 80x25 pane, notes the terminal mode, then runs the
# shell commands $1 in the foreground, where $GAME is the game and $WORK a
# scratch directory. "exec_game" in them starts the game with its pid in $WORK/pid.
start_in_pane() {
    {
        printf 'GAME=%q\nWORK=%q\n' "$GAME" "$WORK"
        printf 'exec_game() { echo $$ > "$WORK/pid"; exec "$GAME"; }\n'
        printf '%s\n' "$1"
    } >"$WORK/run.sh"
    tm new-session -d -s fault -x 80 -y 25 "env PS1='$ ' sh"
    tm set-option -t fault window-size manual 2>/dev/null
    tm send-keys -t fault "stty -a > $WORK/before; stty -g > $WORK/mode; sh $WORK/run.sh" Enter
    wait_file "$WORK/mode"
}

# The game alone in the pane.
start_game() {
    start_in_pane exec_game
    wait_file "$WORK/pid"
}

# Waits up to $1 seconds (default 10) for the shell to get its prompt back,
# then notes the exit status and checks that the terminal mode is the one
# from before the game.
after_game() {
    rm -f "$WORK/after"
    local limit=$(($(now_ms) + ${1:-10} * 1000))
    while [ "$(now_ms)" -lt "$limit" ]; do
        [ -f "$WORK/pid" ] && kill -0 "$(cat "$WORK/pid")" 2>/dev/null || break
        sleep 0.05
    done
    tm send-keys -t fault "echo \$? > $WORK/status; stty -a > $WORK/after" Enter
    wait_file "$WORK/after" 5 || { show_screen; return 1; }
    sleep 0.1
    check "the terminal mode from before is back" cmp -s "$WORK/before" "$WORK/after"
}

status_is() {
    [ "$(cat "$WORK/status" 2>/dev/null)" = "$1" ] || {
        echo "exit status $(cat "$WORK/status" 2>/dev/null), expected $1"
        return 1
    }
}

# Types the lines given, each followed by Enter, waiting $KEY_GAP seconds between them.
type_lines() {
    for line in "$@"; do
        [ -n "$line" ] && tm send-keys -t fault -l -- "$line"
        tm send-keys -t fault Enter
        sleep "${KEY_GAP:-0.2}"
    done
}

# Runs the factory at speed 5 until a robot breaks down (within $1 seconds,
# default 90): the repair prompt is on the screen.
run_until_breakdown() {
    wait_for "INPUT SPEED (1-5)" || return 1
    type_lines 5
    wait_for "ENTER S TO START OR Q TO QUIT." || return 1
    type_lines s
    wait_for "ENTER R TO REPLACE BROKEN PART" "${1:-90}"
}

finish() {
    if [ "$FAILED" -ne 0 ]; then exit 1; fi
    echo "ok"
    exit 0
}
