#!/usr/bin/env python3
"""Writes the 1 GiB mbox of the scan comparison: 50,000 messages, as many as `letterwise sources`
lists, so that it reads the whole file as grep does, of the shape the scan's own
benchmark uses (bench/LargeMbox.hpp), each with a quoted ">From " line and Base64 lines."""
import sys

COUNT = 50_000
SIZE = 1 << 30
LINE = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0\n"


def message(index: int, size: int) -> str:
    text = (f"From sender{index}@example.com Mon Jan 15 10:00:00 2024\n"
            f"From: Sender <sender{index}@example.com>\n"
            f"To: reader@example.com\nSubject: Message number {index}\n"
            "Date: Mon, 15 Jan 2024 10:00:00 +0000\nMIME-Version: 1.0\n"
            "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
            "A line of the body, as people write them in a message.\n"
            ">From the desk of the sender, a line that needed quoting.\n"
            "--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n")
    lines = max(0, (size - len(text) - 5 - 1) // len(LINE))
    text += LINE * lines + "--b--\n"
    return text + "\n" * (size - len(text))


def main() -> None:
    each = SIZE // COUNT
    with open(sys.argv[1], "w", encoding="ascii", newline="") as out:
        for i in range(COUNT):
            out.write(message(i, SIZE - each * (COUNT - 1) if i + 1 == COUNT else each))


if __name__ == "__main__":
    main()
