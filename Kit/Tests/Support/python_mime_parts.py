#!/usr/bin/env python3
"""Prints, for each message file named on the command line, the leaf parts Python's email
package finds in it (nested messages walked into), as one JSON object per line:
{"file": ..., "parts": [{"type", "filename", "encoding", "size", "sha256"}]}.
The bytes are get_payload(decode=True) under the compat32 policy, line ends kept, the reference the
attachment sweep compares both engines with."""
import email
import email.policy
import hashlib
import json
import sys


def leaves(message):
    for part in message.walk():
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True)
        if payload is None:
            payload = b""
        filename = part.get_filename()
        yield {
            "type": part.get_content_type(),
            "filename": str(filename) if filename is not None else None,
            "encoding": str(part.get("Content-Transfer-Encoding", "")).strip().lower(),
            "size": len(payload),
            "sha256": hashlib.sha256(payload).hexdigest(),
        }


def main():
    for path in sys.argv[1:]:
        try:
            with open(path, "rb") as f:
                data = f.read()
            if path.lower().endswith(".emlx"):
                # A byte count on the first line, then that many bytes of message.
                first, _, rest = data.partition(b"\n")
                data = rest[: int(first.strip() or b"0")]
            # From bytes, not from a file object: reading a file turns CR LF into LF.
            message = email.message_from_bytes(data, policy=email.policy.compat32)
            parts = list(leaves(message))
            print(json.dumps({"file": path, "parts": parts}))
        except Exception as error:  # a file Python cannot read is reported, not fatal
            print(json.dumps({"file": path, "error": str(error)}))


if __name__ == "__main__":
    main()
