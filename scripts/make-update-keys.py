#!/usr/bin/env python3
"""Makes the vendor's key pair for signed update packages.

update-private.pem (PKCS#8, readable by its owner only) signs the packages
(make-update-zip.py --key); update-public.pem (SubjectPublicKeyInfo) goes
into the kit's update.exe. An existing key is never overwritten: packages
signed with it could no longer be followed by updates the field accepts.

    python3 scripts/make-update-keys.py <folder>
"""
import os
import sys

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec

PRIVATE_NAME = "update-private.pem"
PUBLIC_NAME = "update-public.pem"


def write_new_file(path, data, mode):
    """Creates path with the given mode; fails if it exists."""
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)
    with os.fdopen(descriptor, "wb") as file:
        # The umask may have narrowed the mode; the private key's must be exact.
        os.fchmod(file.fileno(), mode)
        file.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-update-keys.py <folder>")
    folder = sys.argv[1]
    private_path = os.path.join(folder, PRIVATE_NAME)
    public_path = os.path.join(folder, PUBLIC_NAME)
    for path in (private_path, public_path):
        if os.path.lexists(path):
            sys.exit(f"make-update-keys: {path} exists; a key is never overwritten "
                     "(move it away first if you really mean to replace it)")
    os.makedirs(folder, mode=0o700, exist_ok=True)

    key = ec.generate_private_key(ec.SECP256R1())
    write_new_file(private_path,
                   key.private_bytes(serialization.Encoding.PEM,
                                     serialization.PrivateFormat.PKCS8,
                                     serialization.NoEncryption()),
                   0o600)
    write_new_file(public_path,
                   key.public_key().public_bytes(serialization.Encoding.PEM,
                                                 serialization.PublicFormat.SubjectPublicKeyInfo),
                   0o644)
    print(f"make-update-keys: {private_path} (keep it offline, out of any repository) "
          f"and {public_path} (KIT_UPDATE_PUBLIC_KEY of the kit build)")


if __name__ == "__main__":
    main()
