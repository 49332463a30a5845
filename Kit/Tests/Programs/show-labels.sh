#!/bin/sh
# letterwise PROGRAM on messages and folders whose descriptions, names and hidden text are
# chosen by a stranger: no picture description, folder or mailbox name, or notice quoting one
# writes a raw direction, invisible or control character to the terminal or the PDF; text a
# style hides is left out and said, whichever declaration hides it, and every link whose visible
# text then differs from where it goes is flagged.
set -eu
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

fail() {
  echo "$1"
  exit 1
}

# The characters that must never reach a view raw from a description or a name: the overrides,
# embeddings, isolates and marks, the invisible ones, and the C0 and C1 controls (a line
# break only where it ends a line Letterwise wrote, a form feed only where pdftotext ends a page).
raw() {
  LC_ALL=C.UTF-8 grep -qP '[\x{202A}-\x{202E}\x{2066}-\x{2069}\x{200E}\x{200F}\x{061C}\x{200B}\x{2060}\x{FE0F}\x{2028}\x{0000}-\x{0008}\x{000B}\x{000D}-\x{001F}\x{007F}-\x{009F}]' "$1"
}

# Pictures described, and named in a link's text, by a table of shapes: each description and
# the host before a selector must come out labelled.
{
  printf 'From: Shop <shop@example.com>\r\nTo: you@example.org\r\nSubject: Pictures\r\n'
  printf 'Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\n'
  printf 'Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n'
  printf '<p><img src="cid:absent@x" alt="invoice\342\200\256gpj.exe"></p>\r\n'
  printf '<p><img src="https://t.example/a.png" alt="a\342\200\252b\342\200\253c\342\200\254d"></p>\r\n'
  printf '<p><img src="https://t.example/b.png" alt="\342\201\246e\342\201\247f\342\201\250g\342\201\251h\342\200\216i\342\200\217"></p>\r\n'
  printf '<p><img src="cid:gone@x" alt="ctl\033[31mred\007bell\302\205next\342\200\250line"></p>\r\n'
  printf '<p><img src="data:image/png;base64,AAAA" alt="chart\342\200\213"></p>\r\n'
  printf '<p><a href="https://evil9.example/">bank.example.com\357\270\217</a></p>\r\n'
} >"$work/pictures.eml"

for body in formatted plain; do
  "$program" show --inspector --body "$body" "$work/pictures.eml" >"$work/$body.txt"
  raw "$work/$body.txt" && fail "the $body view writes a raw character out"
done
for shown in "[image: invoice⟨U+202E⟩gpj.exe — not in the message]" \
  "[image: a⟨U+202A⟩b⟨U+202B⟩c⟨U+202C⟩d]" \
  "[image: ⟨U+2066⟩e⟨U+2067⟩f⟨U+2068⟩g⟨U+2069⟩h⟨U+200E⟩i⟨U+200F⟩]" \
  "[image: chart⟨U+200B⟩ — not shown: written into the HTML]" \
  "bank.example.com⟨U+FE0F⟩ (evil9.example)"; do
  grep -qF "$shown" "$work/formatted.txt" || fail "the formatted view does not show $shown"
done
# The reader drops a body's controls as it reads it, a description's too, and breaks no line.
grep -qF "[image: ctl[31mredbellnext line — not in the message]" "$work/formatted.txt" ||
  fail "a description's controls or line breaks reach the view"
grep -qF "Only images carried in the message itself" "$work/formatted.txt" || fail "the missing pictures are not said"
"$program" export --appendix "$work/pictures.eml" "$work/pictures.pdf" >/dev/null 2>&1
pdftotext "$work/pictures.pdf" "$work/pictures-pdf.txt"
raw "$work/pictures-pdf.txt" && fail "the export writes a raw character out"
grep -qF "invoice⟨U+202E⟩gpj.exe" "$work/pictures-pdf.txt" || fail "the export hides a description's override"
grep -qF "⟨U+2066⟩e⟨U+2067⟩f" "$work/pictures-pdf.txt" || fail "the export hides a description's isolates"

