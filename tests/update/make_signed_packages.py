#!/usr/bin/env python3
"""Writes the signed update packages the updater's tests install or refuse,
each made by the kit's packer (make-update-zip.py) from one product tree:
version 2 of the stand-in product and a folder of data, with a file that
does not compress, so the signed bytes span several of the check's reads.

  v2.zip                 release 2, signed with the test key
  v1.zip                 release 1, version 1 of the product
  v1-no-exe.zip          release 1, without Morvane.exe
  v1-old-library.zip     release 1, version 2 of the product and an older library
  v2-other-key.zip       signed with another key
  v2-unsigned.zip        not signed
  v2-zip-z.zip           v2.zip whose comment Info-ZIP's zip -z replaced
  v2-rezipped.zip        v2.zip's files zipped again by Info-ZIP's zip, with
                         v2.zip's signature record put back
  v2-hidden-zip64.zip    a product picture near the end hides a zip64
                         locator, end record and central directory of
                         another "delskin.bat"; packed and signed as the
                         packer did before it learnt to refuse that
  v2-extra-entry.zip     signed, with an entry its manifest does not list
  v2-missing-file.zip    signed, without a file its manifest lists
  v2-other-bytes.zip     signed, a file of other bytes of the listed size

    make_signed_packages.py <make-update-zip.py> <bin folder> <keys folder> <output folder>
"""
import hashlib
import importlib.util
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

import hidden_archive

DATA = {
    "data/notes.txt": b"version 2\r\n",
    "data/added.txt": b"new in version 2\r\n",
    "data/noise.bin": random.Random(2).randbytes(3 << 20),
}
PICTURE = "data/zz-skin.png"


def load_packer(path):
    scripts = os.path.dirname(os.path.abspath(path))
    sys.path.insert(0, scripts)
    location = importlib.util.spec_from_file_location("make_update_zip", path)
    packer = importlib.util.module_from_spec(location)
    location.loader.exec_module(packer)
    return packer


def write(folder, name, data):
    path = os.path.join(folder, *name.split("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def product_tree(folder, product_exe, extra=None):
    os.makedirs(folder)
    if product_exe:
        shutil.copyfile(product_exe, os.path.join(folder, "Morvane.exe"))
    for name, data in {**DATA, **(extra or {})}.items():
        write(folder, name, data)
    # An installed list without entries: the package lists its own files.
    write(folder, "Uninstall.bat", b"@echo off\r\n")


def pack(packer, product, output, release, key=None):
    command = [sys.executable, packer, product, output, "--release", str(release)]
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


def pack_storing_without_tail_check(packer, product, output, release, key):
    """The packer as it was before it refused a stray end record near the
    end, storing the files as packers do that leave already-compressed
    pictures as they are: the same entries, manifest and signature."""
    checked, compression = packer.update_signature.stray_record_offset, packer.COMPRESSION
    packer.update_signature.stray_record_offset = lambda path: None
    packer.COMPRESSION = zipfile.ZIP_STORED
    try:
        entries = packer.package_entries(product, "cp936", False)
        packer.write_package(output, entries, "cp936", packer.update_signature.load_private_key(key),
                             release)
    finally:
        packer.update_signature.stray_record_offset = checked
        packer.COMPRESSION = compression


def hidden_zip64_package(packer, work, product_exe, output, key):
    """Packs once to learn where the picture's hidden records land, then
    again with the offsets they must name."""
    product = os.path.join(work, "hidden")
    product_tree(product, product_exe, {PICTURE: hidden_archive.picture(0)})
    pack_storing_without_tail_check(packer, product, output, 2, key)
    with open(output, "rb") as f:
        at = hidden_archive.hidden_records_at(f.read())
    write(product, PICTURE, hidden_archive.picture(at))
    pack_storing_without_tail_check(packer, product, output, 2, key)
    with open(output, "rb") as f:
        package = f.read()
    records = hidden_archive.hidden_zip(at)
    if package[at:at + len(records)] != records:
        sys.exit("make_signed_packages: the picture's hidden records moved")


def forge(packer, source, output, key, change):
    """source's entries, changed, under source's own manifest, signed: what
    a reader that walks the archive otherwise than the packer would find."""
    with zipfile.ZipFile(source) as archive:
        manifest = archive.read(packer.update_manifest.MANIFEST_NAME)
        entries = {info.filename: archive.read(info) for info in archive.infolist()
                   if info.filename != packer.update_manifest.MANIFEST_NAME}
    change(entries)
    with zipfile.ZipFile(output, "w") as archive:
        for name, data in entries.items():
            archive.writestr(name, data, zipfile.ZIP_DEFLATED)
        header = packer.add_manifest(archive, manifest)
    _, release, _ = packer.update_manifest.parse(manifest)
    packer.update_signature.sign_package(output, packer.update_signature.load_private_key(key),
                                         release, packer.data_offset(output, header), len(manifest),
                                         hashlib.sha256(manifest).digest())


def main():
    packer_path, binary, keys, out = sys.argv[1:5]
    packer = load_packer(packer_path)
    os.makedirs(out, exist_ok=True)
    test_key = os.path.join(keys, "test-private.pem")
    v2_exe, v1_exe = os.path.join(binary, "Morvane_v2.exe"), os.path.join(binary, "Morvane.exe")
    with tempfile.TemporaryDirectory() as work:
        trees = {
            "v2": (v2_exe, None), "v1": (v1_exe, None), "v1-no-exe": (None, None),
            "v1-old-library": (v2_exe, {"lib/routes.dll": b"routes library of release 1\r\n"}),
        }
        for name, (exe, extra) in trees.items():
            product_tree(os.path.join(work, name), exe, extra)
        for name, tree, release, key in [
                ("v2", "v2", 2, test_key), ("v1", "v1", 1, test_key),
                ("v1-no-exe", "v1-no-exe", 1, test_key),
                ("v1-old-library", "v1-old-library", 1, test_key),
                ("v2-other-key", "v2", 2, os.path.join(keys, "other-private.pem")),
                ("v2-unsigned", "v2", 2, None)]:
            pack(packer_path, os.path.join(work, tree), os.path.join(out, name + ".zip"), release, key)
        hidden_zip64_package(packer, work, v2_exe, os.path.join(out, "v2-hidden-zip64.zip"), test_key)
    v2 = os.path.join(out, "v2.zip")
    replace_comment_with_zip(v2, os.path.join(out, "v2-zip-z.zip"))
    rezip_keeping_comment(v2, os.path.join(out, "v2-rezipped.zip"))
    forge(packer, v2, os.path.join(out, "v2-extra-entry.zip"), test_key,
          lambda entries: entries.update({"data/extra.txt": b"not in the manifest\r\n"}))
    forge(packer, v2, os.path.join(out, "v2-missing-file.zip"), test_key,
          lambda entries: entries.pop("data/added.txt"))
    forge(packer, v2, os.path.join(out, "v2-other-bytes.zip"), test_key,
          lambda entries: entries.update({"data/notes.txt": b"version 9\r\n"}))


if __name__ == "__main__":
    main()
