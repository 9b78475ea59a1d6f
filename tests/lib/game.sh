# The one library of the tests that run the real binary (tests/e2e,
# tests/faults, tests/win32): a scratch folder, checks, bounded waits, the
# game's screens compared whole once they have been waited for, and the
# game in an 80x25 pane of a private tmux server (no user configuration),
# started from a shell that notes the terminal mode before the game and again
# after it.
#
# Usage, from bash:  . "$(dirname "$0")/../lib/game.sh" <game command...>
# A test that needs a terminal calls need_tmux first (it is then skipped, exit
# 77, where tmux is missing); every test ends with `finish`.
#
# The bash of macOS is 3.2, and macOS and the BSDs have no /proc and no
# timeout(1): what runs here keeps to bash 3.2 (no mapfile, BASHPID, ${x@Q},
# associative arrays, ${x,,}, |&, &>>, wait -n, {fd}> or empty arrays under
# set -u) and to the tools those systems have. tools/check-shells holds the
# scripts to it.
set -u
shopt -s extglob

GAME=("$@")
WORK=$(mktemp -d)
FAILED=0
PANE=game
# The server's socket lives in the scratch folder, so no other test can reach
# this server, nor an earlier test whose process id this one has again.
SOCKET=$WORK/tmux.socket
SERVER_PID=
SHELL_PID=

# running <pid>: the process is there and not merely a zombie waiting to be reaped.
running() {
    local state
    state=$(ps -o stat= -p "$1") && [[ $state != Z* ]]
}

tm() { tmux -S "$SOCKET" -f /dev/null "$@"; }

need_tmux() {
    command -v tmux >/dev/null || { echo "skipped: tmux is not installed"; exit 77; }
}

# Starts the server, which keeps none of the files the test has open beyond
# its standard streams (ctest's log among them, or a pipe of whoever started
# ctest): neither it nor the programs in its pane may hold them after the test.
# Every descriptor up to the process's limit is closed, as no system but
# Linux lists them (in /proc).
start_server() {
    (
        limit=$(ulimit -n)
        case $limit in '' | unlimited | *[!0-9]*) limit=4096 ;; esac
        [ "$limit" -le 4096 ] || limit=4096
        for ((fd = 3; fd < limit; fd++)); do
            eval "exec $fd>&-" 2>/dev/null
        done
        exec tmux -S "$SOCKET" -f /dev/null "$@"
    )
}

# The server is gone before the test ends: a server left behind would hold
# what the test had open, and its panes' processes would run on.
stop_server() {
    [ -n "$SERVER_PID" ] || return 0
    tm kill-server 2>/dev/null
    local limit=$(($(now_ms) + 5000))
    while running "$SERVER_PID" && [ "$(now_ms)" -lt "$limit" ]; do sleep 0.02; done
    running "$SERVER_PID" && kill -KILL "$SERVER_PID"
    SERVER_PID=
}

cleanup() {
    stop_server
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

fail() {
    echo "FAIL: $*"
    FAILED=1
}

# check <what> <command...>: the command must succeed.
check() {
    local what=$1
    shift
    "$@" || fail "$what"
}

finish() {
    [ "$FAILED" -eq 0 ] || exit 1
    echo "ok"
    exit 0
}

# The first status screen's lines, as the game shows them at the start: from
# the tests' one copy of it, the lines of its raw string.
FIRST_SCREEN=()
read_first_screen() {
    local line inside=
    while IFS= read -r line; do
        case $line in
            *'FirstStatusScreen = R"('*) inside=1 line=${line#*'R"('} ;;
            ')"'*) break ;;
        esac
        [ -z "$inside" ] || FIRST_SCREEN+=("$line")
    done <"$(dirname "${BASH_SOURCE[0]}")/../support/FirstStatusScreen.h"
    [ "${#FIRST_SCREEN[@]}" -gt 0 ] || { fail "no first status screen in tests/support/FirstStatusScreen.h"; finish; }
}
read_first_screen

