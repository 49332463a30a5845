#!/bin/sh
# letterwise export PROGRAM SAMPLE: the sample becomes a PDF whose first page shows the message
# and which holds the appendix; a folder is refused with status 2; a missing folder
# for the PDF fails with status 1 and the "could not write" detail.
set -eu
program=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

out=$("$program" export --appendix "$sample" "$work/p.pdf" 2>/dev/null)
pages=$(pdfinfo "$work/p.pdf" | sed -n 's/^Pages: *//p')
[ "$out" = "$work/p.pdf: $pages pages" ] || { echo "unexpected output: $out"; exit 1; }
pdftotext -f 1 -l 1 "$work/p.pdf" - | grep -q "Your account is on hold"
pdftotext -f 1 -l 1 "$work/p.pdf" - | grep -q "Page 1 of $pages"
pdftotext "$work/p.pdf" - | grep -q "Appendix: Message inspector"
pdftotext -f "$pages" -l "$pages" "$work/p.pdf" - | grep -q "Page $pages of $pages"

status=0
"$program" export "$work" "$work/q.pdf" 2>/dev/null || status=$?
[ "$status" -eq 2 ] || { echo "a folder gave status $status"; exit 1; }

status=0
err=$("$program" export "$sample" "$work/missing/q.pdf" 2>&1 >/dev/null) || status=$?
[ "$status" -eq 1 ] || { echo "a missing folder gave status $status"; exit 1; }
echo "$err" | grep -q "could not write $work/missing/q.pdf"
[ -z "$(ls "$work" | grep letterwise-export- || true)" ]
echo ok
