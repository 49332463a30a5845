#!/bin/sh
# The install and its uninstall touch nothing that is not Letterwise's: a prefix whose path
# holds a semicolon or a control character is refused before a file is placed; the uninstall
# script, run from the root folder, removes no path outside its prefix whatever its lines say;
# and an install over another program's file of the same name is refused unless told to
# replace it.
#   install-refusals.sh BUILD_DIR
set -eu
build=$1
# Installs go to the build tree's own disk, not to a temporary folder that may be small.
work=$(mktemp -d "$build/install-scratch.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "$*"
  exit 1
}
home="$work/home"
mkdir -p "$home"

# A prefix that the manifest, a CMake list, would split.
newline=$(printf '\nx')
newline=${newline%x}
for bad in "$home/semi;colon" "$home/line${newline}break" "$home/tab$(printf '\t')stop"; do
  if cmake --install "$build" --prefix "$bad" >"$work/refused.log" 2>&1; then
    fail "the install took the prefix $bad"
  fi
  grep -q "semicolon or a" "$work/refused.log" || fail "no sentence for $bad: $(cat "$work/refused.log")"
done
[ -z "$(ls -A "$home")" ] || fail "a refused install left: $(ls -A "$home")"

# An uninstall whose lines name paths outside the prefix (a sibling of the prefix, a path
# relative to where it is run, a folder beside it) removes only what lies under the prefix.
prefix="$home/.local"
mkdir -p "$prefix/bin"
echo other >"$prefix/bin/other-program"
echo sibling >"$home/sibling"
mkdir "$home/beside"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 \
  || fail "the install failed: $(tail -5 "$work/install.log")"
script="$prefix/share/letterwise/uninstall.sh"
[ -x "$script" ] || fail "no uninstall script"
grep -q "^# .*$prefix" "$script" && fail "a comment line names the prefix unquoted"
forged="$work/forged.sh"
sed "s|^exit \\\$status\$|removeFile '$home/sibling'\nremoveFile 'relative/p/file'\nremoveFile '$prefix/../sibling'\nremoveFolder '$home/beside'\nexit \$status|" \
  "$script" >"$forged"
grep -q "^removeFile 'relative/p/file'" "$forged" || fail "the forged lines are missing"
listed=$(grep -c "^removeFile '$prefix/" "$script")
status=0
(cd / && sh "$forged" >"$work/uninstall.out" 2>&1) || status=$?
[ "$status" = 1 ] || fail "the uninstall ended with $status: $(cat "$work/uninstall.out")"
[ "$(cat "$home/sibling")" = sibling ] || fail "the uninstall removed the prefix's sibling"
[ -d "$home/beside" ] || fail "the uninstall removed a folder beside the prefix"
[ "$(cat "$prefix/bin/other-program")" = other ] || fail "the uninstall removed another program"
[ "$(grep -c "left .* alone: it is not a path under" "$work/uninstall.out")" = 4 ] \
  || fail "the refusals were not said: $(cat "$work/uninstall.out")"
[ ! -e "$prefix/bin/letterwise" ] && [ ! -e "$prefix/share/letterwise" ] || fail "the installed files stayed"
[ "$listed" -gt 10 ] || fail "the script listed $listed files"

# Another program's bin/letterwise is not replaced, unless the install is told to.
other="$work/other"
mkdir -p "$other/bin"
echo theirs >"$other/bin/letterwise"
if cmake --install "$build" --prefix "$other" >"$work/over.log" 2>&1; then
  fail "the install replaced another program's bin/letterwise"
fi
grep -q "LETTERWISE_INSTALL_REPLACE=1" "$work/over.log" || fail "no sentence: $(cat "$work/over.log")"
grep -q "$other/bin/letterwise" "$work/over.log" || fail "the file is not named: $(cat "$work/over.log")"
[ "$(cat "$other/bin/letterwise")" = theirs ] || fail "the other program's file changed"
[ ! -e "$other/share/letterwise" ] || fail "the refused install placed files"
LETTERWISE_INSTALL_REPLACE=1 cmake --install "$build" --prefix "$other" >"$work/replace.log" 2>&1 \
  || fail "told to replace, the install still refused: $(tail -5 "$work/replace.log")"
[ "$(cat "$other/bin/letterwise")" != theirs ] || fail "told to replace, the install kept the file"
# Its own earlier install it replaces without being told.
cmake --install "$build" --prefix "$other" >"$work/again.log" 2>&1 \
  || fail "an install over its own refused: $(tail -5 "$work/again.log")"
echo ok
