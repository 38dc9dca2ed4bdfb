#!/usr/bin/env python3
"""The publisher's tools as the publisher runs them (make update-zip, make
update-keys, and the kit's Uninstall.bat generator) on folders and keys of
each test's own; the packages, scripts and keys they write are read back
byte by byte."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, rsa, utils

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
KEYS = os.path.join(HERE, "keys")
GENERATOR = os.path.join(ROOT, "scripts", "uninstall_script.py")
TEMPLATE = os.path.join(ROOT, "kit", "Vemora", "Uninstall.bat.in")

LISTED_FILE = re.compile(r'call :remove_file "([^"%]+)"')
LISTED_FOLDER = re.compile(r'rd "([^"%]+)" >nul 2>&1')
SIGNATURE_COMMENT_SIZE = 72


def make(target, **variables):
    command = ["make", "-s", "-C", ROOT, target] + [f"{k}={v}" for k, v in variables.items()]
    return subprocess.run(command, capture_output=True, text=True, errors="replace")


def write_tree(folder, files):
    """Files by "/"-separated name; a name ending in "/" is an empty folder."""
    for name, data in files.items():
        path = os.path.join(folder, *name.split("/"))
        if name.endswith("/"):
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(data)


def read_tree(folder):
    tree = {}
    for root, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(root, name), "rb") as file:
                tree[os.path.relpath(os.path.join(root, name), folder)] = file.read()
    return tree


def installed_script(files, folders, encoding="ascii"):
    """An installed Uninstall.bat in the kit's form, with the subroutine calls
    that name no file of the kit."""
    lines = (["@echo off", 'call :remove_when_released "uninstall.exe" 300']
             + [f'call :remove_file "{name}"' for name in files]
             + [f'rd "{name}" >nul 2>&1' for name in folders]
             + [":remove_retry", 'call :remove_file "%~1"', ':x', 'if exist "%~1\\*" rd "%~1" >nul 2>&1'])
    return "".join(line + "\r\n" for line in lines).encode(encoding)


def listed_names(script, encoding):
    """(files, folders) in the order the script lists them."""
    lines = script.decode(encoding).split("\r\n")
    return ([m[1] for m in map(LISTED_FILE.fullmatch, lines) if m],
            [m[1] for m in map(LISTED_FOLDER.fullmatch, lines) if m])


def without_lists(script):
    """The script's lines other than its lists, as in the template."""
    lines = script.decode("ascii", errors="replace").split("\r\n")
    return [line for line in lines if not LISTED_FILE.fullmatch(line) and not LISTED_FOLDER.fullmatch(line)]


def template_lines():
    """The template's lines; each list's line ends as an empty line."""
    with open(TEMPLATE, encoding="ascii") as template:
        return ["" if line.startswith("@KIT_REMOVE_") else line for line in template.read().split("\n")]


def public_key(name):
    with open(os.path.join(KEYS, name), "rb") as pem:
        return serialization.load_pem_public_key(pem.read())


class PublisherFolders(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="packer-test-")
        self.addCleanup(work.cleanup)
        self.work = work.name
        self.product = os.path.join(self.work, "product")
        self.out = os.path.join(self.work, "out")
        os.makedirs(self.out)
        self.package = os.path.join(self.out, "update.zip")

    def make_package(self, **variables):
        result = make("update-zip", PRODUCT=self.product, OUT=self.package, **variables)
        self.assertEqual(result.returncode, 0, result.stderr)
        return self.package

    def packaged_script(self):
        with zipfile.ZipFile(self.package) as archive:
            return archive.read("Uninstall.bat")


