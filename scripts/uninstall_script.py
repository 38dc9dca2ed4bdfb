#!/usr/bin/env python3
"""Writes a product folder's Uninstall.bat from kit/Vemora/Uninstall.bat.in.

The script deletes exactly the files it lists and then the listed folders
that are left empty: every file and folder of the product folder, plus the
files the installer and the updater add on each machine. The kit's build
runs it on the kit's product folder; the update packer builds the list of a
package from the installed script's list and the package's tree, so an
uninstall after any number of updates removes everything they installed.

    python3 scripts/uninstall_script.py <product folder>
"""
import itertools
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATE = os.path.join(HERE, "..", "kit", "Vemora", "Uninstall.bat.in")
SCRIPT_NAME = "Uninstall.bat"
# The installer writes the install date and its log; the updater leaves its
# download, its renamed old image and its copy, its lock, its log and the
# journal of a replace that ended half-way (and the uninstaller's old image it
# put back) in the product folder.
MACHINE_FILES = ["InstallTime.txt", "install.log", "update.zip", "update.exe.old", "update.exe.new",
                 "update.lock", "update.journal", "update.journal.new", "uninstall.exe.old",
                 "update.log"]
# The script passes each name to a subroutine (CALL expands "%" and doubles
# "^" once more) inside double quotes.
BREAKS_THE_SCRIPT = re.compile(r'[%^!&"<>|\x00-\x1f\x7f]')
# The uninstaller runs the script as administrator: every name must stay in
# the product folder (no drive, no root, no parent folder).
LEAVES_THE_FOLDER = re.compile(r"^[A-Za-z]:|^[\\/]|(^|[\\/])\.\.([\\/]|$)")
LISTED_FILE = re.compile(r'^call :remove_file "([^"%]+)"$')
LISTED_FOLDER = re.compile(r'^rd "([^"%]+)" >nul 2>&1$')


class ScriptError(Exception):
    """A name or an installed script that Uninstall.bat cannot be made from."""


def tree_names(folder):
    """The folder's files and folders, relative, "/"-separated."""
    files, folders = [], []
    for root, dirs, names in os.walk(folder):
        relative = os.path.relpath(root, folder).replace(os.sep, "/")
        prefix = "" if relative == "." else relative + "/"
        folders += [prefix + name for name in dirs]
        files += [prefix + name for name in names]
    return files, folders


def installed_names(script_path, encoding):
    """The files and folders an installed Uninstall.bat lists."""
    with open(script_path, "rb") as script:
        data = script.read()
    try:
        lines = data.decode(encoding).splitlines()
    except UnicodeDecodeError as error:
        raise ScriptError(f"{script_path} is not text in code page {encoding}: {error}") from None
    files = [m[1].replace("\\", "/") for m in map(LISTED_FILE.match, lines) if m]
    folders = [m[1].replace("\\", "/") for m in map(LISTED_FOLDER.match, lines) if m]
    return files, folders


def union(*lists):
    """Every name once, compared case-insensitively as Windows does; a later
    list's spelling wins."""
    names = {}
    for name in itertools.chain(*lists):
        names[name.lower()] = name
    return list(names.values())


def in_spelled_folders(files, folders):
    """The files and folders, each in a folder spelled as that folder's own
    entry: a name an older package installed in a folder the new tree spells
    otherwise takes the new spelling, so a folder always sorts as the start
    of every name inside it."""
    spelled = {}
    for folder in sorted(folders, key=lambda name: name.count("/")):
        spelled[folder.lower()] = in_spelled_folder(folder, spelled)
    return [in_spelled_folder(name, spelled) for name in files], list(spelled.values())


def in_spelled_folder(name, spelled):
    parent, slash, last = name.rpartition("/")
    return spelled.get(parent.lower(), parent) + slash + last


def check_name(name, encoding):
    if LEAVES_THE_FOLDER.search(name):
        raise ScriptError(f'"{name}" cannot go into {SCRIPT_NAME}: it names a place outside the '
                          'product folder (a drive, the root or a parent folder)')
    if BREAKS_THE_SCRIPT.search(name):
        raise ScriptError(f'"{name}" cannot go into {SCRIPT_NAME}: a name must not hold '
                          '% ^ ! & " < > | or control characters')
    try:
        name.encode(encoding)
    except UnicodeEncodeError:
        raise ScriptError(f'"{name}" cannot go into {SCRIPT_NAME}: '
                          f'it does not fit code page {encoding}') from None


def script_bytes(files, folders, encoding):
    """Uninstall.bat for these files and folders, in the code page cmd reads
    it in (the system's OEM code page), with CR LF line ends."""
    files = [name for name in union(MACHINE_FILES, files) if name.lower() != SCRIPT_NAME.lower()]
    files, folders = in_spelled_folders(files, folders)
    for name in files + folders:
        check_name(name, encoding)
    # The script deletes itself with its last line.
    remove_files = "".join(f'call :remove_file "{windows_path(name)}"\n' for name in sorted(files))
    # Descending order puts every folder before the folder that holds it.
    remove_folders = "".join(f'rd "{windows_path(name)}" >nul 2>&1\n'
                             for name in sorted(folders, reverse=True))
    with open(TEMPLATE, encoding="ascii", newline="") as template:
        text = template.read()
    text = text.replace("@KIT_REMOVE_FILES@", remove_files)
    text = text.replace("@KIT_REMOVE_FOLDERS@", remove_folders)
    # cmd finds labels wrongly in a file with bare LF line ends.
    text = text.replace("\r\n", "\n").replace("\n", "\r\n")
    return text.encode(encoding)


def windows_path(name):
    return name.replace("/", "\\")


def main():
    """Writes the kit's script: the kit's own names are plain ASCII."""
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        sys.exit("usage: uninstall_script.py <product folder>")
    folder = sys.argv[1]
    try:
        data = script_bytes(*tree_names(folder), "ascii")
    except ScriptError as error:
        sys.exit(f"uninstall_script: {error}")
    with open(os.path.join(folder, SCRIPT_NAME), "wb") as script:
        script.write(data)


if __name__ == "__main__":
    main()
