#!/usr/bin/env bash
# Lays the built kit out in dist/kit, as a user receives it, through the
# build's install rules; a part that is missing stops it with an error. A
# kit whose update.exe pins the development key is laid out only for make
# run, make screenshots and make bench (KIT_UPDATE_DEV_KEYS=1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if grep -q '^KIT_UPDATE_DEV_KEY:BOOL=ON' "$build/CMakeCache.txt" &&
   ! grep -q '^KIT_UPDATE_PUBLIC_KEY:FILEPATH=..*' "$build/CMakeCache.txt" &&
   [ "${KIT_UPDATE_DEV_KEYS:-}" != 1 ]; then
  cat >&2 <<MESSAGE
kit: update packages are signed, and no public key was given (this build pins a
development key, which must never reach users).
  Make a key pair once:  make update-keys   (writes ~/morvane-update-keys/update-public.pem)
  then build with it:    KIT_UPDATE_PUBLIC_KEY=~/morvane-update-keys/update-public.pem make kit
  To opt out (unsafe):   KIT_UPDATE_UNSIGNED=1 make kit
MESSAGE
  exit 1
fi
rm -rf "$root/dist/kit"
cmake --install "$build" --prefix "$root/dist/kit" --strip
if grep -q '^KIT_UPDATE_UNSIGNED:BOOL=ON' "$build/CMakeCache.txt" &&
   ! grep -q '^KIT_UPDATE_PUBLIC_KEY:FILEPATH=..*' "$build/CMakeCache.txt"; then
  echo "kit: WARNING: KIT_UPDATE_UNSIGNED=1: update.exe installs UNSIGNED packages; never publish this kit" >&2
fi
