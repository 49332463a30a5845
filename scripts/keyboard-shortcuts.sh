#!/usr/bin/env bash
# Rewrites the keyboard-shortcut section of USER.md, between its two marker lines, from the
# shortcut table (Kit/Sources/LetterwiseKit/Help/KeyboardShortcuts). Running it again changes
# nothing; a guide whose markers are missing is refused and left as it was.
#   scripts/keyboard-shortcuts.sh [BUILD_DIR]   (default build/dev, configured when missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build/dev}"
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target keyboard-shortcuts >/dev/null
"$build/tools/keyboard-shortcuts" "$root"
