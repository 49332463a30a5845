#!/bin/sh
# The command-line program and the parse service start like C programs: none of the shared
# objects they load at start (ldd, so what those objects pull in counts too) may be Qt, GIO,
# GObject, GLib, ICU, JavaScriptCore or libheif. Those reach the commands that need them through
# modules loaded on first use. Nor the journal's client library, which with what it loads costs
# more than a small message's parse: the log speaks the journal's protocol itself.
#   link-sets.sh PROGRAM...
set -eu
forbidden='libQt6|libgio-|libgobject-|libglib-|libgmodule-|libicu|javascriptcore|libheif|libsystemd'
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
