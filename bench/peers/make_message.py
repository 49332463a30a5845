#!/usr/bin/env python3
"""Writes the message the peer comparison reads: ten Base64 attachments, a quoted-printable
HTML body and a plain body. The default is the 22 MB message; --small writes one of about
50 KB with the same shape. The bytes depend only on the arguments."""
import argparse
import base64
import random


def wrapped_base64(data: bytes) -> str:
    text = base64.b64encode(data).decode("ascii")
    return "\r\n".join(text[i:i + 76] for i in range(0, len(text), 76))


def quoted_printable_html(paragraphs: int, rng: random.Random) -> str:
    words = ["réunion", "budget", "naïve", "Zürich", "€", "quarterly", "figures", "see", "attached",
             "the", "and", "<b>note</b>", "é=ü", "“quoted”", "data"]
    lines = []
    for n in range(paragraphs):
        sentence = " ".join(rng.choice(words) for _ in range(40))
        lines.append(f'<p class="p{n % 7}" style="margin:0">{sentence}</p>')
    html = "<html><head><meta charset=\"utf-8\"></head><body>\r\n" + "\r\n".join(lines) + "\r\n</body></html>"
    out = []
    for line in html.encode("utf-8").split(b"\r\n"):
        encoded = ""
        for byte in line:
            piece = chr(byte) if 33 <= byte <= 126 and byte != 61 else ("=20" if byte == 32 else f"={byte:02X}")
            if byte == 32:
                piece = " "
            if len(encoded) + len(piece) > 75:
                out.append(encoded + "=")
                encoded = ""
            encoded += piece
        if encoded.endswith(" "):
            encoded = encoded[:-1] + "=20"
        out.append(encoded)
    return "\r\n".join(out)


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--small", action="store_true", help="about 50 KB instead of 22 MB")
    args = parser.parse_args()
    rng = random.Random(19)
    attachment_bytes = 3 * 1024 if args.small else 1536 * 1024
    paragraphs = 20 if args.small else 2000
    boundary = "=_peer_comparison_boundary"
    alternative = "=_peer_comparison_alternative"
    parts = [
        "From: Élise Martin <elise@example.org>\r\n"
        "To: Team <team@example.org>, \"Doe, John\" <john@example.com>\r\n"
        "Subject: =?utf-8?Q?Quarterly_figures_=E2=80=94_r=C3=A9sum=C3=A9?=\r\n"
        "Date: Tue, 03 Mar 2026 10:00:00 +0100\r\n"
        "Message-ID: <peer-comparison@example.org>\r\n"
        "MIME-Version: 1.0\r\n"
        f"Content-Type: multipart/mixed; boundary=\"{boundary}\"\r\n\r\n",
        f"--{boundary}\r\nContent-Type: multipart/alternative; boundary=\"{alternative}\"\r\n\r\n",
        f"--{alternative}\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
        + "\r\n".join(f"Line {n} of the plain body: the figures are attached, see the sheets." for n in
                      range(paragraphs // 2)) + "\r\n",
        f"--{alternative}\r\nContent-Type: text/html; charset=utf-8\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + quoted_printable_html(paragraphs, rng) + "\r\n",
        f"--{alternative}--\r\n",
    ]
    for n in range(10):
        data = rng.randbytes(attachment_bytes)
        parts.append(f"--{boundary}\r\nContent-Type: application/octet-stream; name=\"sheet{n}.bin\"\r\n"
                     f"Content-Disposition: attachment; filename=\"sheet{n}.bin\"\r\n"
                     "Content-Transfer-Encoding: base64\r\n\r\n" + wrapped_base64(data) + "\r\n")
    parts.append(f"--{boundary}--\r\n")
    with open(args.output, "w", encoding="utf-8", newline="") as f:
        f.write("".join(parts))


if __name__ == "__main__":
    main()
