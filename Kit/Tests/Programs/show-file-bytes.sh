#!/bin/sh
# letterwise load and show PROGRAM on a message with two From fields, a uuencoded program and
# a detached signature: each attachment's digest is that of the bytes the file holds for it
# (the signature without the line end of the boundary after it), the program is decoded, and
# the reader is told of the second From in the warnings, the Sender section and the flags.
set -eu
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

fail() {
  echo "$1"
  exit 1
}

{
  printf 'From: <any@attack.example>\r\nFrom: Admin <admin@legitimate.example>\r\nTo: you@example.org\r\n'
  printf 'Subject: Two senders\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\n'
  printf 'Content-Type: multipart/signed; boundary="b"; protocol="application/pgp-signature"\r\n\r\n'
  printf -- '--b\r\nContent-Type: multipart/mixed; boundary="c"\r\n\r\n--c\r\nContent-Type: text/plain\r\n\r\n'
  printf 'Hello.\r\n--c\r\nContent-Type: application/octet-stream; name="prog.exe"\r\n'
  printf 'Content-Transfer-Encoding: x-uuencode\r\n\r\nbegin 755 prog.exe\r\n'
  printf '%s\r\n' '735J0  ,   !H96QL;R!P<F]G<F%M#0H ' '`' 'end'
  printf -- '--c--\r\n--b\r\nContent-Type: application/pgp-signature; name="signature.asc"\r\n\r\n'
  printf -- '-----BEGIN PGP SIGNATURE-----\r\nabc\r\n-----END PGP SIGNATURE-----\r\n--b--\r\n'
} >"$work/two.eml"

"$program" load "$work/two.eml" >"$work/load.json"
# The digests Python's email package gives for the same parts.
grep -qF '"sha256":"0b497b1aa635a5bd4ceb0e5059659c831b4aa769344564da3aaf15730eaaff8f"' "$work/load.json" ||
  fail "the uuencoded program is not decoded to its bytes"
grep -qF '"sha256":"2760928ce990beca283b62a54266de511eb32047bb9fbdcb00858fec8d874a11"' "$work/load.json" ||
  fail "the signature does not hold the bytes the file holds for it"
grep -qF '"kind":"fromFieldsDiffer"' "$work/load.json" || fail "no flag for the two senders"

"$program" show --inspector "$work/two.eml" >"$work/show.txt"
grep -qF 'Every From address: <any@attack.example>, Admin <admin@legitimate.example>.' "$work/show.txt" ||
  fail "the Sender section does not list every From address"
grep -qF 'The message has 2 From fields, where one is allowed; the last is shown. The others: <any@attack.example>.' \
  "$work/show.txt" || fail "the warnings do not name the second From"
grep -qF 'The message names 2 different senders in its From fields' "$work/show.txt" || fail "the card has no flag"
grep -qF '0b497b1aa635a5bd4ceb0e5059659c831b4aa769344564da3aaf15730eaaff8f' "$work/show.txt" ||
  fail "the Attachments section does not give the program's digest"
