#!/bin/sh
# Installs the build into a fresh prefix, runs the uninstall script the install wrote there, and
# checks that none of the installed files is left and that nothing was removed through a
# symbolic link.
#   uninstall.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
script="$prefix/share/letterwise/uninstall.sh"
[ -x "$script" ] || { echo "no uninstall script at $script"; exit 1; }
for expected in bin/letterwise bin/letterwise-app libexec/letterwise-app/THIRD_PARTY_NOTICES.md \
    share/letterwise/LetterwiseKit_LetterwiseKit.bundle/parsers.js; do
  [ -e "$prefix/$expected" ] || { echo "the install put no $expected"; exit 1; }
done
grep -q "^removeFile '$script'" "$script" || { echo "the script does not remove itself"; exit 1; }
files=$(grep -c '^removeFile' "$script")

# Something of the user's beside the installed files stays; so does a file reached through a
# folder that someone replaced by a link.
echo mine >"$prefix/bin/mine"
mkdir "$work/elsewhere"
echo keep >"$work/elsewhere/letterwise-preview"
cp -p "$prefix/libexec/letterwise-preview/Info.plist" "$work/elsewhere/Info.plist"
rm -rf "$prefix/libexec/letterwise-preview"
ln -s "$work/elsewhere" "$prefix/libexec/letterwise-preview"

if "$script" 2>"$work/uninstall.err"; then
  echo "the uninstall script should report the files it left alone"; exit 1
fi
grep -q "letterwise-preview" "$work/uninstall.err" || { cat "$work/uninstall.err"; exit 1; }
[ -f "$work/elsewhere/letterwise-preview" ] && [ -f "$work/elsewhere/Info.plist" ] \
  || { echo "a file was removed through a symbolic link"; exit 1; }
[ -f "$prefix/bin/mine" ] || { echo "a file the install did not put was removed"; exit 1; }
rm "$prefix/bin/mine" "$prefix/libexec/letterwise-preview"
# The desktop's index of the applications folder is the folder's, not Letterwise's: it stays,
# made again without Letterwise.
cache="$prefix/share/applications/mimeinfo.cache"
if [ -f "$cache" ] && grep -q letterwise "$cache"; then
  echo "the applications index still names Letterwise"; exit 1
fi
left=$(find "$prefix" ! -type d ! -path "$cache")
if [ -n "$left" ]; then
  echo "left after uninstalling:"; echo "$left"; exit 1
fi
if find "$prefix" -type d | grep -qi letterwise; then
  echo "folders of Letterwise left:"; find "$prefix" -type d | grep -i letterwise; exit 1
fi
echo "uninstalled $files files"
