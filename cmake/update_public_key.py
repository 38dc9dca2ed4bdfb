#!/usr/bin/env python3
"""Prints the curve point of an ECDSA P-256 public key (PEM, "PUBLIC KEY")
as the C++ initializer of the updater's pinned key: 64 bytes, X then Y.

    update_public_key.py <public key PEM>
"""
import base64
import re
import sys

# SubjectPublicKeyInfo of an uncompressed P-256 point: id-ecPublicKey,
# prime256v1, a bit string of 66 bytes whose point starts with 0x04.
P256_PREFIX = bytes.fromhex("3059301306072a8648ce3d020106082a8648ce3d030107034200")


def main():
    path = sys.argv[1]
    try:
        text = open(path, encoding="ascii").read()
    except (OSError, UnicodeDecodeError) as error:
        sys.exit(f"update key: cannot read {path}: {error}")
    match = re.search(r"-----BEGIN PUBLIC KEY-----(.*?)-----END PUBLIC KEY-----", text, re.S)
    if not match:
        sys.exit(f"update key: {path} holds no PEM public key (-----BEGIN PUBLIC KEY-----)")
    try:
        der = base64.b64decode("".join(match.group(1).split()), validate=True)
    except ValueError as error:
        sys.exit(f"update key: {path}: {error}")
    if len(der) != len(P256_PREFIX) + 65 or not der.startswith(P256_PREFIX) or der[len(P256_PREFIX)] != 4:
        sys.exit(f"update key: {path} is not an ECDSA P-256 public key")
    point = der[len(P256_PREFIX) + 1:]
    print("UpdatePublicKey{{" + ", ".join(f"0x{b:02x}" for b in point) + "}}")


if __name__ == "__main__":
    main()
