#!/usr/bin/env python3
"""Writes the messages the peer comparison reads. The bytes depend only on the arguments.

The default is the 22 MB message: ten Base64 attachments, a quoted-printable HTML body and a
plain body. --megabytes scales it (the attachments and the bodies together), --content-ids
gives every attachment a Content-ID, so that every reader decodes it. --newsletter writes a
54 KB HTML newsletter instead: tables, styles, many links and remote pictures, quoted-printable,
with a plain alternative and no attachment."""
import argparse
import base64
import random

WORDS = ["réunion", "budget", "naïve", "Zürich", "€", "quarterly", "figures", "see", "attached",
         "the", "and", "<b>note</b>", "é=ü", "“quoted”", "data"]


def wrapped_base64(data: bytes) -> str:
    text = base64.b64encode(data).decode("ascii")
    return "\r\n".join(text[i:i + 76] for i in range(0, len(text), 76))


def quoted_printable_bytes(data: bytes, line_end: str = "\r\n") -> str:
    """Quoted-printable of `data` in lines of at most 76, its line ends kept as hard breaks."""
    out = []
    for line in data.split(line_end.encode("ascii")):
        encoded = ""
        for byte in line:
            piece = chr(byte) if 33 <= byte <= 126 and byte != 61 else f"={byte:02X}"
            if byte == 32:
                piece = " "
            if len(encoded) + len(piece) > 75:
                out.append(encoded + "=")
                encoded = ""
            encoded += piece
        if encoded.endswith(" ") or encoded.endswith("\t"):
            encoded = encoded[:-1] + f"={ord(encoded[-1]):02X}"
        out.append(encoded)
    return line_end.join(out)


def quoted_printable(text: str) -> str:
    return quoted_printable_bytes(text.encode("utf-8"))


def paragraphs_html(paragraphs: int, rng: random.Random) -> str:
    lines = []
    for n in range(paragraphs):
        sentence = " ".join(rng.choice(WORDS) for _ in range(40))
        lines.append(f'<p class="p{n % 7}" style="margin:0">{sentence}</p>')
    return "<html><head><meta charset=\"utf-8\"></head><body>\r\n" + "\r\n".join(lines) + "\r\n</body></html>"


def headers(subject: str, content_type: str) -> str:
    return ("From: Élise Martin <elise@example.org>\r\n"
            "To: Team <team@example.org>, \"Doe, John\" <john@example.com>\r\n"
            f"Subject: {subject}\r\n"
            "Date: Tue, 03 Mar 2026 10:00:00 +0100\r\n"
            "Message-ID: <peer-comparison@example.org>\r\n"
            "MIME-Version: 1.0\r\n"
            f"Content-Type: {content_type}\r\n\r\n")


def attachments_message(megabytes: float, content_ids: bool) -> str:
    rng = random.Random(19)
    scale = megabytes / 22
    attachment_bytes = max(1024, int(1536 * 1024 * scale))
    paragraphs = max(4, int(2000 * scale))
    boundary = "=_peer_comparison_boundary"
    alternative = "=_peer_comparison_alternative"
    parts = [
        headers("=?utf-8?Q?Quarterly_figures_=E2=80=94_r=C3=A9sum=C3=A9?=",
                f"multipart/mixed; boundary=\"{boundary}\""),
        f"--{boundary}\r\nContent-Type: multipart/alternative; boundary=\"{alternative}\"\r\n\r\n",
        f"--{alternative}\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
        + "\r\n".join(f"Line {n} of the plain body: the figures are attached, see the sheets." for n in
                      range(paragraphs // 2)) + "\r\n",
        f"--{alternative}\r\nContent-Type: text/html; charset=utf-8\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + quoted_printable(paragraphs_html(paragraphs, rng))
        + "\r\n",
        f"--{alternative}--\r\n",
    ]
    for n in range(10):
        data = rng.randbytes(attachment_bytes)
        content_id = f"Content-ID: <sheet{n}@example.org>\r\n" if content_ids else ""
        parts.append(f"--{boundary}\r\nContent-Type: application/octet-stream; name=\"sheet{n}.bin\"\r\n"
                     f"Content-Disposition: attachment; filename=\"sheet{n}.bin\"\r\n{content_id}"
                     "Content-Transfer-Encoding: base64\r\n\r\n" + wrapped_base64(data) + "\r\n")
    parts.append(f"--{boundary}--\r\n")
    return "".join(parts)


def newsletter_message() -> str:
    rng = random.Random(54)
    rows = []
    for n in range(68):
        words = " ".join(rng.choice(WORDS) for _ in range(24))
        link = f"https://click.example.net/t/{rng.getrandbits(64):016x}?u=reader%40example.org&n={n}"
        rows.append(
            f'<tr><td class="story" style="padding:12px 24px;font-family:Arial,sans-serif;color:#333">'
            f'<img src="https://images.example.net/story{n}.jpg" width="120" height="80" alt="Story {n}" '
            f'style="float:left;margin-right:12px">'
            f'<h2 style="font-size:18px;margin:0 0 6px">Story {n}: {rng.choice(WORDS)}</h2>'
            f'<p style="margin:0 0 8px;line-height:1.4">{words}</p>'
            f'<a href="{link}" style="color:#0a66c2">Read more</a></td></tr>')
    html = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Weekly letter</title>"
            "<style>td.story{border-bottom:1px solid #eee}h2{font-weight:600}</style></head>"
            "<body style=\"margin:0;background:#f4f4f4\"><table width=\"600\" align=\"center\" "
            "cellpadding=\"0\" cellspacing=\"0\" style=\"background:#fff\">\r\n"
            + "\r\n".join(rows) +
            "\r\n<tr><td style=\"padding:24px;font-size:11px;color:#888\">You receive this letter because you "
            "asked for it. <a href=\"https://click.example.net/unsubscribe?u=reader%40example.org\">Unsubscribe</a>"
            "<img src=\"https://track.example.net/open.gif?u=reader\" width=\"1\" height=\"1\"></td></tr>"
            "</table></body></html>")
    text = "\r\n".join(f"Story {n}: see the letter online." for n in range(68))
    alternative = "=_newsletter_alternative"
    return (headers("Weekly letter", f"multipart/alternative; boundary=\"{alternative}\"")
            + f"--{alternative}\r\nContent-Type: text/plain; charset=utf-8\r\n"
              "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + quoted_printable(text) + "\r\n"
            + f"--{alternative}\r\nContent-Type: text/html; charset=utf-8\r\n"
              "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + quoted_printable(html) + "\r\n"
            + f"--{alternative}--\r\n")


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--megabytes", type=float, default=22, help="the attachments message's size")
    parser.add_argument("--content-ids", action="store_true", help="a Content-ID on every attachment")
    parser.add_argument("--newsletter", action="store_true", help="the 54 KB HTML newsletter")
    args = parser.parse_args()
    message = newsletter_message() if args.newsletter else attachments_message(args.megabytes, args.content_ids)
    with open(args.output, "w", encoding="utf-8", newline="") as f:
        f.write(message)


if __name__ == "__main__":
    main()
