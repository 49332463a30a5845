#!/bin/sh
# Installs the build as a person does, into a prefix whose path names Letterwise twice and that
# already holds other programs' files (one of them an Info.plist on the search path); checks
# what went where; moves the installed copy to another prefix and runs it from there; moves it
# back and runs the uninstall script the install wrote. The prefix is then as it was found,
# and nothing was removed through a symbolic link.
#   install.sh BUILD_DIR SAMPLE.eml
set -eu
build=$1
sample=$2
# The install (close to 1 GB in a sanitizer build) goes to the build tree's own disk, which
# holds the build already, not to a temporary folder that may be small; sockets stay in a short
# path under /tmp, since a socket's path may not be long.
work=$(mktemp -d "$build/install-scratch.XXXXXX")
runtime=$(mktemp -d /tmp/letterwise-runtime.XXXXXX)
trap 'rm -rf "$work" "$runtime"' EXIT
fail() {
  echo "$*"
  exit 1
}
prefix="$work/letterwise-user/.local-letterwise"

# What was there before.
mkdir -p "$prefix/bin" "$prefix/share/applications" "$prefix/share/icons/hicolor/48x48/apps" "$prefix/lib"
echo other >"$prefix/bin/Info.plist"
echo other >"$prefix/bin/other-program"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %%F\nMimeType=message/rfc822;\n' \
  >"$prefix/share/applications/other.desktop"
echo other >"$prefix/share/icons/hicolor/48x48/apps/other.png"
snapshot() {
  (cd "$prefix" && find . ! -path ./share/applications/mimeinfo.cache -printf '%y %p\n' | sort)
}
snapshot >"$work/before.txt"

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 \
  || fail "the install failed: $(tail -5 "$work/install.log")"
script="$prefix/share/letterwise/uninstall.sh"
[ -x "$script" ] || fail "no uninstall script at $script"
for expected in bin/letterwise bin/letterwise-app share/letterwise/letterwise/Info.plist \
    libexec/letterwise-app/letterwise-app libexec/letterwise-app/Info.plist libexec/letterwise-app/letterwise.png \
    libexec/letterwise-app/THIRD_PARTY_NOTICES.md libexec/letterwise-parser/letterwise-parser \
    libexec/letterwise-parser/Info.plist libexec/letterwise-preview/letterwise-preview \
    share/letterwise/LetterwiseKit_LetterwiseKit.bundle/parsers.js share/doc/letterwise/user-guide.html \
    share/doc/letterwise/admin-guide.html share/applications/letterwise.desktop \
    share/icons/hicolor/scalable/apps/letterwise.svg share/icons/hicolor/16x16/apps/letterwise.png \
    share/icons/hicolor/48x48/apps/letterwise.png share/icons/hicolor/256x256/apps/letterwise.png; do
  [ -e "$prefix/$expected" ] || fail "the install put no $expected"
done
# Only programs join the search path, and another program's Info.plist there is not touched.
onPath=$(ls "$prefix/bin" | tr '\n' ' ')
[ "$onPath" = "Info.plist letterwise letterwise-app other-program " ] || fail "on the search path: $onPath"
[ "$(cat "$prefix/bin/Info.plist")" = other ] || fail "another program's Info.plist was replaced"
# The desktop entry starts the installed program by its full path and names our icon.
entry="$prefix/share/applications/letterwise.desktop"
grep -qx "Exec=$prefix/bin/letterwise-app %F" "$entry" || fail "Exec: $(grep ^Exec "$entry")"
grep -qx "Icon=letterwise" "$entry" || fail "Icon: $(grep ^Icon "$entry")"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$entry" || fail "the installed entry is not valid"
fi
grep -q "^removeFile '$script'" "$script" || fail "the script does not remove itself"
files=$(grep -c '^removeFile' "$script")

# Moved whole to another prefix, the copy runs from there: the script engine with its bundle,
# the export command from its module, the list through the parse service, and the application.
moved="$work/moved"
mv "$prefix" "$moved"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$runtime"
"$moved/bin/letterwise" parse --engine jsc "$sample" >"$work/parsed.json" || fail "parse from the moved prefix"
grep -q '"subject"' "$work/parsed.json" || fail "parse printed no subject"
"$moved/bin/letterwise" export "$sample" "$work/out.pdf" >/dev/null || fail "export from the moved prefix"
"$moved/bin/letterwise" list "$sample" >"$work/list.txt" || fail "list from the moved prefix"
grep -q "failed" "$work/list.txt" && fail "the moved parse service failed rows: $(cat "$work/list.txt")"
QT_QPA_PLATFORM=offscreen "$moved/bin/letterwise-app" --screenshot "$work/app.png" "$sample" \
  || fail "the application from the moved prefix"
[ -s "$work/app.png" ] || fail "the application wrote no picture"
mv "$moved" "$prefix"

# Something of the user's beside the installed files stays; so does a file reached through a
# folder that someone replaced by a link.
echo mine >"$prefix/bin/mine"
mkdir "$work/elsewhere"
echo keep >"$work/elsewhere/letterwise-preview"
cp -p "$prefix/libexec/letterwise-preview/Info.plist" "$work/elsewhere/Info.plist"
rm -rf "$prefix/libexec/letterwise-preview"
ln -s "$work/elsewhere" "$prefix/libexec/letterwise-preview"

if "$script" 2>"$work/uninstall.err"; then
  fail "the uninstall script should report the files it left alone"
fi
grep -q "letterwise-preview" "$work/uninstall.err" || fail "$(cat "$work/uninstall.err")"
[ -f "$work/elsewhere/letterwise-preview" ] && [ -f "$work/elsewhere/Info.plist" ] \
  || fail "a file was removed through a symbolic link"
[ -f "$prefix/bin/mine" ] || fail "a file the install did not put was removed"
rm "$prefix/bin/mine" "$prefix/libexec/letterwise-preview"
rmdir "$prefix/libexec" 2>/dev/null || true
# The desktop's index of the applications folder is the folder's, not Letterwise's: it stays,
# made again without Letterwise.
cache="$prefix/share/applications/mimeinfo.cache"
if [ -f "$cache" ] && grep -q letterwise "$cache"; then
  fail "the applications index still names Letterwise"
fi
snapshot >"$work/after.txt"
diff "$work/before.txt" "$work/after.txt" >&2 || fail "the prefix is not as it was found"
echo "installed, ran from another prefix and uninstalled $files files"
