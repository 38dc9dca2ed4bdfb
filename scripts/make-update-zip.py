#!/usr/bin/env python3
"""Builds the update package "update.zip" from a product folder.

The archive's tree mirrors the product folder (no top folder of its own), so
the updater's copy of its staging folder lands every file at its place in the
installed product. The kit's "delskin.bat", which the updater runs after the
copy, is added when the product folder has none. What belongs to one machine
is left out of the top folder: the install date "InstallTime.txt" and the
installer's log "install.log", the updater's "update.zip", staging folder
"skin", backups "update.backup" and "update.backup.<N>", old image
"update.exe.old" and its copy "update.exe.new", lock "update.lock", journal
"update.journal" (and "update.journal.new") and log "update.log", the
uninstaller's old image "uninstall.exe.old", and the update address
"tallmere.cnf" unless --with-config is given.

"Uninstall.bat" is written anew: it lists what the folder's own Uninstall.bat
lists (what the kit and earlier packages installed) and the package's tree.
The package ends with its manifest (scripts/update_manifest.py): the release
number and every file's size and SHA-256. With --key it carries an ECDSA
P-256 signature record in its archive comment (scripts/update_signature.py).

A link in the product folder, a name the updater would refuse, or a product
file that holds a zip record signature near the package's end (which a zip
reader could take for another end of the archive) stops the packer, naming
the file.

Entry names are stored in the code page of the systems the product runs on
(936 by default), which is how updaters that know no better read them; a
name that is not plain ASCII also gets an Info-ZIP Unicode Path field with
its UTF-8 text, which the kit's updater takes on any system code page.

    python3 scripts/make-update-zip.py <product folder> [<update.zip>] --release <N>
                                       [--codepage cp936] [--key <private key PEM>]
                                       [--with-config]
"""
import argparse
import hashlib
import os
import re
import struct
import sys
import zipfile
import zlib

import uninstall_script
import update_manifest
import update_signature

HERE = os.path.dirname(os.path.abspath(__file__))
KIT_DELSKIN = os.path.join(HERE, "..", "kit", "Vemora", "delskin.bat")
MACHINE_NAMES = re.compile(r"installtime\.txt|install\.log|update\.zip|skin|update\.backup(\.[0-9]+)?"
                           r"|update\.exe\.(old|new)|update\.lock|update\.journal(\.new)?"
                           r"|uninstall\.exe\.old|update\.log|update\.manifest", re.IGNORECASE)
CONFIG_NAME = "tallmere.cnf"
COMPRESSION = zipfile.ZIP_DEFLATED


class CodePageZipInfo(zipfile.ZipInfo):
    """Stores the name in a legacy code page instead of UTF-8."""

    codepage = "cp936"

    def _encodeFilenameFlags(self):
        return self.filename.encode(self.codepage), self.flag_bits


def unicode_path_field(stored, name):
    """Info-ZIP Unicode Path extra field (0x7075, version 1) for a stored name."""
    data = struct.pack("<BI", 1, zlib.crc32(stored)) + name.encode("utf-8")
    return struct.pack("<HH", 0x7075, len(data)) + data


def left_out(name, with_config):
    """Whether a name in the product's top folder stays out of the tree: it
    belongs to one machine, or it is Uninstall.bat, which is written anew."""
    return (MACHINE_NAMES.fullmatch(name) is not None
            or (not with_config and name.lower() == CONFIG_NAME)
            or name.lower() == uninstall_script.SCRIPT_NAME.lower())


class PackingError(Exception):
    """A product folder that no package may be made of."""


def checked_entry(path, name):
    """(path, name), unless the path is a link or the name one the updater
    refuses."""
    if os.path.islink(path):
        raise PackingError(f"{path} is a link: the packer never follows links "
                           "(replace it by the file or folder itself)")
    why = update_manifest.refused_name(name)
    if why is not None:
        raise PackingError(f'"{name}" cannot go into a package: {why}')
    return path, name


def product_entries(folder, with_config):
    """(path on disk, name in the archive) for every folder and file, sorted."""
    entries = []
    for root, dirs, files in os.walk(folder):
        relative_root = os.path.relpath(root, folder)
        if relative_root == ".":
            dirs[:] = [d for d in dirs if not left_out(d, with_config)]
            files = [f for f in files if not left_out(f, with_config)]
            relative_root = ""
        prefix = relative_root.replace(os.sep, "/") + "/" if relative_root else ""
        dirs.sort()
        for name in dirs:
            entries.append(checked_entry(os.path.join(root, name), prefix + name + "/"))
        for name in sorted(files):
            entries.append(checked_entry(os.path.join(root, name), prefix + name))
        # A linked folder is refused above; never walked into.
        dirs[:] = [d for d in dirs if not os.path.islink(os.path.join(root, d))]
    return entries


def own_uninstall_script(folder):
    for name in os.listdir(folder):
        if name.lower() == uninstall_script.SCRIPT_NAME.lower() and os.path.isfile(
                os.path.join(folder, name)):
            return os.path.join(folder, name)
    sys.exit(f"make-update-zip: {folder} has no {uninstall_script.SCRIPT_NAME}: the package "
             "would forget what the kit installed; start from the kit's product folder or the "
             "previous package's tree")


