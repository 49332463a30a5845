#!/usr/bin/env python3
"""Writes the Outlook files the peer comparison reads: a .msg (a compound file, through
compound_file.py) and a winmail.dat (TNEF), each of a plain and an HTML body, three
recipients and attachments of binary data of uneven sizes and types, one of them a picture the
HTML shows by its Content-ID. The bytes depend only on the arguments.

  make_outlook.py OUT --kind msg  [--megabytes 16]
  make_outlook.py OUT --kind tnef [--megabytes 12]"""
import argparse
import random
import struct

import compound_file

SHARES = [0.22, 0.05, 0.14, 0.09, 0.18, 0.03, 0.12, 0.17]  # of the attachments' bytes
FILES = [("Quarterly report.pdf", "application/pdf"), ("logo.png", "image/png"),
         ("Figures 2026.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
         ("Scan 0001.jpg", "image/jpeg"), ("archive.zip", "application/zip"), ("notes.txt", "text/plain"),
         ("Präsentation.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"),
         ("contract draft.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document")]
PICTURE_CID = "logo.png@01DC9B2A.5E3F1C70"
WORDS = ["Quartal", "figures", "please", "review", "attached", "Grüße", "budget", "déjà", "meeting",
         "Friday", "numbers", "thanks", "order", "Zürich", "€", "draft"]
SUBJECT = "Quarterly figures and the signed contract"
SENDER = ("Anna Schmidt", "anna.schmidt@corp.example")
RECIPIENTS = [("Jürgen Müller", "jm@example.com", 1), ("Orders", "orders@shop.example", 1),
              ("Accounts Team", "accounts@example.com", 2)]
FILETIME = 134149077000000000  # 2026-02-11 08:15:00 UTC


def bodies(rng):
    lines = [" ".join(rng.choice(WORDS) for _ in range(12)) for _ in range(400)]
    text = "\r\n".join(lines)
    html = ("<html><head><meta charset=\"utf-8\"></head><body>"
            f"<p><img src=\"cid:{PICTURE_CID}\" alt=\"logo\"></p>"
            + "".join(f"<p>{line} <a href=\"https://shop.example/o/{i}\">order {i}</a></p>" for i, line in
                      enumerate(lines)) + "</body></html>")
    return text, html


def attachments(rng, megabytes):
    total = int(megabytes * 1_000_000)
    return [(name, mime, rng.randbytes(int(total * share))) for (name, mime), share in zip(FILES, SHARES)]


# --- .msg -----------------------------------------------------------------------------------
PT_LONG, PT_BOOLEAN, PT_SYSTIME, PT_UNICODE, PT_BINARY = 0x0003, 0x000B, 0x0040, 0x001F, 0x0102


def property_storage(properties, header):
    """A storage's __properties_version1.0 stream and __substg1.0_ streams for `properties`, a
    list of (id, type, value)."""
    storage = {}
    stream = bytearray(header)
    for pid, ptype, value in properties:
        tag = (pid << 16) | ptype
        if ptype in (PT_UNICODE, PT_BINARY):
            data = value.encode("utf-16-le") if ptype == PT_UNICODE else value
            storage[f"__substg1.0_{tag:08X}"] = data
            stream += struct.pack("<IIII", tag, 6, len(data) + (2 if ptype == PT_UNICODE else 0), 0)
        elif ptype == PT_SYSTIME:
            stream += struct.pack("<IIQ", tag, 6, value)
        else:
            stream += struct.pack("<IIII", tag, 6, value, 0)
    storage["__properties_version1.0"] = bytes(stream)
    return storage


def write_msg(path, rng, megabytes):
    text, html = bodies(rng)
    files = attachments(rng, megabytes)
    headers = (f"From: {SENDER[0]} <{SENDER[1]}>\r\nTo: {', '.join(f'{n} <{a}>' for n, a, t in RECIPIENTS if t == 1)}"
               f"\r\nSubject: {SUBJECT}\r\nMessage-ID: <outlook-shape@corp.example>\r\n"
               "Date: Wed, 11 Feb 2026 08:15:00 +0000\r\nMIME-Version: 1.0\r\n")
    top = [(0x001A, PT_UNICODE, "IPM.Note"), (0x0037, PT_UNICODE, SUBJECT), (0x0039, PT_SYSTIME, FILETIME),
           (0x0042, PT_UNICODE, SENDER[0]), (0x0064, PT_UNICODE, "SMTP"), (0x0065, PT_UNICODE, SENDER[1]),
           (0x007D, PT_UNICODE, headers), (0x0C1A, PT_UNICODE, SENDER[0]), (0x0C1E, PT_UNICODE, "SMTP"),
           (0x0C1F, PT_UNICODE, SENDER[1]), (0x0E06, PT_SYSTIME, FILETIME), (0x1000, PT_UNICODE, text),
           (0x1013, PT_BINARY, html.encode("utf-8")), (0x1035, PT_UNICODE, "<outlook-shape@corp.example>"),
           (0x3FDE, PT_LONG, 65001), (0x5D01, PT_UNICODE, SENDER[1])]
    tree = property_storage(top, struct.pack("<8xIIII8x", len(RECIPIENTS), len(files), len(RECIPIENTS), len(files)))
    tree["__nameid_version1.0"] = {"__substg1.0_00020102": b"", "__substg1.0_00030102": b"",
                                   "__substg1.0_00040102": b""}
    for i, (name, address, kind) in enumerate(RECIPIENTS):
        tree[f"__recip_version1.0_#{i:08X}"] = property_storage(
            [(0x0C15, PT_LONG, kind), (0x3001, PT_UNICODE, name), (0x3002, PT_UNICODE, "SMTP"),
             (0x3003, PT_UNICODE, address), (0x39FE, PT_UNICODE, address)], bytes(8))
    for i, (name, mime, data) in enumerate(files):
        props = [(0x0FFE, PT_LONG, 7), (0x3001, PT_UNICODE, name), (0x3701, PT_BINARY, data),
                 (0x3704, PT_UNICODE, name[:8]), (0x3705, PT_LONG, 1), (0x3707, PT_UNICODE, name),
                 (0x370E, PT_UNICODE, mime)]
        if name == "logo.png":
            props += [(0x3712, PT_UNICODE, PICTURE_CID), (0x3714, PT_LONG, 4)]
        tree[f"__attach_version1.0_#{i:08X}"] = property_storage(props, bytes(8))
    compound_file.write(path, tree)


# --- winmail.dat ----------------------------------------------------------------------------
ATP_TRIPLES, ATP_STRING, ATP_TEXT, ATP_DATE, ATP_BYTE, ATP_DWORD = 0x0000, 0x0001, 0x0002, 0x0003, 0x0006, 0x0008
MESSAGE, ATTACHMENT = 1, 2


def attribute(level, kind, aid, data):
    return struct.pack("<BII", level, (kind << 16) | aid, len(data)) + data + struct.pack("<H", sum(data) & 0xFFFF)


def mapi_block(properties):
    """A MAPI property block: (id, type, value) with one value each; strings and binaries
    counted, padded to four bytes."""
    out = bytearray(struct.pack("<I", len(properties)))
    for pid, ptype, value in properties:
        out += struct.pack("<HH", ptype, pid)
        if ptype in (PT_UNICODE, PT_BINARY):
            data = (value + "\0").encode("utf-16-le") if ptype == PT_UNICODE else value
            out += struct.pack("<II", 1, len(data)) + data + bytes(-len(data) % 4)
        elif ptype == PT_SYSTIME:
            out += struct.pack("<Q", value)
        else:
            out += struct.pack("<I", value)
    return bytes(out)


def tnef_date():
    return struct.pack("<7H", 2026, 2, 11, 8, 15, 0, 3)


def write_tnef(path, rng, megabytes):
    text, html = bodies(rng)
    files = attachments(rng, megabytes)
    out = bytearray(struct.pack("<IH", 0x223E9F78, 0x4D2A))
    out += attribute(MESSAGE, ATP_DWORD, 0x9006, struct.pack("<I", 0x00010000))
    out += attribute(MESSAGE, ATP_BYTE, 0x9007, struct.pack("<II", 1252, 0))
    out += attribute(MESSAGE, ATP_STRING, 0x8008, b"IPM.Microsoft Mail.Note\0")
    name, address = SENDER[0].encode("cp1252") + b"\0", f"SMTP:{SENDER[1]}".encode("ascii") + b"\0"
    out += attribute(MESSAGE, ATP_TRIPLES, 0x8000,
                     struct.pack("<HHHH", 4, 8 + len(name) + len(address), len(name), len(address)) + name + address
                     + bytes(8))
    out += attribute(MESSAGE, ATP_STRING, 0x8004, SUBJECT.encode("cp1252") + b"\0")
    out += attribute(MESSAGE, ATP_DATE, 0x8005, tnef_date())
    out += attribute(MESSAGE, ATP_DATE, 0x8006, tnef_date())
    out += attribute(MESSAGE, ATP_STRING, 0x8009, b"outlook-shape-tnef\0")
    rows = bytearray(struct.pack("<I", len(RECIPIENTS)))
    for rname, raddress, kind in RECIPIENTS:
        rows += mapi_block([(0x0C15, PT_LONG, kind), (0x3001, PT_UNICODE, rname), (0x3002, PT_UNICODE, "SMTP"),
                            (0x3003, PT_UNICODE, raddress), (0x39FE, PT_UNICODE, raddress)])
    out += attribute(MESSAGE, ATP_BYTE, 0x9004, bytes(rows))
    out += attribute(MESSAGE, ATP_BYTE, 0x9003, mapi_block([
        (0x0037, PT_UNICODE, SUBJECT), (0x0039, PT_SYSTIME, FILETIME), (0x0042, PT_UNICODE, SENDER[0]),
        (0x0064, PT_UNICODE, "SMTP"), (0x0065, PT_UNICODE, SENDER[1]), (0x0C1A, PT_UNICODE, SENDER[0]),
        (0x0C1E, PT_UNICODE, "SMTP"), (0x0C1F, PT_UNICODE, SENDER[1]), (0x1000, PT_UNICODE, text),
        (0x1013, PT_BINARY, html.encode("utf-8")), (0x1035, PT_UNICODE, "<outlook-shape@corp.example>"),
        (0x3FDE, PT_LONG, 65001)]))
    for fname, mime, data in files:
        out += attribute(ATTACHMENT, ATP_BYTE, 0x9002, struct.pack("<HiiI", 1, -1, 0, 0) + bytes(2))
        out += attribute(ATTACHMENT, ATP_DATE, 0x8013, tnef_date())
        out += attribute(ATTACHMENT, ATP_BYTE, 0x800F, data)
        out += attribute(ATTACHMENT, ATP_STRING, 0x8010, fname.encode("cp1252", "replace") + b"\0")
        props = [(0x3001, PT_UNICODE, fname), (0x3704, PT_UNICODE, fname[:8]), (0x3705, PT_LONG, 1),
                 (0x3707, PT_UNICODE, fname), (0x370E, PT_UNICODE, mime)]
        if fname == "logo.png":
            props += [(0x3712, PT_UNICODE, PICTURE_CID), (0x3714, PT_LONG, 4)]
        out += attribute(ATTACHMENT, ATP_BYTE, 0x9005, mapi_block(props))
    with open(path, "wb") as f:
        f.write(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--kind", choices=("msg", "tnef"), required=True)
    parser.add_argument("--megabytes", type=float, help="the attachments' bytes (default 16 for msg, 12 for tnef)")
    args = parser.parse_args()
    rng = random.Random(68)
    if args.kind == "msg":
        write_msg(args.out, rng, args.megabytes or 16)
    else:
        write_tnef(args.out, rng, args.megabytes or 12)


if __name__ == "__main__":
    main()
