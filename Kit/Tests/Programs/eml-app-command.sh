#!/bin/sh
# letterwise eml-app PROGRAM, as a new user with two apps for .eml files runs it: "Other Mail"
# opens them, and is the app the button goes back to; once Letterwise opens them, the button
# still names the other app, found as the mail client; without it, the button names none.
set -eu
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$work/system"
export XDG_CONFIG_DIRS="$work/system-config"
apps="$XDG_DATA_HOME/applications"
mkdir -p "$apps" "$XDG_CONFIG_HOME"
printf '[Desktop Entry]\nType=Application\nName=Letterwise\nExec=true %%F\nMimeType=message/rfc822;\n' \
  >"$apps/letterwise.desktop"
printf '[Desktop Entry]\nType=Application\nName=Other Mail\nExec=true %%U\nMimeType=message/rfc822;x-scheme-handler/mailto;\n' \
  >"$apps/other.desktop"
printf '[MIME Cache]\nmessage/rfc822=other.desktop;letterwise.desktop;\nx-scheme-handler/mailto=other.desktop;\n' \
  >"$apps/mimeinfo.cache"
printf '[Default Applications]\nmessage/rfc822=other.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

out=$("$program" eml-app)
expected=$(printf 'Opens in Other Mail\nUse Other Mail for .eml Files')
[ "$out" = "$expected" ] || { echo "unexpected output: $out"; exit 1; }

printf '[Default Applications]\nmessage/rfc822=letterwise.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
out=$("$program" eml-app)
expected=$(printf 'Opens in Letterwise\nUse Other Mail for .eml Files')
[ "$out" = "$expected" ] || { echo "unexpected output: $out"; exit 1; }
# With no other app for .eml files, no button names one.
rm "$apps/other.desktop"
printf '[MIME Cache]\nmessage/rfc822=letterwise.desktop;\n' >"$apps/mimeinfo.cache"
out=$("$program" eml-app)
expected=$(printf 'Opens in Letterwise\nNo app to go back to')
[ "$out" = "$expected" ] || { echo "unexpected output: $out"; exit 1; }
# Reading changed nothing.
[ ! -e "$XDG_CONFIG_HOME/letterwise" ] || { echo "eml-app wrote settings"; exit 1; }
echo ok