def new_uninstall_script(own_script, entries, codepage):
    """The package's Uninstall.bat: what the installed one lists and the
    package's tree; the new tree's spelling wins."""
    installed_files, installed_folders = uninstall_script.installed_names(own_script, codepage)
    files = [name for _, name in entries if not name.endswith("/")]
    folders = [name[:-1] for _, name in entries if name.endswith("/")]
    return uninstall_script.script_bytes(uninstall_script.union(installed_files, files),
                                         uninstall_script.union(installed_folders, folders),
                                         codepage)


def add_entry(archive, path, name, codepage, data):
    """Adds the file or folder at path; data, unless None, stands for the
    file's contents. Returns the contents, None for a folder."""
    info = CodePageZipInfo.from_file(path, name)
    info.codepage = codepage
    if not name.isascii():
        info.extra = unicode_path_field(name.encode(codepage), name)
    if name.endswith("/"):
        archive.writestr(info, b"")
        return None
    info.compress_type = COMPRESSION
    if data is None:
        with open(path, "rb") as source:
            data = source.read()
    archive.writestr(info, data, compresslevel=9)
    return data


def add_manifest(archive, manifest):
    """The manifest as the last entry, stored, so its bytes lie in the file as
    they are, dated as the newest entry (the same tree packs the same);
    returns where its local header starts."""
    dates = [info.date_time for info in archive.infolist()]
    info = zipfile.ZipInfo(update_manifest.MANIFEST_NAME, max(dates, default=(1980, 1, 1, 0, 0, 0)))
    info.compress_type = zipfile.ZIP_STORED
    archive.writestr(info, manifest)
    return info.header_offset


def data_offset(path, header_offset):
    """Where the data of the entry whose local header is at header_offset
    starts."""
    with open(path, "rb") as package:
        package.seek(header_offset)
        header = package.read(30)
    name_length, extra_length = struct.unpack("<HH", header[26:30])
    return header_offset + 30 + name_length + extra_length


def owner_of(path, offset, entries):
    """The product file whose bytes in the package hold the offset."""
    with zipfile.ZipFile(path) as archive:
        infos = sorted(archive.infolist(), key=lambda info: info.header_offset)
        if offset >= archive.start_dir:
            return "the archive's central directory"
    owner = [info for info in infos if info.header_offset <= offset][-1]
    sources = {name: source for source, name, _ in entries}
    return sources.get(owner.filename, owner.filename)


def write_package(output, entries, codepage, key, release):
    """Writes the package through a ".part" file, which a failure removes."""
    temporary = output + ".part"
    try:
        items = []
        with zipfile.ZipFile(temporary, "w", allowZip64=False) as archive:
            for path, name, data in entries:
                items.append((name, add_entry(archive, path, name, codepage, data)))
            manifest = update_manifest.manifest_bytes(release, items)
            manifest_header = add_manifest(archive, manifest)
        stray = update_signature.stray_record_offset(temporary)
        if stray is not None:
            raise PackingError(
                f"{owner_of(temporary, stray, entries)} holds a zip end-record signature "
                f"that would lie in the package's last {update_signature.SCANNED} bytes, where "
                "zip readers look for the archive's end: move it or change it")
        if key is not None:
            update_signature.sign_package(temporary, key, release,
                                          data_offset(temporary, manifest_header), len(manifest),
                                          hashlib.sha256(manifest).digest())
        os.replace(temporary, output)
    except BaseException:
        if os.path.exists(temporary):
            os.remove(temporary)
        raise


def package_entries(product, codepage, with_config):
    """(path on disk, name in the archive, contents or None to read the path)
    for everything the package holds."""
    own_script = own_uninstall_script(product)
    entries = product_entries(product, with_config)
    names = {name.lower() for _, name in entries}
    if "delskin.bat" not in names:
        entries.append((KIT_DELSKIN, "delskin.bat"))
    try:
        for _, name in entries:
            name.encode(codepage)
    except UnicodeEncodeError as error:
        sys.exit(f"make-update-zip: a name does not fit code page {codepage}: {error}")
    script = new_uninstall_script(own_script, entries, codepage)
    return ([(path, name, None) for path, name in entries]
            + [(own_script, uninstall_script.SCRIPT_NAME, script)])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("product", help="the product folder, as it is to be installed")
    parser.add_argument("output", nargs="?", default="update.zip", help="the package to write")
    parser.add_argument("--release", required=True, type=int,
                        help="the package's release number, greater than every earlier one's")
    parser.add_argument("--codepage", default="cp936", help="code page of the entry names")
    parser.add_argument("--key", help="PEM file of the EC P-256 private key that signs the package")
    parser.add_argument("--with-config", action="store_true",
                        help=f"put the product folder's {CONFIG_NAME} into the package")
    args = parser.parse_args()

    if not os.path.isdir(args.product):
        sys.exit(f"make-update-zip: no such folder: {args.product}")
    if not 1 <= args.release <= update_manifest.LARGEST_RELEASE:
        sys.exit(f"make-update-zip: the release number must be from 1 to "
                 f"{update_manifest.LARGEST_RELEASE}")
    try:
        key = update_signature.load_private_key(args.key) if args.key else None
        entries = package_entries(args.product, args.codepage, args.with_config)
        write_package(args.output, entries, args.codepage, key, args.release)
    except (OSError, zipfile.LargeZipFile, PackingError, uninstall_script.ScriptError,
            update_signature.SigningError) as error:
        sys.exit(f"make-update-zip: {error}")
    print(f"make-update-zip: {args.output}: {len(entries)} entries, release {args.release}"
          + (", signed" if key is not None else
             "; NOT signed: only an updater built with KIT_UPDATE_UNSIGNED=1 installs it"))


if __name__ == "__main__":
    main()
