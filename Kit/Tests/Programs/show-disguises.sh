#!/bin/sh
# letterwise show and export PROGRAM on messages that hide their tricks: every anchor whose
# text shows one site and goes to another is flagged and its visible text quoted, and no
# view or export writes out a raw direction override, zero-width space or NUL the message
# holds in its names, addresses and links.
set -eu
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
zwsp=$(printf '\342\200\213')
leader=$(printf '\342\200\244')
rlo=$(printf '\342\200\256')

fail() {
  echo "$1"
  exit 1
}

# The four anchors a review mailed itself.
{
  printf 'From: Bank <info@bank.example.com>\r\nTo: you@example.org\r\nSubject: Four anchors\r\n'
  printf 'Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\n'
  printf 'Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n'
  printf '<p><a href="https://evil1.example/">https://bank.example.com%s/</a></p>\r\n' "$zwsp"
  printf '<p><a href="https://evil2.example/">https://bank%sexample%scom/</a></p>\r\n' "$leader" "$leader"
  printf '<p><a href="https://evil3.example/"><span style="display:none">https://evilh.example/</span>'
  printf 'https://bank.example.com/</a></p>\r\n'
  printf '<p><a href="https://evil4.example/"><span hidden>x y z</span>https://bank.example.com/</a></p>\r\n'
} >"$work/anchors.eml"

"$program" show --inspector "$work/anchors.eml" >"$work/anchors.txt"
grep -qF "A link shows “bank.example.com” but goes to evil1.example (and 3 more links like it); its text holds invisible or look-alike characters" "$work/anchors.txt" ||
  fail "no flag for the four anchors"
for n in 1 2 3 4; do
  grep -A1 "^https://evil$n.example/\$" "$work/anchors.txt" | grep -qF "text shows bank.example.com" ||
    fail "the Links section says nothing of evil$n"
done
[ "$(grep -cF 'shown as “https://bank.example.com/”' "$work/anchors.txt")" = 2 ] ||
  fail "the Links section quotes hidden text"
grep -q "evilh\|x y z" "$work/anchors.txt" && fail "hidden text was shown"

# Names, addresses, a subject and links that hold what must not reach the screen raw.
encoded() { printf '%s' "$1" | base64 | tr -d '\n'; }
{
  printf 'From: =?utf-8?b?%s?= <info@pay%spal.example>\r\n' "$(encoded "Pay${zwsp}Pal ${rlo}Support")" "$zwsp"
  printf 'To: you@example.org\r\nSubject: =?utf-8?b?%s?=\r\n' "$(printf 'Invoice\342\200\213 \342\200\256exe.pdf\000 due' | base64 | tr -d '\n')"
  printf 'Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\n'
  printf 'Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n'
  printf 'Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n'
  printf '<p>See <a href="https://evil.example/%sgpj.exe">the photo</a>, ' "$rlo"
  printf '<a href="https://e%svil.example/">here</a> and <a href="mailto:a%sb@x.example">us</a>.</p>\r\n' "$zwsp" "$rlo"
  printf '<p><a href="https://evil.example/%sgpj.exe">https://evil.example/%sgpj.exe</a> ' "$rlo" "$rlo"
  printf '<a href="https://evil1.example/">https://bank.example.com%s/</a> %sexe.doc</p>\r\n' "$zwsp" "$rlo"
  for name in 'a%00.pdf.exe' '%E2%80%A8name.exe' 'photo.jpg%E2%80%8B.scr' 'invoice%E2%80%AEgpj.exe'; do
    printf -- '--b\r\nContent-Type: application/octet-stream\r\n'
    printf "Content-Disposition: attachment; filename*=utf-8''%s\r\n" "$name"
    printf 'Content-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n'
  done
  printf -- '--b--\r\n'
} >"$work/names.eml"

raw() {
  grep -qF "$rlo" "$1" && return 0
  grep -qF "$zwsp" "$1" && return 0
  [ "$(tr -d '\000' <"$1" | wc -c)" != "$(wc -c <"$1")" ]
}
for body in formatted plain original; do
  "$program" show --inspector --body "$body" "$work/names.eml" >"$work/$body.txt"
  raw "$work/$body.txt" && fail "the $body view writes a raw character out"
done
grep -qF "a⟨U+0000⟩.pdf.exe, ⟨U+2028⟩name.exe, photo.jpg⟨U+200B⟩.scr, invoice⟨U+202E⟩gpj.exe" "$work/formatted.txt" ||
  fail "the header block hides characters of the names"
grep -qF "(https://evil.example/⟨U+202E⟩gpj.exe)" "$work/plain.txt" || fail "the plain view hides the override"
for body in formatted plain; do
  grep -qF "https://evil.example/⟨U+202E⟩gpj.exe https://bank.example.com⟨U+200B⟩/ (" "$work/$body.txt" ||
    fail "the $body view hides what a link's text holds"
done
"$program" export --appendix "$work/names.eml" "$work/names.pdf" >/dev/null 2>&1
pdftotext "$work/names.pdf" "$work/pdf.txt"
raw "$work/pdf.txt" && fail "the export writes a raw character out"
grep -qF "photo.jpg⟨U+200B⟩.scr" "$work/pdf.txt" || fail "the export hides characters of the names"
grep -qF "https://evil.example/⟨U+202E⟩gpj.exe" "$work/pdf.txt" || fail "the export hides what a link's text holds"
echo ok
