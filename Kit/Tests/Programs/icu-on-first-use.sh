#!/bin/sh
# letterwise PROGRAM loads ICU's module only when a message needs it: a copy of the program with
# no module beside it, or anywhere it looks, still parses messages whose dates carry their
# offset with the native engine, and fails only on a date that needs the local zone. The real
# program reads that date in the zone TZ names, loading the module once confined.
#   icu-on-first-use.sh PROGRAM SAMPLE
set -eu
program=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "$1"
  exit 1
}

printf 'From: a@example.org\r\nTo: b@example.org\r\nSubject: Local\r\nDate: Tue, 5 Mar 2024 14:07:09\r\n\r\nBody\r\n' \
  >"$work/local-date.eml"
mkdir "$work/alone"
cp "$program" "$work/alone/letterwise"

"$work/alone/letterwise" parse --engine native "$sample" >"$work/sample.json" ||
  fail "a message whose date names its offset needed ICU"
grep -q '"subject"' "$work/sample.json" || fail "the sample parsed to nothing"
if "$work/alone/letterwise" parse --engine native "$work/local-date.eml" >/dev/null 2>"$work/error.txt"; then
  fail "a date without an offset was read without the local zone"
fi
grep -q 'libLetterwiseKitICU.so' "$work/error.txt" || fail "the failure does not name the module: $(cat "$work/error.txt")"

# 14:07:09 in Berlin is 13:07:09 UTC on 5 March 2024: 731336829 s after 2001-01-01.
TZ=Europe/Berlin "$program" parse --engine native "$work/local-date.eml" >"$work/local.json" ||
  fail "confined, the program could not load ICU: $(cat "$work/local.json")"
grep -q '"date":731336829,' "$work/local.json" || fail "the date was not read in TZ's zone: $(cat "$work/local.json")"
echo "ICU is loaded on first use, also once confined"
