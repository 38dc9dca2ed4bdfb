#!/usr/bin/env python3
"""The publisher's tools as the publisher runs them (make update-zip, make
update-keys, and the kit's Uninstall.bat generator) on folders and keys of
each test's own; the packages, scripts and keys they write are read back
byte by byte."""
import hashlib
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile
import zlib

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
SIGNATURE_COMMENT_SIZE = 120
RECORD_HEADER_SIZE = 56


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
        result = make("update-zip", PRODUCT=self.product, OUT=self.package, **{"RELEASE": "2", **variables})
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
                                                          "mainSkin/", "mainSkin/resource.xml",
                                                          "update.manifest"])
            manifest = archive.read("update.manifest").decode("utf-8").split("\n")
            data = archive.read("mainSkin/resource.xml")
            self.assertEqual(manifest[:3], ["Morvane update manifest 1", "product Morvane", "release 2"])
            self.assertIn("folder mainSkin/", manifest)
            self.assertIn(f"file {len(data)} {hashlib.sha256(data).hexdigest()} mainSkin/resource.xml",
                          manifest)
            self.assertEqual(archive.infolist()[-1].filename, "update.manifest")
            self.assertEqual(archive.infolist()[-1].compress_type, zipfile.ZIP_STORED)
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
        self.assertEqual(comment[:8], b"MORVSIG\x02")
        release, manifest_at, manifest_length = struct.unpack_from("<IQI", comment, 8)
        self.assertEqual(release, 2)
        manifest = signed[manifest_at:manifest_at + manifest_length]
        self.assertTrue(manifest.startswith(b"Morvane update manifest 1\n"))
        self.assertEqual(comment[24:56], hashlib.sha256(manifest).digest())
        for marker in (b"PK\x05\x06", b"PK\x06\x06", b"PK\x06\x07"):
            self.assertNotIn(marker, comment)
        return signed[:comment_length_field], comment

    def check_verifies_with_test_key_only(self, signed_data, comment):
        """The signature covers the archive and the record's header."""
        signature = utils.encode_dss_signature(int.from_bytes(comment[56:88], "big"),
                                               int.from_bytes(comment[88:120], "big"))
        for key_name, verifies in [("test-public.pem", True), ("other-public.pem", False)]:
            try:
                public_key(key_name).verify(signature, signed_data + comment[:RECORD_HEADER_SIZE],
                                            ec.ECDSA(hashes.SHA256()))
                verified = True
            except InvalidSignature:
                verified = False
            self.assertEqual(verified, verifies, key_name)


class PackageContents(PublisherFolders):
    MACHINES_OWN = {
        "InstallTime.txt": b"installtime 1700000000\r\n",
        "Install.log": b"the installer's log",
        "UPDATE.ZIP": b"the last download",
        "Skin/Morvane.exe": b"staged",
        "update.backup/Morvane.exe": b"backed up",
        "Update.Backup.12/Morvane.exe": b"backed up again",
        "update.exe.old": b"MZ old updater",
        "Update.Log": b"the updater's log",
        "update.manifest": b"the manifest of the package this tree came from",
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
                expected = set(self.PRODUCTS_OWN) | {"delskin.bat", "Uninstall.bat", "update.manifest"}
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
                          "data\\old\\x.txt", "delskin.bat", "install.log", "old.dll", "tallmere.cnf",
                          "uninstall.exe.old", "update.exe.new", "update.exe.old", "update.journal",
                          "update.journal.new", "update.lock", "update.log", "update.zip", "文档\\说明.txt", "新.txt"]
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
            ("a device name", {"data/con.txt": b"x"}, {}, '"data/con.txt" cannot go into a package'),
            ("a name ending in a dot", {"notes.": b"x"}, {}, '"notes." cannot go into a package'),
            ("release 0", {}, {"RELEASE": "0"}, "the release number must be from 1"),
            ("no release", {}, {"RELEASE": ""}, "--release"),
        ] + [(f"{name} carried forward", {"Uninstall.bat": installed_script([name], [])}, {},
              "names a place outside the product folder")
             for name in ("C:\\x", "..\\x", "\\x")] + [
            (f"folder {name} carried forward", {"Uninstall.bat": installed_script([], [name])}, {},
             "names a place outside the product folder")
            for name in ("C:\\Windows", "data\\..\\..")]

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

                result = make("update-zip", **{"PRODUCT": self.product, "OUT": self.package, "RELEASE": "2",
                                               **variables})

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
            ("a drive letter", {"C:\\x": b"x"}, False),
            ("a parent folder", {"..\\x": b"x"}, False),
            ("a rooted name", {"\\x": b"x"}, False),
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
                    ["InstallSkin\\ClickInstall.xml", "InstallTime.txt", "Morvane.exe", "install.log", "mainSkin\\a\\b.xml",
                     "mainSkin\\resource.xml", "uninstall.exe.old", "update.exe", "update.exe.new",
                     "update.exe.old", "update.journal", "update.journal.new", "update.lock",
                     "update.log", "update.zip"],
                    ["mainSkin\\a", "mainSkin", "InstallSkin"]))
                self.assertEqual(without_lists(script), template_lines())


