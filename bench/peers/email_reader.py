#!/usr/bin/env python3
"""The Python peer: the standard email package with its default policy, every part's
payload decoded and every attachment's SHA-256 taken, as `load` fingerprints the attachments
it lists."""
import email
import email.policy
import hashlib
import sys

with open(sys.argv[1], "rb") as f:
    message = email.message_from_binary_file(f, policy=email.policy.default)
for part in message.walk():
    payload = part.get_payload(decode=True)
    if payload is not None and (part.is_attachment() or part.get("Content-ID")):
        hashlib.sha256(payload).digest()
