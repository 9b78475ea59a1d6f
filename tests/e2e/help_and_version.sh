#!/usr/bin/env bash
# --help and --version print their text and exit 0 without playing; any other
# argument is ignored: the game plays as it does with none.
. "$(dirname "$0")/../lib/game.sh"

# run <name> <arguments...>: the game on a short redirected game's answers.
run() {
    local name=$1
    shift
    status=0
    printf '5\nq\n\n' | bounded 10 "${GAME[@]}" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" || status=$?
    check "$name: exit status $status" [ "$status" -eq 0 ]
    check "$name: nothing on standard error" [ ! -s "$WORK/$name.err" ]
}

run game
check "without arguments the game is played" grep -q "^GAME OVER !" "$WORK/game.out"

# The arguments, and what they give: the usage, the version or the game.
cases=(
    "--help"                usage
    "x --help"              usage
    "--help --version"      usage
    "--version"             version
    "x --version -- --help" version
    "-- --version --help"   game
    "-h"                    game
    "help -v --helpx"       game
    "--"                    game
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    arguments=${cases[i]}
    # shellcheck disable=SC2086
    run case$i $arguments
    out=$WORK/case$i.out
    case ${cases[i + 1]} in
    usage)
        check "'$arguments': the usage" grep -q "^Usage: quellivax \[--help | --version\]$" "$out"
        check "'$arguments': it names the manual page" grep -q "man 6 quellivax" "$out"
        ;;
    version)
        check "'$arguments': the version alone on the first line" grep -qxE "quellivax [0-9]+\.[0-9]+\.[0-9]+" <(head -n 1 "$out")
        ;;
    game)
        check "'$arguments': the same game as without arguments" cmp -s "$WORK/game.out" "$out"
        ;;
    esac
    [ "${cases[i + 1]}" = game ] || check "'$arguments': no game is played" sh -c "! grep -q QUELLIVAX '$out'"
done
finish
