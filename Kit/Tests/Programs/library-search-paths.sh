#!/bin/sh
# A program looks for its shared libraries only in absolute folders or beside itself. An empty
# or relative entry in its search path is the folder it was started from: run there, a folder
# of downloaded files could hand it a library of a stranger's making.
#   library-search-paths.sh PROGRAM...
set -eu
status=0
for program in "$@"; do
  paths=$(readelf -d "$program" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
  [ -n "$paths" ] || continue
  # The colons are counted on their own: splitting drops an empty last entry.
  case ":$paths:" in
    *::*) echo "$(basename "$program") searches the current folder: [$paths]"; status=1; continue ;;
  esac
  old_ifs=$IFS
  IFS=:
  for entry in $paths; do
    case "$entry" in
      /* | '$ORIGIN' | '$ORIGIN/'*) ;;
      *) echo "$(basename "$program") searches a relative folder: $entry"; status=1 ;;
    esac
  done
  IFS=$old_ifs
done
exit "$status"
