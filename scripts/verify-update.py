#!/usr/bin/env python3
"""Checks an update package as the kit's update.exe will, before it is
published: the end of the file (the signature record last, no second end
record, zip64 end record or locator where zip readers search, one disk, the
central directory ending where the end record begins), the signature with
the public key the kit pins, the manifest where the record says and against
the record's hash, every entry against the manifest (name, size, SHA-256)
and the manifest against the entries, the names, and the release number
(not below --installed-release, when given).

    python3 scripts/verify-update.py <update.zip> <public key PEM>
                                     [--installed-release <N>] [--codepage cp936]

Prints what is wrong, one line each, and exits 1; or one line saying the
package is good.
"""
import argparse
import hashlib
import struct
import sys
import zipfile

from cryptography.exceptions import InvalidSignature, UnsupportedAlgorithm
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, utils

import update_manifest
import update_signature

UTF8_NAME_FLAG = 0x800
UNICODE_PATH_TAG = 0x7075


class Refused(Exception):
    """A fault after which nothing more can be checked."""


def read_record(data):
    """(header, signature, end record offset) of the signature record."""
    tail = update_signature.EOCD_SIZE + update_signature.COMMENT_SIZE
    end = len(data) - tail
    if (end < 0 or data[end:end + 4] != update_signature.EOCD_SIGNATURE
            or struct.unpack_from("<H", data, end + 20)[0] != update_signature.COMMENT_SIZE
            or data[end + 22:end + 30] != update_signature.MAGIC):
        raise Refused("signature missing: the file does not end in the kit's signature record")
    record = data[end + 22:]
    return record[:update_signature.RECORD_HEADER.size], record[update_signature.RECORD_HEADER.size:], end


def tail_problems(data, end):
    problems = []
    start = max(0, len(data) - update_signature.SCANNED)
    for marker, what in zip(update_signature.RECORD_SIGNATURES,
                            ("an end record", "a zip64 end record", "a zip64 locator")):
        at = data.find(marker, start)
        while at >= 0:
            if at != end:
                problems.append(f"package tail: {what} at offset {at}, where only the package's "
                                "own end record may be")
            at = data.find(marker, at + 1)
    disk, directory_disk, here, entries, size, offset = struct.unpack_from("<HHHHII", data, end + 4)
    if disk or directory_disk or here != entries:
        problems.append("package tail: the end record names another disk")
    if entries == 0xFFFF or size == 0xFFFFFFFF or offset == 0xFFFFFFFF:
        problems.append("package tail: the end record defers to zip64")
    if offset + size != end:
        problems.append("package tail: the central directory does not end where the end record begins")
    return problems


def signature_problems(data, header, signature, end, key_path):
    try:
        with open(key_path, "rb") as pem:
            key = serialization.load_pem_public_key(pem.read())
    except (OSError, ValueError, UnsupportedAlgorithm) as error:
        raise Refused(f"cannot read the public key {key_path}: {error}") from None
    if not isinstance(key, ec.EllipticCurvePublicKey) or not isinstance(key.curve, ec.SECP256R1):
        raise Refused(f"{key_path} is not an EC P-256 public key")
    digest = hashlib.sha256(data[:end + 20] + header).digest()
    der = utils.encode_dss_signature(int.from_bytes(signature[:32], "big"),
                                     int.from_bytes(signature[32:], "big"))
    try:
        key.verify(der, digest, ec.ECDSA(utils.Prehashed(hashes.SHA256())))
        return []
    except InvalidSignature:
        return ["signature invalid: changed on its way, or signed with another key"]


def stored_name(info, codepage):
    """The entry's name as the updater reads it."""
    raw = info.orig_filename.encode("utf-8" if info.flag_bits & UTF8_NAME_FLAG else "cp437")
    if info.flag_bits & UTF8_NAME_FLAG:
        return raw.decode("utf-8")
    extra = info.extra
    while len(extra) >= 4:
        tag, length = struct.unpack_from("<HH", extra)
        if tag == UNICODE_PATH_TAG and length > 5:
            return extra[9:4 + length].decode("utf-8")
        extra = extra[4 + length:]
    return raw.decode(codepage)


def entry_problems(path, items, codepage):
    problems, seen = [], set()
    listed = {name.lower(): (name, value) for name, value in items.items()}
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            name = stored_name(info, codepage)
            if name == update_manifest.MANIFEST_NAME:
                continue
            why = update_manifest.refused_name(name)
            if why is not None:
                problems.append(f'name "{name}": {why}')
                continue
            key = name.lower()
            if key in seen:
                problems.append(f"{name}: in the archive twice")
            seen.add(key)
            if key not in listed:
                problems.append(f"manifest: {name} is not in it")
                continue
            value = listed[key][1]
            if name.endswith("/"):
                if value is not None:
                    problems.append(f"manifest: {name} differs")
                continue
            data = archive.read(info)
            if value != (len(data), hashlib.sha256(data).hexdigest()):
                problems.append(f"manifest: {name} differs")
    problems += [f"manifest: {name} is missing" for key, (name, _) in listed.items() if key not in seen]
    return problems


def problems_of(path, key_path, installed_release, codepage):
    with open(path, "rb") as package:
        data = package.read()
    header, signature, end = read_record(data)
    _, release, manifest_at, manifest_length, manifest_digest = update_signature.RECORD_HEADER.unpack(header)
    problems = tail_problems(data, end) + signature_problems(data, header, signature, end, key_path)
    if problems:  # nothing past them can be trusted
        return release, {}, problems
    manifest = data[manifest_at:manifest_at + manifest_length]
    if hashlib.sha256(manifest).digest() != manifest_digest:
        raise Refused("manifest: its bytes are not the signed ones")
    try:
        product, manifest_release, items = update_manifest.parse(manifest)
    except update_manifest.ManifestError as error:
        raise Refused(f"manifest: {error}") from None
    if product != update_manifest.PRODUCT:
        problems.append(f"manifest: a package of {product}")
    if manifest_release != release:
        problems.append("manifest: its release number is not the signed one")
    if installed_release is not None and release < installed_release:
        problems.append(f"release {release} is older than the installed {installed_release}")
    problems += [f'name "{name}": {why}' for name in items
                 if (why := update_manifest.refused_name(name)) is not None]
    return release, items, problems + entry_problems(path, items, codepage)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("package")
    parser.add_argument("public_key")
    parser.add_argument("--installed-release", type=int)
    parser.add_argument("--codepage", default="cp936",
                        help="the users' code page, for names without a UTF-8 form")
    args = parser.parse_args()
    try:
        release, items, problems = problems_of(args.package, args.public_key,
                                               args.installed_release, args.codepage)
    except (OSError, zipfile.BadZipFile) as error:
        sys.exit(f"verify-update: {args.package}: {error}")
    except Refused as error:
        sys.exit(f"verify-update: {args.package}: {error}")
    if problems:
        sys.exit("\n".join(f"verify-update: {args.package}: {problem}" for problem in problems))
    files = sum(value is not None for value in items.values())
    print(f"verify-update: {args.package}: good: release {release}, {files} files, "
          f"{len(items) - files} folders, signed with {args.public_key}")


if __name__ == "__main__":
    main()