class ProductsNoPackageMayCarry(PublisherFolders):
    """What the packer refuses in a product folder, naming it, writing nothing."""

    def refused(self, message):
        result = make("update-zip", PRODUCT=self.product, OUT=self.package, RELEASE="2",
                      KEY=os.path.join(KEYS, "test-private.pem"))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(message, result.stderr)
        self.assertNotIn("Traceback", result.stderr)
        self.assertEqual(os.listdir(self.out), [])

    def test_a_link_is_never_followed(self):
        secret = os.path.join(self.work, "update-private.pem")
        with open(secret, "wb") as file:
            file.write(b"-----BEGIN PRIVATE KEY-----\n")
        os.makedirs(os.path.join(self.work, "elsewhere"))
        for name, target in [("skins/key.pem", secret), ("linked", os.path.join(self.work, "elsewhere"))]:
            with self.subTest(name=name):
                write_tree(self.product, {"Morvane.exe": b"MZ", "skins/blue.xml": b"<Skin/>",
                                          "Uninstall.bat": installed_script([], [])})
                os.symlink(target, os.path.join(self.product, *name.split("/")))
                self.refused(f"{os.path.join(self.product, *name.split('/'))} is a link")
                shutil.rmtree(self.product)

    def test_a_file_holding_an_end_record_near_the_package_end_is_named(self):
        # Noise the deflater stores as it is, an end record's signature in it.
        for seed in range(100):
            rng = random.Random(seed)
            data = rng.randbytes(3000) + b"PK\x05\x06" + rng.randbytes(200)
            deflater = zlib.compressobj(9, zlib.DEFLATED, -15)
            if b"PK\x05\x06" in deflater.compress(data) + deflater.flush():
                break
        write_tree(self.product, {"Morvane.exe": b"MZ", "skins/zz.png": data,
                                  "Uninstall.bat": installed_script([], [])})
        self.refused(f"{os.path.join(self.product, 'skins', 'zz.png')} holds a zip end-record signature")


class VerifyUpdate(PublisherFolders):
    def verify(self, key="test-public.pem", **variables):
        return make("verify-update", PACKAGE=self.package, PUBLIC_KEY=os.path.join(KEYS, key), **variables)

    def test_says_what_is_wrong_or_that_the_package_is_good(self):
        write_tree(self.product, {"Morvane.exe": b"MZ" * 5000, "data/a.txt": b"a",
                                  "Uninstall.bat": installed_script([], [])})
        self.make_package(KEY=os.path.join(KEYS, "test-private.pem"), RELEASE="7")
        good = self.verify()
        self.assertEqual(good.returncode, 0, good.stderr)
        self.assertIn("good: release 7, 4 files, 1 folders", good.stdout)

        for case, variables, key, message in [
                ("another key", {}, "other-public.pem", "signature invalid"),
                ("an older release than the installed one", {"INSTALLED_RELEASE": "8"},
                 "test-public.pem", "release 7 is older than the installed 8")]:
            with self.subTest(case=case):
                refused = self.verify(key, **variables)
                self.assertNotEqual(refused.returncode, 0)
                self.assertIn(message, refused.stderr)

        with open(self.package, "r+b") as package:
            package.seek(40)
            byte = package.read(1)
            package.seek(40)
            package.write(bytes([byte[0] ^ 1]))
        tampered = self.verify()
        self.assertNotEqual(tampered.returncode, 0)
        self.assertIn("signature invalid", tampered.stderr)

        self.make_package()
        unsigned = self.verify()
        self.assertNotEqual(unsigned.returncode, 0)
        self.assertIn("signature missing", unsigned.stderr)
        self.assertNotIn("Traceback", tampered.stderr + unsigned.stderr)


