"""The manifest of an update package: what the updater must find in its
staging folder once the package is unpacked, nothing more and nothing less.

UTF-8 text, LF line ends:

    Morvane update manifest 1
    product Morvane
    release <positive integer>
    folder <name>/
    file <size> <SHA-256, 64 lowercase hex digits> <name>

one "folder" or "file" line for every folder and file of the package, its
name as the archive stores it ("/"-separated). The manifest itself travels
as the package's last entry, MANIFEST_NAME, stored uncompressed, and is
never unpacked; the signature record says where its bytes lie.
"""
import hashlib
import re

MANIFEST_NAME = "update.manifest"
PRODUCT = "Morvane"
FIRST_LINE = "Morvane update manifest 1"
FILE_LINE = re.compile(r"file (0|[1-9][0-9]*) ([0-9a-f]{64}) (.+)")
FOLDER_LINE = re.compile(r"folder (.+/)")
RELEASE_LINE = re.compile(r"release ([1-9][0-9]{0,9})")
LARGEST_RELEASE = 0xFFFFFFFF
# What the updater refuses in a name: characters Windows refuses, components
# Windows would change (a trailing dot or blank), device names.
REFUSED_CHARACTERS = re.compile(r'[\x00-\x1f:*?"<>|\\]')
DEVICE_NAMES = re.compile(r"(con|prn|aux|nul|conin\$|conout\$|(com|lpt)[0-9\u00b9\u00b2\u00b3]) *",
                          re.IGNORECASE)
LONGEST_NAME = 259


class ManifestError(Exception):
    """A manifest that does not read as one."""


def refused_name(name):
    """Why the updater would refuse the archive name ("/"-separated, a
    folder's with its trailing "/"), or None."""
    bare = name[:-1] if name.endswith("/") else name
    if not bare or len(bare) > LONGEST_NAME:
        return "it is empty or longer than the updater's paths allow"
    for component in bare.split("/"):
        if component in ("", ".", "..") or component.endswith((".", " ")):
            return "a part of it is empty, or ends in a dot or a blank, which Windows drops"
        if REFUSED_CHARACTERS.search(component):
            return 'it holds a control character or one of : * ? " < > | \\'
        if DEVICE_NAMES.fullmatch(component.split(".")[0]):
            return "it names a Windows device"
    return None


def manifest_bytes(release, items):
    """items: (name, data) in archive order; a name ending in "/" is a folder
    and its data None."""
    lines = [FIRST_LINE, f"product {PRODUCT}", f"release {release}"]
    for name, data in items:
        if name.endswith("/"):
            lines.append(f"folder {name}")
        else:
            lines.append(f"file {len(data)} {hashlib.sha256(data).hexdigest()} {name}")
    return ("\n".join(lines) + "\n").encode("utf-8")


def parse(data):
    """(product, release, {name: (size, hex digest) or None for a folder})."""
    try:
        lines = data.decode("utf-8").split("\n")
    except UnicodeDecodeError:
        raise ManifestError("not UTF-8 text") from None
    if len(lines) < 4 or lines[0] != FIRST_LINE or lines[-1] != "":
        raise ManifestError("no manifest header")
    if not lines[1].startswith("product "):
        raise ManifestError("no product line")
    release = RELEASE_LINE.fullmatch(lines[2])
    if not release or int(release[1]) > LARGEST_RELEASE:
        raise ManifestError("no release number")
    items, seen = {}, set()
    for line in lines[3:-1]:
        file, folder = FILE_LINE.fullmatch(line), FOLDER_LINE.fullmatch(line)
        if file:
            name, value = file[3], (int(file[1]), file[2])
        elif folder:
            name, value = folder[1], None
        else:
            raise ManifestError(f"unreadable line: {line!r}")
        if name.lower() in seen:
            raise ManifestError(f"{name} listed twice")
        seen.add(name.lower())
        items[name] = value
    return lines[1][len("product "):], int(release[1]), items
