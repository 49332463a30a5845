#!/bin/sh
# letterwise export --appendix PROGRAM: in the PDF, every header row of the message inspector's
# headers list wraps its long value under the value's first line, never left of it, and a name
# wider than the name column puts its value on the next line at the value column, never in a
# column of its own, as pdftotext reads the words' places.
set -eu
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

cat > "$work/long.eml" <<'MESSAGE'
Received: from mail-out.example.org (mail-out.example.org [192.0.2.7]) by mx.example.com (Postfix) with ESMTPS id 4F2A1C0042 for <someone@example.com>; Tue, 2 Jan 2024 10:00:00 +0000 (UTC)
Received: from [198.51.100.23] (unknown [198.51.100.23]) by mail-out.example.org with ESMTPSA id 77b1c9e0aa for <someone@example.com> (version=TLS1_3 cipher=TLS_AES_256_GCM_SHA384 bits=256/256); Tue, 2 Jan 2024 09:59:58 +0000
Authentication-Results: mx.example.com; spf=pass smtp.mailfrom=example.org; dkim=pass header.d=example.org header.s=selector1 header.b=AbCdEf12; dmarc=pass (policy=none) header.from=example.org
From: Ann Example <ann@example.org>
To: someone@example.com
Subject: Long headers
Date: Tue, 2 Jan 2024 10:00:00 +0000
Message-ID: <long-headers@example.org>
Content-Type: text/plain; charset=utf-8
X-MS-Exchange-CrossTenant-FromEntityHeader: Hosted
X-MS-Exchange-Transport-CrossTenantHeadersStamped: DM6PR11MB4657
X-MS-Exchange-CrossTenant-OriginalArrivalTime: 02 Jan 2024 10:00:00.0000 (UTC)
X-Microsoft-Antispam-Message-Info-Original: kJ3vQ9sT2xYz8aBcDeFgHiJkLmNoPqRsTuVwXyZ0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ

Hello.
MESSAGE

"$program" export --appendix "$work/long.eml" "$work/long.pdf" >/dev/null
pdftotext -bbox "$work/long.pdf" "$work/words.html"

# The rows follow the heading that ends in "order"; each page's footer begins with
# "Exported" (its page number may be read as a line of its own). A line is the words whose tops lie within 3 points of its first word's.
awk -F'"' '
  function near(a, b) { return a - b < 0.5 && b - a < 0.5 }
  /<word / {
    x = $2 + 0; y = $4 + 0; t = $9; sub(/^>/, "", t); sub(/<\/word>.*/, "", t)
    if (!on) { on = (t == "order"); next }
    if (started && y - lineY < 3 && lineY - y < 3) {
      if (skip) next
      if (++words == 2 && kind == "row") {
        if (value == "") value = x
        else if (!near(x, value)) { bad = bad " row value at " x; }
      }
      next
    }
    started = 1; lineY = y; words = 1; skip = (t == "Exported" || t == "Page")
    if (skip) next
    if (name == "") name = x
    if (near(x, name)) { kind = "row"; rows++ }
    else { kind = "continuation"; continued++; if (!near(x, value)) bad = bad " continuation of " t " at " x }
  }
  END {
    if (rows < 13 || continued < 14) { print "rows " rows ", continuations " continued; exit 1 }
    if (bad != "") { print "value column " value ", name column " name ":" bad; exit 1 }
  }' "$work/words.html"
echo ok