class SignedPackage(PublisherFolders):
    def sec1_copy(self, name):
        with open(os.path.join(KEYS, name), "rb") as pem:
            key = serialization.load_pem_private_key(pem.read(), password=None)
        path = os.path.join(self.work, "sec1-" + name)
        with open(path, "wb") as pem:
            pem.write(key.private_bytes(serialization.Encoding.PEM,
                                        serialization.PrivateFormat.TraditionalOpenSSL,
                                        serialization.NoEncryption()))
        return path

    def test_is_an_ordinary_zip_whose_comment_only_the_pinned_key_verifies(self):
        write_tree(self.product, {
            "Morvane.exe": b"MZ new product" * 1000,
            "mainSkin/resource.xml": b"<Window/>",
            "Uninstall.bat": installed_script(["Morvane.exe"], ["mainSkin"]),
        })
        with open(self.make_package(), "rb") as package:
            unsigned = package.read()
        for key_form, key in [("PKCS#8", os.path.join(KEYS, "test-private.pem")),
                              ("SEC1", self.sec1_copy("test-private.pem"))]:
            with self.subTest(key_form=key_form):
                with open(self.make_package(KEY=key), "rb") as package:
                    signed = package.read()
                self.check_opens_as_zip()
                signed_data, comment = self.check_signature_comment(signed)
                # Signing changes nothing but the comment.
                self.assertEqual(unsigned, signed_data + b"\0\0")
                self.check_verifies_with_test_key_only(signed_data, comment)

    def check_opens_as_zip(self):
        with zipfile.ZipFile(self.package) as archive:
            self.assertIsNone(archive.testzip())
            self.assertEqual(sorted(archive.namelist()), ["Morvane.exe", "Uninstall.bat", "delskin.bat",
                                                          "mainSkin/", "mainSkin/resource.xml"])
        # unzip prints the comment, which is binary.
        unzip = subprocess.run(["unzip", "-t", self.package], capture_output=True, text=True, errors="replace")
        self.assertEqual(unzip.returncode, 0, unzip.stdout + unzip.stderr)

    def check_signature_comment(self, signed):
        """(signed data, comment): the end-of-central-directory record, then
        the comment's length and the comment."""
        end_record = len(signed) - SIGNATURE_COMMENT_SIZE - 22
        self.assertEqual(signed[end_record:end_record + 4], b"PK\x05\x06")
        comment_length_field = len(signed) - SIGNATURE_COMMENT_SIZE - 2
        self.assertEqual(signed[comment_length_field:comment_length_field + 2],
                         struct.pack("<H", SIGNATURE_COMMENT_SIZE))
        comment = signed[comment_length_field + 2:]
        self.assertEqual(comment[:8], b"MORVSIG\x01")
        self.assertNotIn(b"PK\x05\x06", comment)
        self.assertNotIn(b"PK\x06\x07", comment)
        return signed[:comment_length_field], comment

    def check_verifies_with_test_key_only(self, signed_data, comment):
        signature = utils.encode_dss_signature(int.from_bytes(comment[8:40], "big"),
                                               int.from_bytes(comment[40:72], "big"))
        for key_name, verifies in [("test-public.pem", True), ("other-public.pem", False)]:
            try:
                public_key(key_name).verify(signature, signed_data, ec.ECDSA(hashes.SHA256()))
                verified = True
            except InvalidSignature:
                verified = False
            self.assertEqual(verified, verifies, key_name)


