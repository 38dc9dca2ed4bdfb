#!/usr/bin/env python3
"""Writes kit-update.zip, the update a vendor would publish after the kit,
with the kit's packer: the kit's product folder with version 2 of the
stand-in product, a new folder and a new file.

    make_kit_update.py <make-update-zip.py> <kit's product folder> <Morvane_v2.exe> <update.zip>
                       [<private key PEM>]

signed with the key when one is given: the kit's update.exe pins the build's
key (the development key pair of make test), or none when the kit was built
with KIT_UPDATE_UNSIGNED=ON.
"""
import os
import shutil
import subprocess
import sys
import tempfile

ADDED = {"plugins/routes.dat": b"routes of version 2\r\n", "readme-2.txt": b"what is new\r\n"}


def main():
    packer, kit_product, product_v2, output = sys.argv[1:5]
    key = sys.argv[5:6]
    with tempfile.TemporaryDirectory() as work:
        product = os.path.join(work, "Vemora")
        shutil.copytree(kit_product, product)
        shutil.copyfile(product_v2, os.path.join(product, "Morvane.exe"))
        for name, data in ADDED.items():
            path = os.path.join(product, *name.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        command = [sys.executable, packer, product, output, "--release", "2"]
        subprocess.run(command + (["--key", key[0]] if key else []), check=True,
                       stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
