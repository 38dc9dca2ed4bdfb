"""The signature record of an update package, in its zip archive comment.

The comment is the record: "MORVSIG", format byte 2, the release number
(32 bits), where the manifest's bytes lie in the file (offset, 64 bits, and
length, 32 bits), the manifest's SHA-256, then the ECDSA P-256 signature as
r and s, 32 bytes big-endian each; numbers little-endian. The signature is
over the SHA-256 of the zip's bytes up to and not including the
comment-length field of its end-of-central-directory record, followed by the
record's bytes before the signature. So the release number and the manifest
are signed together with the archive, and the updater finds the manifest
where the record says, whatever a zip reader would make of the file.

The end of a package must read one way only: no end record, zip64 end record
or zip64 locator in the last SCANNED bytes but the package's own end record
(zip readers search that far back from the end for them).
"""
import hashlib
import os
import struct

from cryptography.exceptions import UnsupportedAlgorithm
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, utils

MAGIC = b"MORVSIG" + bytes([2])
RECORD_HEADER = struct.Struct("<8sIQI32s")
SIGNATURE_SIZE = 64
COMMENT_SIZE = RECORD_HEADER.size + SIGNATURE_SIZE
EOCD_SIGNATURE = b"PK\x05\x06"
EOCD_SIZE = 22
# Record signatures a zip reader searches for from the end of the file.
RECORD_SIGNATURES = (EOCD_SIGNATURE, b"PK\x06\x06", b"PK\x06\x07")
SCANNED = 0x10000 + 1024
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


def stray_record_offset(path):
    """Where, in the unsigned zip at path, a record signature lies that a zip
    reader could take for the end of the signed package; None when there is
    none. The package's own end record (the last 22 bytes) does not count."""
    with open(path, "rb") as package:
        end = package.seek(0, os.SEEK_END)
        start = max(0, end + COMMENT_SIZE - SCANNED)
        package.seek(start)
        window = package.read(end - EOCD_SIZE - start)
    found = [window.find(signature) for signature in RECORD_SIGNATURES]
    found = [at for at in found if at >= 0]
    return start + min(found) if found else None


def sign_package(path, key, release, manifest_at, manifest_length, manifest_digest):
    """Writes the signature record into the zip at path."""
    with open(path, "r+b") as package:
        end = package.seek(0, os.SEEK_END)
        check_unsigned_end(package, end)
        signed_length = end - 2
        header = RECORD_HEADER.pack(MAGIC, release, manifest_at, manifest_length, manifest_digest)
        comment = header + signature(key, data_digest(package, signed_length, header))
        package.seek(signed_length)
        package.write(struct.pack("<H", len(comment)) + comment)


def check_unsigned_end(package, end):
    package.seek(max(end - EOCD_SIZE, 0))
    record = package.read(EOCD_SIZE)
    if len(record) != EOCD_SIZE or not record.startswith(EOCD_SIGNATURE) or record[-2:] != b"\0\0":
        raise SigningError("the zip does not end in an end-of-central-directory record "
                           "without a comment")


def data_digest(package, length, header):
    digest = hashlib.sha256()
    package.seek(0)
    for offset in range(0, length, CHUNK):
        digest.update(package.read(min(CHUNK, length - offset)))
    digest.update(header)
    return digest.digest()


def signature(key, digest):
    # ECDSA is randomized: a new signature has new bytes. None may look like
    # a record to a reader searching from the end (odds about 1e-8).
    while True:
        der = key.sign(digest, ec.ECDSA(utils.Prehashed(hashes.SHA256())))
        r, s = utils.decode_dss_signature(der)
        value = r.to_bytes(32, "big") + s.to_bytes(32, "big")
        if not any(marker in value for marker in RECORD_SIGNATURES):
            return value