class PackageContents(PublisherFolders):
    MACHINES_OWN = {
        "InstallTime.txt": b"installtime 1700000000\r\n",
        "UPDATE.ZIP": b"the last download",
        "Skin/Morvane.exe": b"staged",
        "update.backup/Morvane.exe": b"backed up",
        "Update.Backup.12/Morvane.exe": b"backed up again",
        "update.exe.old": b"MZ old updater",
        "update.exe.new": b"MZ copy of the updater",
        "Update.Journal": b"morvane replace journal 1",
        "update.journal.new": b"morvane replace journal 1",
        "update.lock": b"1234",
        "uninstall.exe.old": b"MZ old uninstaller",
    }
    PRODUCTS_OWN = {
        "Morvane.exe": b"MZ",
        "update.exe": b"MZ updater",
        "update.backup.old/notes.txt": b"not a backup of the updater's",
        "skins/blue.xml": b"<Skin/>",
        "mainSkin/InstallTime.txt": b"not at the top",
        "mainSkin/update.zip": b"not at the top",
    }

    def test_leaves_out_what_belongs_to_each_machine_and_the_address_unless_asked(self):
        for with_config, config_packaged in [({}, False), ({"WITH_CONFIG": "1"}, True)]:
            with self.subTest(with_config=with_config):
                write_tree(self.product, {**self.MACHINES_OWN, **self.PRODUCTS_OWN,
                                          "tallmere.cnf": b"download_path=http://example.invalid/",
                                          "Uninstall.bat": installed_script([], [])})
                self.make_package(**with_config)
                with zipfile.ZipFile(self.package) as archive:
                    files = {name for name in archive.namelist() if not name.endswith("/")}
                expected = set(self.PRODUCTS_OWN) | {"delskin.bat", "Uninstall.bat"}
                if config_packaged:
                    expected.add("tallmere.cnf")
                self.assertEqual(files, expected)

    def test_uninstall_script_lists_what_was_installed_and_the_new_tree_once(self):
        # The kit installed these; the new tree spells DATA in lower case,
        # drops old.dll and DATA\old, adds the rest.
        write_tree(self.product, {
            "Uninstall.bat": installed_script(
                ["InstallTime.txt", "Morvane.exe", "old.dll", "DATA\\a.txt", "DATA\\old\\x.txt",
                 "tallmere.cnf", "update.zip"],
                ["DATA\\old", "DATA"]),
            "Morvane.exe": b"MZ",
            "data/a.txt": b"a",
            "data/deep/b.txt": b"b",
            "新.txt": b"new",
            "文档/说明.txt": b"readme",
        })
        expected_files = ["InstallTime.txt", "Morvane.exe", "data\\a.txt", "data\\deep\\b.txt",
                          "data\\old\\x.txt", "delskin.bat", "old.dll", "tallmere.cnf", "uninstall.exe.old",
                          "update.exe.new", "update.exe.old", "update.journal", "update.journal.new",
                          "update.lock", "update.zip", "文档\\说明.txt", "新.txt"]
        expected_folders = ["文档", "data\\old", "data\\deep", "data"]

        self.make_package()
        script = self.packaged_script()
        self.assertEqual(listed_names(script, "cp936"), (expected_files, expected_folders))
        self.assertIn("新.txt".encode("cp936"), script)
        self.assertNotIn("新.txt".encode("utf-8"), script)
        self.assertEqual(script.count(b"\n"), script.count(b"\r\n"))
        self.assertEqual(without_lists(script), template_lines())

        # The next package starts from this one's tree and drops files again:
        # the list still holds everything installed so far.
        with open(os.path.join(self.product, "Uninstall.bat"), "wb") as own_script:
            own_script.write(script)
        os.remove(os.path.join(self.product, "新.txt"))
        os.remove(os.path.join(self.product, "data", "deep", "b.txt"))
        self.make_package()
        self.assertEqual(listed_names(self.packaged_script(), "cp936"), (expected_files, expected_folders))


class Refusals(PublisherFolders):
    def write_key(self, name, key, encryption=serialization.NoEncryption()):
        path = os.path.join(self.work, name)
        with open(path, "wb") as pem:
            pem.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                        encryption))
        return path

    def write_text(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, "w") as file:
            file.write(text)
        return path

    def cases(self):
        """(case, product files beside the good ones, make variables, message)"""
        p256 = ec.generate_private_key(ec.SECP256R1())
        return [
            ("missing key", {}, {"KEY": os.path.join(self.work, "none.pem")}, "cannot read the key"),
            ("RSA key", {}, {"KEY": self.write_key("rsa.pem", rsa.generate_private_key(65537, 2048))},
             "not an EC private key on P-256"),
            ("P-384 key", {}, {"KEY": self.write_key("p384.pem", ec.generate_private_key(ec.SECP384R1()))},
             "not an EC private key on P-256"),
            ("encrypted key", {}, {"KEY": self.write_key("locked.pem", p256,
                                                         serialization.BestAvailableEncryption(b"pw"))},
             "is encrypted"),
            ("public key", {}, {"KEY": os.path.join(KEYS, "test-public.pem")}, "not a PEM private key"),
            ("not a key", {}, {"KEY": self.write_text("text.pem", "-----BEGIN EC PRIVATE KEY-----\n")},
             "not a PEM private key"),
            ("name with %", {"100%.txt": b"x"}, {}, "cannot go into Uninstall.bat"),
            ("folder name with &", {"a&b/x.txt": b"x"}, {}, "cannot go into Uninstall.bat"),
            ("name outside the code page", {"straße.txt": b"x"}, {}, "does not fit code page cp936"),
            ("no Uninstall.bat", {"Uninstall.bat": None}, {}, "has no Uninstall.bat"),
            ("missing output folder", {}, {"OUT": os.path.join(self.work, "none", "update.zip")},
             "No such file or directory"),
            ("Uninstall.bat not in the code page", {"Uninstall.bat": b'call :remove_file "\x81"\r\n'}, {},
             "is not text in code page cp936"),
        ]

    def test_bad_key_or_name_or_folder_writes_nothing(self):
        previous = b"the package published before"
        for case, files, variables, message in self.cases():
            with self.subTest(case=case):
                product = {"Morvane.exe": b"MZ", "Uninstall.bat": installed_script(["Morvane.exe"], []),
                           **files}
                write_tree(self.product, {name: data for name, data in product.items() if data is not None})
                with open(self.package, "wb") as package:
                    package.write(previous)
                before = read_tree(self.product)

                result = make("update-zip", **{"PRODUCT": self.product, "OUT": self.package, **variables})

                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
                self.assertNotIn("Traceback", result.stderr)
                self.assertEqual(read_tree(self.out), {"update.zip": previous})
                self.assertFalse(os.path.exists(os.path.join(self.work, "none")))
                self.assertEqual(read_tree(self.product), before)
                shutil.rmtree(self.product)


