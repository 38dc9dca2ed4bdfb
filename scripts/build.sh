#!/usr/bin/env bash
# Configures (once) and builds the kit and its tests into the given folder.
#   scripts/build.sh [build folder] [i686|x86_64]   (i686: the shipped kit)
# KIT_UPDATE_PUBLIC_KEY=<update-public.pem> in the environment is passed to
# the build's cache, of a build folder made before too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
arch=${2:-i686}
mkdir -p "$build" && build=$(cd "$build" && pwd)
configure=(cmake -S "$root" -B "$build" -G Ninja
           -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-mingw.cmake"
           -DCMAKE_BUILD_TYPE=Release)
if [ -n "${KIT_UPDATE_PUBLIC_KEY:-}" ]; then
  configure+=(-DKIT_UPDATE_PUBLIC_KEY="$KIT_UPDATE_PUBLIC_KEY")
fi
if [ ! -f "$build/build.ninja" ] || [ -n "${KIT_UPDATE_PUBLIC_KEY:-}" ]; then
  "${configure[@]}" >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
