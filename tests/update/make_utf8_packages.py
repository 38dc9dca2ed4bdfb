#!/usr/bin/env python3
"""Writes two update packages whose names are not plain ASCII, each as a tool
of its kind writes it: utf8-zipfile.zip by Python's zipfile (UTF-8 names,
general purpose flag bit 11) and utf8-packer.zip by the kit's packer
(code-page names with an Info-ZIP Unicode Path field).

    make_utf8_packages.py <make-update-zip.py> <output folder>
"""
import os
import subprocess
import sys
import tempfile
import zipfile

FILES = {"说明.txt": b"readme\n", "文档/说明.txt": b"readme\n"}
# The packer lists in the package's Uninstall.bat what the folder's own
# script lists: here nothing was installed before.
EMPTY_UNINSTALL_SCRIPT = b"@echo off\r\n"


def main():
    packer, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with zipfile.ZipFile(os.path.join(out, "utf8-zipfile.zip"), "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in FILES.items():
            archive.writestr(name, data)
    with tempfile.TemporaryDirectory() as product:
        for name, data in FILES.items():
            path = os.path.join(product, *name.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        with open(os.path.join(product, "Uninstall.bat"), "wb") as f:
            f.write(EMPTY_UNINSTALL_SCRIPT)
        subprocess.run([sys.executable, packer, product, os.path.join(out, "utf8-packer.zip"),
                        "--release", "2"], check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