class KitBuildKeyChoice(unittest.TestCase):
    """The kit's build pins the update key it is given, a development key
    only when asked, and stops or warns otherwise."""

    def choose(self, **settings):
        command = ["cmake"] + [f"-D{k}={v}" for k, v in settings.items()] + [
            "-P", os.path.join(ROOT, "cmake", "update_key_choice.cmake")]
        return subprocess.run(command, capture_output=True, text=True)

    def test_stops_without_a_key_and_warns_when_unsigned(self):
        stopped = self.choose(KIT_UPDATE_PUBLIC_KEY="", KIT_UPDATE_UNSIGNED="OFF")
        self.assertNotEqual(stopped.returncode, 0)
        for advice in ["no public key was given", "make update-keys", "KIT_UPDATE_PUBLIC_KEY=",
                       "KIT_UPDATE_UNSIGNED=1"]:
            self.assertIn(advice, stopped.stderr)

        unsigned = self.choose(KIT_UPDATE_UNSIGNED="ON")
        self.assertEqual(unsigned.returncode, 0, unsigned.stderr)
        self.assertIn("CMake Warning", unsigned.stderr)
        self.assertIn("installs UNSIGNED packages", unsigned.stderr)
        self.assertIn("pinned key: ''", unsigned.stdout)

        key = os.path.join(KEYS, "test-public.pem")
        given = self.choose(KIT_UPDATE_PUBLIC_KEY=key, KIT_UPDATE_UNSIGNED="ON")
        self.assertEqual(given.returncode, 0, given.stderr)
        self.assertIn(f"pinned key: '{key}'", given.stdout)
        self.assertNotIn("Warning", given.stderr)

    def test_makes_a_development_pair_once_when_asked(self):
        with tempfile.TemporaryDirectory() as work:
            folder = os.path.join(work, "dev-update-keys")
            for _ in range(2):
                dev = self.choose(KIT_UPDATE_DEV_KEY="ON", KIT_UPDATE_DEV_KEY_FOLDER=folder)
                self.assertEqual(dev.returncode, 0, dev.stderr)
                self.assertIn("DEVELOPMENT key", dev.stdout)
                self.assertIn(f"pinned key: '{folder}/update-public.pem'", dev.stdout)
                if _ == 0:
                    pair = read_tree(folder)
            self.assertEqual(read_tree(folder), pair)  # never made again

    def test_make_kit_refuses_a_kit_pinning_the_development_key(self):
        with tempfile.TemporaryDirectory() as build:
            with open(os.path.join(build, "CMakeCache.txt"), "w") as cache:
                cache.write("KIT_UPDATE_PUBLIC_KEY:FILEPATH=\nKIT_UPDATE_DEV_KEY:BOOL=ON\n")
            environment = {k: v for k, v in os.environ.items() if k != "KIT_UPDATE_DEV_KEYS"}
            refused = subprocess.run(["bash", os.path.join(ROOT, "scripts", "make-kit.sh"), build],
                                     capture_output=True, text=True, env=environment)
            self.assertNotEqual(refused.returncode, 0)
            self.assertIn("make update-keys", refused.stderr)
            self.assertIn("KIT_UPDATE_UNSIGNED=1 make kit", refused.stderr)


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
