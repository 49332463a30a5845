#!/bin/sh
# The installed desktop entry as the desktop reads it, for an install whose bin/ is not on the
# search path, in XDG folders of the test's own: GIO lists Letterwise among the apps for .eml
# files (Open With), takes it as their default, and opening a file starts the installed
# program with that file.
#   desktop-entry.sh BUILD_DIR SAMPLE.eml
set -eu
build=$1
sample=$2
# The install goes to the build tree's own disk, not to a temporary folder that may be small;
# the app's socket stays in a short path under /tmp, since a socket's path may not be long.
work=$(mktemp -d "$build/install-scratch.XXXXXX")
runtime=$(mktemp -d /tmp/letterwise-runtime.XXXXXX)
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  rm -rf "$work" "$runtime"
}
trap cleanup EXIT
fail() {
  echo "$*"
  exit 1
}
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 \
  || fail "the install failed: $(tail -5 "$work/install.log")"
program="$prefix/libexec/letterwise-app/letterwise-app"

export HOME="$work/home" PATH=/usr/bin:/bin XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_CONFIG_DIRS="$work/system-config"
export XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen
command -v letterwise-app >/dev/null 2>&1 && fail "letterwise-app is on the search path: the test proves nothing"

gio mime message/rfc822 >"$work/listed.txt"
sed -n '/^Registered applications:/,/^[A-Z]/p' "$work/listed.txt" | grep -q 'letterwise\.desktop' \
  || fail "Open With does not list Letterwise: $(cat "$work/listed.txt")"
gio mime message/rfc822 letterwise.desktop >/dev/null || fail "GIO cannot make Letterwise the .eml default"
gio mime message/rfc822 | grep -q 'Default application for .*: letterwise\.desktop$' || fail "not the default"
[ "$("$prefix/bin/letterwise" eml-app | head -1)" = "Opens in Letterwise" ] || fail "eml-app: $("$prefix/bin/letterwise" eml-app)"

# Opening a file starts the installed program with it; it then listens as the one instance.
cp "$sample" "$work/opened.eml"
gio open "$work/opened.eml" || fail "gio could not open the file"
for _ in $(seq 100); do
  [ -S "$XDG_RUNTIME_DIR/letterwise/app.socket" ] && break
  sleep 0.1
done
for process in /proc/[0-9]*; do
  if [ "$(readlink "$process/exe" 2>/dev/null)" = "$program" ]; then
    app=${process#/proc/}
  fi
done
[ -n "$app" ] || fail "opening the file started no letterwise-app"
tr '\0' '\n' <"/proc/$app/cmdline" | grep -qx "$work/opened.eml" || fail "started without the file"
echo "listed, made the default and started by opening a file"
