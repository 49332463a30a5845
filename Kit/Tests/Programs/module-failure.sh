#!/bin/sh
# A failure thrown inside a module loaded on first use (the script engine's) reaches the program
# that loaded it as the sentence the user reads and the status of a file that cannot be read,
# not as an abort: the program and the module unwind one exception together, whichever copy of
# the C++ library each carries.
#   module-failure.sh PROGRAM
set -eu
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'not a compound file at all\n' >"$work/damaged.msg"
status=0
"$program" parse --engine jsc "$work/damaged.msg" >"$work/out.txt" 2>"$work/error.txt" || status=$?
if [ "$status" -ne 1 ]; then
  echo "the script engine's failure ended the program with status $status: $(cat "$work/error.txt")"
  exit 1
fi
grep -q 'This email can’t be opened' "$work/error.txt" || {
  echo "the failure was not said: $(cat "$work/error.txt")"
  exit 1
}
echo "the script engine's failure reaches the program as its sentence"
