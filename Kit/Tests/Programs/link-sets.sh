#!/bin/sh
# The command-line program and the parse service start like C programs: none of the shared
# objects they load at start (ldd, so what those objects pull in counts too) may be Qt, GIO,
# GObject, GLib, ICU, JavaScriptCore or libheif. Those reach the commands that need them through
# modules loaded on first use. Nor the journal's client library, which with what it loads costs
# more than a small message's parse: the log speaks the journal's protocol itself. With
# --own-runtime, nor the shared C++ library, which a build that can carries in each program.
#   link-sets.sh [--own-runtime] PROGRAM...
set -eu
forbidden='libQt6|libgio-|libgobject-|libglib-|libgmodule-|libicu|javascriptcore|libheif|libsystemd'
if [ "${1:-}" = "--own-runtime" ]; then
  forbidden="$forbidden|libstdc\+\+"
  shift
fi
status=0
for program in "$@"; do
  libraries=$(ldd "$program") || { echo "ldd cannot read $program"; exit 1; }
  offenders=$(printf '%s\n' "$libraries" | awk '{print $1}' | grep -E "$forbidden" || true)
  if [ -n "$offenders" ]; then
    echo "$(basename "$program") loads at start:" $offenders
    status=1
  else
    echo "$(basename "$program") loads:" $(printf '%s\n' "$libraries" | awk '{print $1}')
  fi
done
exit "$status"
