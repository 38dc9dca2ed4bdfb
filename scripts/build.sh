#!/usr/bin/env bash
# Configures (once, and again when the update key choice changes) and builds
# the kit and its tests into the given folder.
#   scripts/build.sh [build folder] [i686|x86_64]   (i686: the shipped kit)
# KIT_BUILD_TARGETS="<target> ..." builds only those (make kit: the shipped
# programs, without the tests); unset, everything.
# The key update.exe pins comes from the environment:
#   KIT_UPDATE_PUBLIC_KEY=<update-public.pem>  the publisher's key;
#   KIT_UPDATE_UNSIGNED=1                      none: any package installs (unsafe, warned);
#   neither                                    a development key pair made under the
#                                              build folder (make kit refuses to lay
#                                              out a kit with it).
# The other settings (README, "Build settings") pass through the same way
# when they are set: KIT_PUBLISHER, KIT_FEEDBACK_URL, KIT_UPDATE_URL,
# KIT_VERSION, KIT_RELEASE, KIT_UPDATE_MAX_BYTES, KIT_UPDATE_STALL_MS,
# KIT_BUILD_TESTS. One that is not set keeps the
# value the build folder has (the default at first).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
arch=${2:-i686}
mkdir -p "$build" && build=$(cd "$build" && pwd)
if [ -n "${KIT_UPDATE_PUBLIC_KEY:-}" ]; then
  choice=(-DKIT_UPDATE_PUBLIC_KEY="$KIT_UPDATE_PUBLIC_KEY" -DKIT_UPDATE_UNSIGNED=OFF -DKIT_UPDATE_DEV_KEY=OFF)
elif [ "${KIT_UPDATE_UNSIGNED:-}" = 1 ]; then
  choice=(-DKIT_UPDATE_PUBLIC_KEY= -DKIT_UPDATE_UNSIGNED=ON -DKIT_UPDATE_DEV_KEY=OFF)
else
  choice=(-DKIT_UPDATE_PUBLIC_KEY= -DKIT_UPDATE_UNSIGNED=OFF -DKIT_UPDATE_DEV_KEY=ON)
  echo "build: no KIT_UPDATE_PUBLIC_KEY: update.exe pins a development key pair ($build/dev-update-keys)"
fi
for name in KIT_PUBLISHER KIT_FEEDBACK_URL KIT_UPDATE_URL KIT_VERSION KIT_RELEASE KIT_UPDATE_MAX_BYTES \
            KIT_UPDATE_STALL_MS KIT_BUILD_TESTS; do
  if [ -n "${!name+set}" ]; then
    choice+=("-D$name=${!name}")
  fi
done
# Configured already with these settings: nothing to configure.
configured=1
[ -f "$build/build.ninja" ] || configured=0
for setting in "${choice[@]}"; do
  name=${setting#-D}; name=${name%%=*}; value=${setting#*=}
  grep -qxF -e "$name:STRING=$value" -e "$name:BOOL=$value" -e "$name:FILEPATH=$value" \
    "$build/CMakeCache.txt" 2>/dev/null || configured=0
done
if [ "$configured" = 0 ]; then
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-mingw.cmake" \
    -DCMAKE_BUILD_TYPE=Release "${choice[@]}" >/dev/null
fi
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" ${KIT_BUILD_TARGETS:+--target $KIT_BUILD_TARGETS}
