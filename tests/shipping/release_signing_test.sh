#!/usr/bin/env bash
# make release's signing, with a code-signing certificate made here: each
# program inside the setup and the setup itself pass `osslsigncode verify`
# against it, and one flipped byte of the appended kit makes the setup's
# check fail. Without a certificate the release says so in one line and
# signs nothing.
#   release_signing_test.sh <build folder>
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh" "$1"
verified() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify.log" 2>&1 &&
             grep -q "Succeeded" "$work/verify.log"; }

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Morvane Test Signing" \
  -addext extendedKeyUsage=codeSigning -addext keyUsage=digitalSignature \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

# Signed.
SIGN_CERT="$work/cert.pem" SIGN_KEY="$work/key.pem" \
  bash "$root/scripts/make-release.sh" "$build" "$build/kit" "$work/signed/Morvane-Setup.exe" >"$work/release.log"
python3 - "$work/signed/Morvane-Setup.exe" "$work/unpacked" <<'PYTHON'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    if bad is not None:
        sys.exit(f"FAILED: {bad} fails its CRC in the signed setup")
    archive.extractall(sys.argv[2])
PYTHON
for program in install.exe Vemora/uninstall.exe Vemora/update.exe; do
  verified "$work/unpacked/$program" || fail "$program in the setup does not verify: $(cat "$work/verify.log")"
  cmp -s "$work/unpacked/$program" "$build/kit/$program" && fail "$program in the setup is the unsigned one"
done
verified "$work/signed/Morvane-Setup.exe" || fail "the setup does not verify: $(cat "$work/verify.log")"
for program in install.exe Vemora/uninstall.exe Vemora/update.exe; do
  osslsigncode verify -in "$build/kit/$program" >/dev/null 2>&1 && fail "the kit folder's $program was signed in place"
done

# One byte of the appended kit flipped.
python3 - "$work/signed/Morvane-Setup.exe" "$build/bin/setup.exe" "$work/flipped.exe" <<'PYTHON'
import os, sys
data = bytearray(open(sys.argv[1], "rb").read())
program = os.path.getsize(sys.argv[2])
data[program + (len(data) - program) // 2] ^= 0x01
open(sys.argv[3], "wb").write(data)
PYTHON
verified "$work/flipped.exe" && fail "a setup with a flipped payload byte verifies"

# Unsigned: one line says so.
env -u SIGN_CERT -u SIGN_KEY bash "$root/scripts/make-release.sh" "$build" "$build/kit" \
  "$work/unsigned/Morvane-Setup.exe" >"$work/unsigned.log"
[ "$(grep -c "are unsigned" "$work/unsigned.log")" = 1 ] || fail "no one line about the unsigned programs: $(cat "$work/unsigned.log")"
osslsigncode verify -in "$work/unsigned/Morvane-Setup.exe" >/dev/null 2>&1 && fail "the unsigned setup carries a signature"

finish "release signing"
