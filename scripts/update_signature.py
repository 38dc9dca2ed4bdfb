"""Signs an update package in its zip archive comment.

The signed data is the whole zip, written without a comment, up to and not
including the comment-length field of its end-of-central-directory record.
The comment is "MORVSIG", format byte 1, then the ECDSA P-256 signature of
the data's SHA-256 as r and s, 32 bytes big-endian each. The signed package
stays an ordinary zip; the updater's pinned public key checks it.
"""
import hashlib
import os
import struct

from cryptography.exceptions import UnsupportedAlgorithm
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, utils

MAGIC = b"MORVSIG" + bytes([1])
EOCD_SIGNATURE = b"PK\x05\x06"
EOCD_SIZE = 22
# Record signatures a zip reader searches for from the end of the file.
RECORD_SIGNATURES = (EOCD_SIGNATURE, b"PK\x06\x07")
CHUNK = 1 << 20


class SigningError(Exception):
    """A key that cannot sign, or a file that is not an unsigned zip."""


def load_private_key(path):
    """The EC P-256 private key of a PEM file (PKCS#8 or SEC1)."""
    try:
        with open(path, "rb") as pem:
            data = pem.read()
    except OSError as error:
        raise SigningError(f"cannot read the key {path}: {error.strerror}") from None
    try:
        key = serialization.load_pem_private_key(data, password=None)
    except TypeError:
        raise SigningError(f"{path} is encrypted: give the key without a passphrase") from None
    except (ValueError, UnsupportedAlgorithm):
        raise SigningError(f"{path} is not a PEM private key") from None
    if not isinstance(key, ec.EllipticCurvePrivateKey) or not isinstance(key.curve, ec.SECP256R1):
        raise SigningError(f"{path} is not an EC private key on P-256 (secp256r1)")
    return key


def sign_package(path, key):
    """Writes the signature comment into the zip at path."""
    with open(path, "r+b") as package:
        end = package.seek(0, os.SEEK_END)
        check_unsigned_end(package, end)
        signed_length = end - 2
        comment = signature_comment(key, data_digest(package, signed_length))
        package.seek(signed_length)
        package.write(struct.pack("<H", len(comment)) + comment)


def check_unsigned_end(package, end):
    package.seek(max(end - EOCD_SIZE, 0))
    record = package.read(EOCD_SIZE)
    if len(record) != EOCD_SIZE or not record.startswith(EOCD_SIGNATURE) or record[-2:] != b"\0\0":
        raise SigningError("the zip does not end in an end-of-central-directory record "
                           "without a comment")


def data_digest(package, length):
    digest = hashlib.sha256()
    package.seek(0)
    for offset in range(0, length, CHUNK):
        digest.update(package.read(min(CHUNK, length - offset)))
    return digest.digest()


def signature_comment(key, digest):
    # ECDSA is randomized: a new signature has new bytes. None may look like
    # a record to a reader searching from the end (odds about 1e-8).
    while True:
        der = key.sign(digest, ec.ECDSA(utils.Prehashed(hashes.SHA256())))
        r, s = utils.decode_dss_signature(der)
        comment = MAGIC + r.to_bytes(32, "big") + s.to_bytes(32, "big")
        if not any(signature in comment for signature in RECORD_SIGNATURES):
            return comment
