#!/usr/bin/env python3
"""Writes the signed update packages the updater's tests install or refuse,
each made by the kit's packer (make-update-zip.py) from one product tree:
version 2 of the stand-in product and a folder of data, with a file that
does not compress, so the signed bytes span several of the check's reads.

  v2.zip            signed with the test key
  v1.zip            signed with the test key, version 1 of the product
  v2-other-key.zip  signed with another key
  v2-unsigned.zip   not signed
  v2-zip-z.zip      v2.zip whose comment Info-ZIP's zip -z replaced
  v2-rezipped.zip   v2.zip's files zipped again by Info-ZIP's zip, with
                    v2.zip's signature comment put back

    make_signed_packages.py <make-update-zip.py> <bin folder> <keys folder> <output folder>
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

DATA = {
    "data/notes.txt": b"version 2\r\n",
    "data/added.txt": b"new in version 2\r\n",
    "data/noise.bin": random.Random(2).randbytes(3 << 20),
}


def product_tree(folder, product_exe):
    os.makedirs(os.path.join(folder, "data"))
    shutil.copyfile(product_exe, os.path.join(folder, "Morvane.exe"))
    for name, data in DATA.items():
        with open(os.path.join(folder, *name.split("/")), "wb") as f:
            f.write(data)
    # An installed list without entries: the package lists its own files.
    with open(os.path.join(folder, "Uninstall.bat"), "wb") as f:
        f.write(b"@echo off\r\n")


def pack(packer, product, output, key=None):
    command = [sys.executable, packer, product, output]
    if key:
        command += ["--key", key]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def replace_comment_with_zip(source, output):
    shutil.copyfile(source, output)
    subprocess.run(["zip", "-q", "-z", output], input=b"packed again\n", check=True)


def rezip_keeping_comment(source, output):
    with tempfile.TemporaryDirectory() as tree:
        with zipfile.ZipFile(source) as archive:
            archive.extractall(tree)
            comment = archive.comment
        if os.path.exists(output):
            os.remove(output)
        subprocess.run(["zip", "-q", "-r", "-X", os.path.abspath(output), "."], cwd=tree, check=True)
    with zipfile.ZipFile(output, "a") as archive:
        archive.comment = comment


def main():
    packer, binary, keys, out = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    test_key = os.path.join(keys, "test-private.pem")
    with tempfile.TemporaryDirectory() as work:
        v2, v1 = os.path.join(work, "v2"), os.path.join(work, "v1")
        product_tree(v2, os.path.join(binary, "Morvane_v2.exe"))
        product_tree(v1, os.path.join(binary, "Morvane.exe"))
        pack(packer, v2, os.path.join(out, "v2.zip"), test_key)
        pack(packer, v1, os.path.join(out, "v1.zip"), test_key)
        pack(packer, v2, os.path.join(out, "v2-other-key.zip"), os.path.join(keys, "other-private.pem"))
        pack(packer, v2, os.path.join(out, "v2-unsigned.zip"))
    replace_comment_with_zip(os.path.join(out, "v2.zip"), os.path.join(out, "v2-zip-z.zip"))
    rezip_keeping_comment(os.path.join(out, "v2.zip"), os.path.join(out, "v2-rezipped.zip"))


if __name__ == "__main__":
    main()