class KitUninstallScript(unittest.TestCase):
    def test_lists_the_tree_and_what_installer_and_updater_add_or_refuses_a_name(self):
        for case, extra, listed in [
            ("kit names", {}, True),
            ("non-ASCII name", {"说明.txt": b"x"}, False),
            ("name with !", {"InstallSkin/hi!.png": b"x"}, False),
            ("name with a control character", {"a\tb.txt": b"x"}, False),
        ]:
            with self.subTest(case=case), tempfile.TemporaryDirectory() as product:
                write_tree(product, {"Morvane.exe": b"MZ", "update.exe": b"MZ", "InstallSkin/ClickInstall.xml": b"",
                                     "mainSkin/a/b.xml": b"", "mainSkin/resource.xml": b"", **extra})
                result = subprocess.run([sys.executable, GENERATOR, product], capture_output=True, text=True)
                script_path = os.path.join(product, "Uninstall.bat")
                if not listed:
                    self.assertNotEqual(result.returncode, 0)
                    self.assertIn("cannot go into Uninstall.bat", result.stderr)
                    self.assertFalse(os.path.exists(script_path))
                    continue
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(script_path, "rb") as file:
                    script = file.read()
                self.assertEqual(listed_names(script, "ascii"), (
                    ["InstallSkin\\ClickInstall.xml", "InstallTime.txt", "Morvane.exe", "mainSkin\\a\\b.xml",
                     "mainSkin\\resource.xml", "uninstall.exe.old", "update.exe", "update.exe.new",
                     "update.exe.old", "update.journal", "update.journal.new", "update.lock",
                     "update.zip"],
                    ["mainSkin\\a", "mainSkin", "InstallSkin"]))
                self.assertEqual(without_lists(script), template_lines())


class UpdateKeys(unittest.TestCase):
    def test_makes_a_p256_pair_once_and_never_overwrites_it(self):
        with tempfile.TemporaryDirectory() as work:
            keys = os.path.join(work, "keys")
            made = make("update-keys", KEYS=keys)
            self.assertEqual(made.returncode, 0, made.stderr)
            private_path = os.path.join(keys, "update-private.pem")
            self.assertEqual(os.stat(private_path).st_mode & 0o777, 0o600)
            pair = read_tree(keys)
            self.assertTrue(pair["update-private.pem"].startswith(b"-----BEGIN PRIVATE KEY-----\n"))
            self.assertTrue(pair["update-public.pem"].startswith(b"-----BEGIN PUBLIC KEY-----\n"))
            private = serialization.load_pem_private_key(pair["update-private.pem"], password=None)
            public = serialization.load_pem_public_key(pair["update-public.pem"])
            self.assertIsInstance(private.curve, ec.SECP256R1)
            signature = private.sign(b"data", ec.ECDSA(hashes.SHA256()))
            public.verify(signature, b"data", ec.ECDSA(hashes.SHA256()))

            again = make("update-keys", KEYS=keys)
            self.assertNotEqual(again.returncode, 0)
            self.assertIn("never overwritten", again.stderr)
            self.assertEqual(read_tree(keys), pair)
            os.remove(private_path)
            only_public_left = make("update-keys", KEYS=keys)
            self.assertNotEqual(only_public_left.returncode, 0)
            self.assertEqual(read_tree(keys), {"update-public.pem": pair["update-public.pem"]})


if __name__ == "__main__":
    unittest.main()