# The time in milliseconds: bash 5 tells it, else perl (macOS's bash is 3.2,
# and its date has none); QUELLIVAX_TEST_CLOCK=perl takes perl's anyway.
if [ -n "${EPOCHREALTIME:-}" ] && [ "${QUELLIVAX_TEST_CLOCK:-}" != perl ]; then
    now_ms() {
        local us=${EPOCHREALTIME/[.,]/} # guarded
        echo $((us / 1000))
    }
elif command -v perl >/dev/null 2>&1; then
    now_ms() { perl -MTime::HiRes=time -e 'printf "%d\n", time * 1000'; }
else
    echo "the tests need bash 5 or perl, for a clock in milliseconds" >&2
    exit 1
fi

# bounded <seconds> <command...>: runs the command with the standard input
# it is given (closed too), and kills it once the seconds are up; its status
# is the command's (137 when killed). timeout(1) is not on every system.
bounded() {
    local seconds=$1 command watchdog status=0
    shift
    # A command in the background would get /dev/null for a standard input
    # not redirected; a closed one stays closed.
    if { : 9<&0; } 2>/dev/null; then
        "$@" <&0 &
    else
        "$@" <&- &
    fi
    command=$!
    (
        limit=$((SECONDS + seconds))
        while kill -0 "$command" 2>/dev/null; do
            [ "$SECONDS" -lt "$limit" ] || { kill -KILL "$command"; break; }
            sleep 0.1
        done
    ) </dev/null >/dev/null 2>&1 &
    watchdog=$!
    wait "$command" || status=$?
    wait "$watchdog"
    return "$status"
}

# wait_until <seconds> <what> <command...>: runs the command every 20 ms until
# it succeeds; after the given seconds the wait has failed, with the screen
# shown when there is one.
wait_until() {
    local limit=$(($(now_ms) + $1 * 1000)) what=$2
    shift 2
    until "$@"; do
        if [ "$(now_ms)" -ge "$limit" ]; then
            fail "timed out waiting for: $what"
            [ -n "$SERVER_PID" ] && show_screen
            return 1
        fi
        sleep 0.02
    done
}

