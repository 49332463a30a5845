#!/bin/sh
# Every npm package bundled into parsers.js is named in THIRD_PARTY_NOTICES.md. esbuild marks
# each bundled file with a comment naming its path, which holds node_modules/<package>/.
#   third-party-notices.sh PARSERS_JS NOTICES
set -eu
parsers=$1
notices=$2
packages=$(grep -oE '^[[:space:]]*// ([.][.]/)*node_modules/(@[^/]+/)?[^/]+' "$parsers" \
  | sed -E 's|.*node_modules/||' | sort -u)
[ -n "$packages" ] || { echo "no bundled package found in $parsers"; exit 1; }
missing=0
for package in $packages; do
  if ! grep -qF "| $package |" "$notices"; then
    echo "$package is bundled into parsers.js but not named in $notices"
    missing=1
  fi
done
[ "$missing" -eq 0 ] && echo "named:" $packages
exit "$missing"
