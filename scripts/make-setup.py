#!/usr/bin/env python3
"""Makes the one file a user downloads: the setup program with the kit
appended as a zip archive, which the setup reads from its own file.

    make-setup.py <setup.exe> <kit folder> <output .exe>

Every file and folder of the kit is an entry (folders too, so an empty one
arrives); names whose letters are not ASCII are stored as UTF-8, with the
flag that says so. The output is written beside and then renamed, so a
failed run never leaves a half file under the output's name."""

import os
import sys
import zipfile


def kit_entries(kit):
    """(path, name) of everything below the kit folder, folders first, sorted."""
    entries = []
    for folder, folders, files in os.walk(kit):
        folders.sort()
        for name in folders + sorted(files):
            path = os.path.join(folder, name)
            if os.path.islink(path):
                sys.exit(f"make-setup: {path} is a link; the kit holds none")
            relative = os.path.relpath(path, kit).replace(os.sep, "/")
            entries.append((path, relative + "/" if os.path.isdir(path) else relative))
    return entries


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    program, kit, output = sys.argv[1:]
    if not os.path.isfile(os.path.join(kit, "install.exe")):
        sys.exit(f"make-setup: {kit} holds no install.exe; lay the kit out first (make kit)")
    partial = output + ".partial"
    with open(program, "rb") as source, open(partial, "wb") as target:
        target.write(source.read())
    # Appended: the archive's offsets count from the file's start, where the
    # program lies; zip readers take that in their stride.
    with zipfile.ZipFile(partial, "a", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for path, name in kit_entries(kit):
            archive.write(path, name)
    os.replace(partial, output)


if __name__ == "__main__":
    main()
