#!/usr/bin/env python3
"""The Python peer: the standard email package with its default policy, every part's
payload decoded."""
import email
import email.policy
import sys

with open(sys.argv[1], "rb") as f:
    message = email.message_from_binary_file(f, policy=email.policy.default)
for part in message.walk():
    part.get_payload(decode=True)
