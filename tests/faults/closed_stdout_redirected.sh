#!/usr/bin/env bash
# Standard output a pipe nobody reads any more, or closed: every write fails,
# and the game still plays to its end with status 0.
. "$(dirname "$0")/../lib/game.sh"

# A pipe whose reader has gone before the game starts: the fifo opened for
# reading and writing, then for writing alone, and the first one closed.
mkfifo "$WORK/fifo"
exec 3<>"$WORK/fifo" 4>"$WORK/fifo" 3<&-
status=0
printf '5\nq\n\n' | bounded 10 "${GAME[@]}" >&4 2>"$WORK/errors" || status=$?
exec 4>&-
check "the game ends with status 0 on a pipe with no reader (got $status)" [ "$status" = 0 ]
check "nothing on standard error" [ ! -s "$WORK/errors" ]

# Standard output closed, not merely unread.
status=0
printf '5\nq\n\n' | bounded 10 "${GAME[@]}" >&- 2>"$WORK/errors" || status=$?
check "the game ends with status 0 with standard output closed (got $status)" [ "$status" = 0 ]
finish
