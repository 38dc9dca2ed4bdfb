#!/usr/bin/env bash
# `make release`: the one file to publish, a setup program with the kit
# appended. With a certificate, install.exe, uninstall.exe and update.exe are
# signed (Authenticode, osslsigncode) before they are packed, and the setup
# after; the kit folder itself is left as it is.
#   scripts/make-release.sh <build folder> <kit folder> <output .exe>
# Environment: SIGN_CERT (PEM certificate, or a PKCS#12 .pfx/.p12 holding
# certificate and key), SIGN_KEY (PEM private key, with a PEM certificate),
# SIGN_PASSWORD (of the .pfx or the key, if any), SIGN_TIMESTAMP (a
# time-stamping server's address, for signatures that outlive the
# certificate).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
kit=$2
output=$3
setup_program="$build/bin/setup.exe"

[ -f "$setup_program" ] || { echo "release: $setup_program is missing (build the setup first)" >&2; exit 1; }
[ -f "$kit/install.exe" ] || { echo "release: $kit holds no install.exe (lay the kit out first)" >&2; exit 1; }

signing=()
if [ -n "${SIGN_CERT:-}" ]; then
  [ -f "$SIGN_CERT" ] || { echo "release: SIGN_CERT $SIGN_CERT does not exist" >&2; exit 1; }
  case "$SIGN_CERT" in
    *.pfx|*.p12) signing=(-pkcs12 "$SIGN_CERT") ;;
    *)
      [ -n "${SIGN_KEY:-}" ] && [ -f "$SIGN_KEY" ] ||
        { echo "release: a PEM certificate needs its key: SIGN_KEY=<key.pem>" >&2; exit 1; }
      signing=(-certs "$SIGN_CERT" -key "$SIGN_KEY") ;;
  esac
  [ -z "${SIGN_PASSWORD:-}" ] || signing+=(-pass "$SIGN_PASSWORD")
  [ -z "${SIGN_TIMESTAMP:-}" ] || signing+=(-ts "$SIGN_TIMESTAMP")
else
  echo "release: no SIGN_CERT given: the programs and the setup are unsigned (Windows will show \"Unknown publisher\")"
fi

# Signs a program in place (through a second file: osslsigncode never writes
# its input).
sign() {
  osslsigncode sign "${signing[@]}" -h sha256 -n "Morvane" -in "$1" -out "$1.signed" >/dev/null
  mv -f "$1.signed" "$1"
}

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cp -a "$kit" "$staging/kit"
if [ ${#signing[@]} -gt 0 ]; then
  for program in install.exe Vemora/uninstall.exe Vemora/update.exe; do
    sign "$staging/kit/$program"
  done
fi
python3 "$root/scripts/make-setup.py" "$setup_program" "$staging/kit" "$staging/setup.exe"
[ ${#signing[@]} -eq 0 ] || sign "$staging/setup.exe"
mkdir -p "$(dirname "$output")"
mv -f "$staging/setup.exe" "$output"
echo "release: $output ($(stat -c %s "$output") bytes; the kit's files: $(du -sb "$kit" | cut -f1) bytes)"
