#!/usr/bin/env python3
"""Writes the second set of messages the peer comparison reads, shaped apart from the first
(make_message.py) so that no figure holds for one generator's habits only: line feeds instead of
CR LF, 72-letter Base64 lines, attachments of uneven sizes and types, a multipart/related
HTML body with a picture, Latin-1 quoted-printable text. The bytes depend only on the arguments.

  make_second_shape.py OUT --kind attachments   22 MB: ten Base64 attachments of binary data,
                                                each with a Content-ID, QP text and HTML
  make_second_shape.py OUT --kind newsletter    54 KB: a related HTML letter with a picture
  make_second_shape.py OUT --kind plain         1 KB: one plain 7-bit body"""
import argparse
import base64
import random

from make_message import quoted_printable_bytes

SIZES = [0.5, 2.5, 1.0, 2.1, 0.8, 1.7, 1.5, 0.7, 1.1, 2.1]  # the attachments' megabytes (14)
TYPES = [("application/pdf", "pdf"), ("image/png", "png"), ("application/zip", "zip"),
         ("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"),
         ("image/jpeg", "jpg")]
LATIN = ["Grüße", "Straße", "Ärger", "façade", "déjà", "año", "øre", "über", "naïf", "Köln"]
ENGLISH = ["meeting", "invoice", "please", "review", "numbers", "until", "Friday", "thanks",
           "draft", "shipping", "order", "account"]


def base64_lines(data: bytes) -> str:
    text = base64.b64encode(data).decode("ascii")
    return "\n".join(text[i:i + 72] for i in range(0, len(text), 72))


def qp(data: bytes) -> str:
    """Quoted-printable of `data` in lines of at most 76, LF line ends kept as hard breaks."""
    return quoted_printable_bytes(data, "\n")


def sentence(rng: random.Random, words: int) -> str:
    return " ".join(rng.choice(ENGLISH + LATIN) for _ in range(words))


def head(subject: str, content_type: str) -> str:
    return ("Return-Path: <orders@shop.example>\n"
            "Received: from mx.shop.example (mx.shop.example [192.0.2.7])\n"
            "\tby mail.example.com with ESMTPS id 4f2a; Wed, 11 Feb 2026 08:15:02 +0000\n"
            "From: \"Shop, Orders\" <orders@shop.example>\n"
            "To: =?iso-8859-1?q?J=FCrgen_M=FCller?= <jm@example.com>\n"
            "Cc: accounts@example.com\n"
            f"Subject: {subject}\n"
            "Date: Wed, 11 Feb 2026 09:15:00 +0100\n"
            "Message-ID: <second-shape@shop.example>\n"
            "MIME-Version: 1.0\n"
            f"Content-Type: {content_type}\n\n")


def attachments(rng: random.Random) -> str:
    mixed, alternative = "mixed-7Qx", "alt-7Qx"
    text = "\n".join(sentence(rng, 14) for _ in range(9000)).encode("latin-1")
    html = ("<html><body>" + "\n".join(f"<div><b>{n}.</b> {sentence(rng, 16)}</div>" for n in range(9000))
            + "</body></html>").encode("utf-8")
    parts = [head("=?utf-8?b?" + base64.b64encode("Ihre Bestellung – Unterlagen".encode()).decode() + "?=",
                  f"multipart/mixed; boundary={mixed}"),
             "This is a multi-part message in MIME format.\n",
             f"--{mixed}\nContent-Type: multipart/alternative; boundary={alternative}\n\n",
             f"--{alternative}\nContent-Type: text/plain; charset=iso-8859-1\n"
             f"Content-Transfer-Encoding: quoted-printable\n\n{qp(text)}\n",
             f"--{alternative}\nContent-Type: text/html; charset=utf-8\n"
             f"Content-Transfer-Encoding: quoted-printable\n\n{qp(html)}\n",
             f"--{alternative}--\n"]
    for n, megabytes in enumerate(SIZES):
        kind, extension = TYPES[n % len(TYPES)]
        data = rng.randbytes(int(megabytes * 1024 * 1024))
        parts.append(f"--{mixed}\nContent-Type: {kind};\n name=\"Unterlage {n}.{extension}\"\n"
                     f"Content-Transfer-Encoding: base64\nContent-ID: <part{n}.{n * 7919}@shop.example>\n"
                     f"Content-Disposition: attachment;\n filename=\"Unterlage {n}.{extension}\"\n\n"
                     f"{base64_lines(data)}\n")
    parts.append(f"--{mixed}--\n")
    return "".join(parts)


def newsletter(rng: random.Random) -> str:
    related, alternative = "rel-k2", "alt-k2"
    items = []
    for n in range(83):
        link = f"https://news.shop.example/r/{rng.getrandbits(48):012x}/{n}?src=letter"
        items.append(f"<table role=\"presentation\"><tr><td><img src=\"cid:logo@shop.example\" alt=\"\"></td>"
                     f"<td><h3>{sentence(rng, 5)}</h3><p>{sentence(rng, 30)}</p>"
                     f"<a href=\"{link}\">{sentence(rng, 2)}</a></td></tr></table>")
    html = ("<!doctype html><html><head><style>h3{color:#222}</style></head><body>"
            + "\n".join(items) + "</body></html>").encode("utf-8")
    text = "\n".join(sentence(rng, 12) for _ in range(60)).encode("latin-1")
    logo = rng.randbytes(1500)
    return (head("Neuigkeiten im Februar", f"multipart/alternative; boundary={alternative}")
            + f"--{alternative}\nContent-Type: text/plain; charset=iso-8859-1\n"
              f"Content-Transfer-Encoding: quoted-printable\n\n{qp(text)}\n"
            + f"--{alternative}\nContent-Type: multipart/related; boundary={related}\n\n"
            + f"--{related}\nContent-Type: text/html; charset=utf-8\n"
              f"Content-Transfer-Encoding: quoted-printable\n\n{qp(html)}\n"
            + f"--{related}\nContent-Type: image/gif\nContent-ID: <logo@shop.example>\n"
              f"Content-Transfer-Encoding: base64\n\n{base64_lines(logo)}\n"
            + f"--{related}--\n--{alternative}--\n")


def plain(rng: random.Random) -> str:
    body = "\n".join(" ".join(rng.choice(ENGLISH) for _ in range(10)) for _ in range(8))
    return head("Re: numbers for Friday", "text/plain; charset=us-ascii") + body + "\n"


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--kind", choices=("attachments", "newsletter", "plain"), required=True)
    args = parser.parse_args()
    rng = random.Random({"attachments": 22, "newsletter": 54, "plain": 1}[args.kind])
    message = {"attachments": attachments, "newsletter": newsletter, "plain": plain}[args.kind](rng)
    with open(args.output, "w", encoding="utf-8", newline="") as f:
        f.write(message)


if __name__ == "__main__":
    main()
