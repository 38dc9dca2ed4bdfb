#!/usr/bin/env python3
"""Builds the update package "update.zip" from a product folder.

The archive's tree mirrors the product folder (no top folder of its own), so
the updater's copy of its staging folder lands every file at its place in the
installed product. The kit's "delskin.bat", which the updater runs after the
copy, is added when the product folder has none. What belongs to one machine
is left out of the top folder: the install date "InstallTime.txt", the
updater's "update.zip", staging folder "skin", backups "update.backup" and
"update.backup.<N>", old image "update.exe.old" and its copy "update.exe.new",
lock "update.lock", journal "update.journal" (and "update.journal.new"),
the uninstaller's old image "uninstall.exe.old", and the update address
"tallmere.cnf" unless --with-config is given.

"Uninstall.bat" is written anew: it lists what the folder's own Uninstall.bat
lists (what the kit and earlier packages installed) and the package's tree.
With --key the package carries an ECDSA P-256 signature in its archive
comment (scripts/update_signature.py).

Entry names are stored in the code page of the systems the product runs on
(936 by default), which is how updaters that know no better read them; a
name that is not plain ASCII also gets an Info-ZIP Unicode Path field with
its UTF-8 text, which the kit's updater takes on any system code page.

    python3 scripts/make-update-zip.py <product folder> [<update.zip>] [--codepage cp936]
                                       [--key <private key PEM>] [--with-config]
"""
import argparse
import os
import re
import struct
import sys
import zipfile
import zlib

import uninstall_script
import update_signature

HERE = os.path.dirname(os.path.abspath(__file__))
KIT_DELSKIN = os.path.join(HERE, "..", "kit", "Vemora", "delskin.bat")
MACHINE_NAMES = re.compile(r"installtime\.txt|update\.zip|skin|update\.backup(\.[0-9]+)?"
                           r"|update\.exe\.(old|new)|update\.lock|update\.journal(\.new)?"
                           r"|uninstall\.exe\.old", re.IGNORECASE)
CONFIG_NAME = "tallmere.cnf"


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


def product_entries(folder, with_config):
    """(path on disk, name in the archive) for every folder and file, sorted."""
    entries = []
    for root, dirs, files in os.walk(folder):
        relative_root = os.path.relpath(root, folder)
        if relative_root == ".":
            dirs[:] = [d for d in dirs if not left_out(d, with_config)]
            files = [f for f in files if not left_out(f, with_config)]
            relative_root = ""
        dirs.sort()
        for name in dirs:
            entries.append((os.path.join(root, name),
                            "/".join(filter(None, [relative_root.replace(os.sep, "/"), name])) + "/"))
        for name in sorted(files):
            entries.append((os.path.join(root, name),
                            "/".join(filter(None, [relative_root.replace(os.sep, "/"), name]))))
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
    file's contents."""
    info = CodePageZipInfo.from_file(path, name)
    info.codepage = codepage
    if not name.isascii():
        info.extra = unicode_path_field(name.encode(codepage), name)
    if name.endswith("/"):
        archive.writestr(info, b"")
        return
    info.compress_type = zipfile.ZIP_DEFLATED
    if data is None:
        with open(path, "rb") as source:
            data = source.read()
    archive.writestr(info, data, compresslevel=9)


def write_package(output, entries, codepage, key):
    """Writes the package through a ".part" file, which a failure removes."""
    temporary = output + ".part"
    try:
        with zipfile.ZipFile(temporary, "w") as archive:
            for path, name, data in entries:
                add_entry(archive, path, name, codepage, data)
        if key is not None:
            update_signature.sign_package(temporary, key)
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
    parser.add_argument("--codepage", default="cp936", help="code page of the entry names")
    parser.add_argument("--key", help="PEM file of the EC P-256 private key that signs the package")
    parser.add_argument("--with-config", action="store_true",
                        help=f"put the product folder's {CONFIG_NAME} into the package")
    args = parser.parse_args()

    if not os.path.isdir(args.product):
        sys.exit(f"make-update-zip: no such folder: {args.product}")
    try:
        key = update_signature.load_private_key(args.key) if args.key else None
        entries = package_entries(args.product, args.codepage, args.with_config)
        write_package(args.output, entries, args.codepage, key)
    except (OSError, uninstall_script.ScriptError, update_signature.SigningError) as error:
        sys.exit(f"make-update-zip: {error}")
    print(f"make-update-zip: {args.output}: {len(entries)} entries"
          + (", signed" if key is not None else ""))


if __name__ == "__main__":
    main()