# Links whose text a style hides in part, one hiding declaration each, and one that hides nothing.
n=0
{
  printf 'From: Bank <info@bank.example.com>\r\nTo: you@example.org\r\nSubject: Hidden\r\n'
  printf 'Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\n'
  printf 'Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n'
  for style in 'DISPLAY : none !important' 'font-size:0px' 'opacity:0' 'visibility:hidden' 'Font-Size: 0.0em'; do
    n=$((n + 1))
    printf '<p><a href="https://evil%s.example/"><span style="%s">https://evil%s.example/ hidden%s</span>' "$n" "$style" "$n" "$n"
    printf 'https://bank.example.com/</a></p>\r\n'
  done
  printf '<p>plain <span style="x-display:none">shown-x</span> words</p>\r\n'
} >"$work/hidden.eml"
"$program" show --inspector "$work/hidden.eml" >"$work/hidden.txt"
grep -q "hidden[0-9]" "$work/hidden.txt" && fail "hidden text was shown"
grep -qF "plain shown-x words" "$work/hidden.txt" || fail "x-display:none hid text"
grep -qF "This email holds text its formatting hides." "$work/hidden.txt" || fail "the hidden text is not said"
for i in 1 2 3 4 5; do
  grep -A1 "^https://evil$i.example/\$" "$work/hidden.txt" | grep -qF "text shows bank.example.com" ||
    fail "the link to evil$i is not flagged"
done

# A signed file without results says so.
{
  printf 'DKIM-Signature: v=1; a=rsa-sha256; d=example.com; s=s1; h=from; bh=x; b=y\r\n'
  printf 'From: a@example.com\r\nTo: you@example.org\r\nSubject: Signed\r\n'
  printf 'Date: Mon, 1 Jan 2024 10:00:00 +0000\r\n\r\nHello.\r\n'
} >"$work/signed.eml"
"$program" show --inspector "$work/signed.eml" >"$work/signed.txt"
grep -qF "No routing or authentication information" "$work/signed.txt" && fail "a signed file is said to hold nothing"
grep -qF "This file is signed (a DKIM-Signature header) but records no authentication results. Letterwise checks no signature: it is recorded, not verified." "$work/signed.txt" ||
  fail "a signed file does not say that its signature is not verified"

# Folders and mailboxes whose names hold a line break, colours, a title and an override.
esc=$(printf '\033')
bel=$(printf '\007')
rlo=$(printf '\342\200\256')
top="$work/top"
mkdir -p "$top/a
b" "$top/${esc}[31mred" "$top/${esc}]0;title${bel}" "$top/x${rlo}gpj.exe"
cp "$work/signed.eml" "$top/a
b/one.eml"
cp "$work/signed.eml" "$top/${esc}[31mred/two.eml"
printf 'From someone\n' >"$top/${esc}]0;title${bel}/in${rlo}box.mbox"
"$program" sources --subfolders "$top" >"$work/sources.txt" 2>"$work/sources-err.txt" || true
for f in sources.txt sources-err.txt; do raw "$work/$f" && fail "sources writes a raw character out to $f"; done
grep -qF "a⟨U+000A⟩b  (folder" "$work/sources.txt" || fail "sources does not label a line break in a name"
grep -qF "⟨U+001B⟩[31mred  (folder" "$work/sources.txt" || fail "sources does not label a name's escape"
[ "$(grep -c '(' "$work/sources.txt")" = "$(grep -c '' "$work/sources.txt" | awk '{print $1 - 1}')" ] ||
  fail "a name broke the tree's lines"

empty="$work/x${rlo}gpj${esc}[31m"
mkdir "$empty"
for command in sources list; do
  if "$program" $command "$empty" >"$work/$command-out.txt" 2>"$work/$command-err.txt"; then :; fi
  for f in "$command-out.txt" "$command-err.txt"; do raw "$work/$f" && fail "$command writes a raw character out to $f"; done
  grep -qF "“x⟨U+202E⟩gpj⟨U+001B⟩[31m” has no emails" "$work/$command-err.txt" ||
    fail "$command does not label the opened folder's name"
done
echo ok