# The pane as text: trailing blanks and trailing empty lines dropped.
screen() {
    local text
    text=$(tm capture-pane -p -t "$PANE")
    text=${text//+( )$'\n'/$'\n'}
    text=${text%%*( )}
    text=${text%%*($'\n')}
    printf '%s\n' "$text"
}

show_screen() {
    echo "--- screen:"
    screen
    echo "---"
}

screen_has() { [[ $(screen) == *"$1"* ]]; }
last_line_is() { [ "$(screen | tail -n 1)" = "$1" ]; }
file_written() { [ -s "$1" ]; }

# wait_for <text> [seconds]: the screen contains the text, which may span
# lines. A step to wait on before the next key, never a check of the screen:
# that is await_screen's.
wait_for() { wait_until "${2:-5}" "$1" screen_has "$1"; }

# wait_file <file> [seconds]: the file has been written.
wait_file() { wait_until "${2:-5}" "the file $(basename "$1")" file_written "$1"; }

# await_screen <seconds> <what> <command...>: the one check of a screen.
# Looks every 20 ms until the whole screen is what the command prints; the
# command runs again at every look, so that it may build the screen from a
# number the screen shows, and fail while there is none. When the seconds
# are up the test fails with what was expected and what the screen showed.
# A terminal may show a screen half drawn (Wine's console draws call by
# call), so no screen is compared once: it is waited for, whole.
await_screen() {
    local limit=$(($(now_ms) + $1 * 1000)) what=$2 expected got
    shift 2
    for (( ; ; )); do
        got=$(screen)
        # A command that fails has no screen to give: nothing matches it.
        expected=$("$@") && [ "$got" = "$expected" ] && return 0
        if [ "$(now_ms)" -ge "$limit" ]; then
            fail "timed out waiting for the screen: $what"
            echo "--- expected:"; echo "$expected"; echo "--- got:"; echo "$got"; echo "---"
            return 1
        fi
        sleep 0.02
    done
}

# expect_screen [-t seconds] <line...>: the whole screen is these lines,
# within 10 seconds or the given ones.
expect_screen() {
    local seconds=10
    if [ "$1" = -t ]; then
        seconds=$2
        shift 2
    fi
    await_screen "$seconds" "the lines ending \"${*: -1}\"" printf '%s\n' "$@"
}

# number_after <label>: the number after the label at the start of a line
# of the text on standard input ("MINUTES ELAPSED:  3"), or nothing.
number_after() { sed -n "s/^$1 *\(-\{0,1\}[0-9][0-9]*\)$/\1/p" | head -n 1; }

# shown_number <label>: the number the screen shows after the label.
shown_number() { screen | number_after "$1"; }

# minute_shown [label]: MINUTE is the number the screen shows after the
# label (default "MINUTES ELAPSED:"); fails while it shows none, as in a
# tick's clear, so that wait_until can wait for it.
minute_shown() {
    MINUTE=$(shown_number "${1:-MINUTES ELAPSED:}")
    [ -n "$MINUTE" ]
}

# A number as the game prints it: a leading blank unless it is negative.
number_text() { if [ "$1" -lt 0 ]; then echo "$1"; else echo " $1"; fi; }

# working_screen <speed> <minute>: the working screen of a factory started at
# a whole speed from no cookies, in the tick that shows the minute, while
# every robot is OK (at speed 5 the first ten minutes).
working_screen() {
    printf '%s\n' "SYSTEM: WORKING" "SPEED: $(number_text "$1")" "" "ROBOT STATUS" \
        "PLUVASK-OK" "DAXIL-OK" "MORVE-OK" "TULKI-OK" "" \
        "COOKIES PRODUCED: $(number_text $((5 * $1 * $2)))" "MINUTES ELAPSED:$(number_text "$2")" "TO STOP PRESS S"
}

# working_screen_after <speed> <minute>: the working screen of the minute the
# screen shows if that is later than the given one, else nothing; for
# await_screen while the minutes go on.
working_screen_after() {
    local minute
    minute=$(shown_number "MINUTES ELAPSED:")
    [ -n "$minute" ] && [ "$minute" -gt "$2" ] && working_screen "$1" "$minute"
}

# stopped_screen <cookies> <minutes left> [line...]: the stopped factory with
# every robot OK, then the lines (the request below it).
stopped_screen() {
    local cookies=$1 left=$2
    shift 2
    printf '%s\n' "QUELLIVAX" "SYSTEM: STOPPED" "ROBOT STATUS" "PLUVASK       -OK" "DAXIL         -OK" \
        "MORVE         -OK" "TULKI         -OK" "" "COOKIES PRODUCED: $(number_text "$cookies")" \
        "MINUTES LEFT: $(number_text "$left")" "$@"
}

# final_screen <cookies> <minutes>: the final screen of a game that was
# neither won nor lost, waiting for its last line.
final_screen() {
    printf '%s\n' "GAME OVER !" "Your factory made$(number_text "$1") cookies" "in$(number_text "$2") minutes" "?"
}

# stopped_after_run <speed> [line...]: the stopped factory after the first
# run from no cookies at a whole speed, for the minutes left the screen
# shows, then the lines; for await_screen.
stopped_after_run() {
    local left
    left=$(shown_number "MINUTES LEFT:")
    [ -n "$left" ] && stopped_screen $((5 * $1 * (60 - left))) "$left" "${@:2}"
}

# start_in_pane <shell commands>: starts the server with a shell in the pane;
# the shell notes the terminal mode, then runs the commands (bash) in the
# foreground with GAME and WORK set. `exec_game` in them becomes the game, its
# process id in $WORK/pid.
start_in_pane() {
    {
        printf 'GAME=('
        printf '%q ' "${GAME[@]}"
        printf ')\n'
        printf 'WORK=%q\n' "$WORK"
        # The process id of the shell that becomes the game, in a pipeline too:
        # the parent of a child it starts.
        printf 'exec_game() { sh -c '\''echo "$PPID"'\'' > "$WORK/pid"; exec "${GAME[@]}"; }\n'
        printf '%s\n' "$1"
    } >"$WORK/run.sh"
    start_server new-session -d -s "$PANE" -x 80 -y 25 "env PS1='$ ' sh" || { fail "tmux did not start"; return 1; }
    SERVER_PID=$(tm display-message -p '#{pid}')
    # A test killed outright (at ctest's timeout) runs no cleanup: the server
    # then ends itself, and the scratch folder goes, once the test is gone.
    tm run-shell -b "while kill -0 $$ 2>/dev/null; do sleep 0.5; done; tmux -S $(printf %q "$SOCKET") kill-server; rm -rf $(printf %q "$WORK")"
    SHELL_PID=$(tm display-message -p -t "$PANE" '#{pane_pid}')
    tm set-option -t "$PANE" window-size manual
    tm send-keys -t "$PANE" "stty -a > $WORK/before; stty -g > $WORK/mode; bash $WORK/run.sh" Enter
    wait_file "$WORK/mode"
}

