#!/usr/bin/env bash
# Lays the built kit out in dist/kit, as a user receives it, through the
# build's install rules; a part that is missing stops it with an error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rm -rf "$root/dist/kit"
cmake --install "$build" --prefix "$root/dist/kit"
if ! grep -q '^KIT_UPDATE_PUBLIC_KEY:FILEPATH=..*' "$build/CMakeCache.txt"; then
  echo "kit: update packages are not signed (build with KIT_UPDATE_PUBLIC_KEY to pin a key in update.exe)"
fi
