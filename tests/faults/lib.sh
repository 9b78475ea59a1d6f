# The fault tests' own steps, on top of the shared real-terminal steps of
# ../e2e/lib.sh: commands run in the pane around the game, the terminal mode
# noted before it, waits for the process to end, typed lines and breakdowns.
# Usage: . lib.sh <game binary>; every test ends with `finish`.
SESSION=fault
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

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