# The game alone in the pane.
start_game() {
    start_in_pane exec_game
    wait_file "$WORK/pid"
}

# The pane's shell has the terminal back: its foreground process group is the
# shell's own, so the commands it ran, the game among them, have ended.
shell_has_terminal() {
    local tpgid
    tpgid=$(ps -o tpgid= -p "$SHELL_PID")
    [ "${tpgid//[[:space:]]/}" = "$SHELL_PID" ]
}

# Waits up to $1 seconds (default 10) for the game to end and the shell to have
# the terminal back; only then types the commands that note the exit status
# and the terminal mode, since keys still unread when the game exits go with
# it. Checks that the terminal mode is the one from before the game.
after_game() {
    wait_until "${1:-10}" "the game to end and the shell to take the terminal" shell_has_terminal || return 1
    tm send-keys -t "$PANE" "echo \$? > $WORK/status; stty -a > $WORK/after.tmp; mv $WORK/after.tmp $WORK/after" Enter
    wait_file "$WORK/after" 5 || return 1
    check "the terminal mode from before is back" cmp -s "$WORK/before" "$WORK/after"
}

# status_is <code>: the exit status after_game noted.
status_is() {
    [ "$(cat "$WORK/status" 2>/dev/null)" = "$1" ] || {
        echo "exit status $(cat "$WORK/status" 2>/dev/null), expected $1"
        return 1
    }
}

# Waits up to $1 seconds (default 5) until the pane's terminal echoes no
# more: the game has put it in its own mode, and keys typed from now on are
# the game's alone. (Wine shows its console's first screen before it turns
# the echo off; keys typed then are echoed by the terminal too.)
terminal_echo_off() { stty -a <"$PANE_TTY" | grep -qw -- -echo; }
wait_mode_taken() {
    PANE_TTY=$(tm display-message -p -t "$PANE" '#{pane_tty}')
    wait_until "${1:-5}" "the game to take the terminal" terminal_echo_off
}

# type_lines <line...>: each line typed and ended with Enter. The game takes
# keys typed ahead in their order, so nothing waits in between.
type_lines() {
    local line
    for line in "$@"; do
        [ -n "$line" ] && tm send-keys -t "$PANE" -l -- "$line"
        tm send-keys -t "$PANE" Enter
    done
}

# The repair animation's banner; a frame shows its last characters.
BANNER=".....REPLACING PART......PLEASE WAIT...."

# banner_frame <shortest> <longest>: the screen is a frame of the repair
# animation that shows the banner's last n characters, n in the range.
banner_frame() {
    local text
    text=$(screen)
    [ "${#text}" -ge "$1" ] && [ "${#text}" -le "$2" ] && [ "$text" = "${BANNER: -${#text}}" ]
}

# repair_prompt_drawn: the repair prompt is drawn, waiting for its answer.
repair_prompt_drawn() { [ "$(screen | tail -n 2)" = "$(printf '%s\n' "ENTER R TO REPLACE BROKEN PART" "?")" ]; }

# Runs the factory at speed 5 until a robot breaks down (within $1 seconds,
# default 90): the repair prompt is on the screen.
run_until_breakdown() {
    wait_for "INPUT SPEED (1-5)" || return 1
    type_lines 5
    wait_for "ENTER S TO START OR Q TO QUIT." || return 1
    type_lines s
    wait_until "${1:-90}" "a breakdown and the repair prompt" repair_prompt_drawn
}
