#!/usr/bin/env bash
# Runs every test under Wine (+ Xvfb when no display is set).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
mkdir -p "$build" && build=$(cd "$build" && pwd)
shift || true
# shellcheck source=wine-session.sh
. "$root/scripts/wine-session.sh"
build=$(kit_runnable_build "$build")
trap 'small_drive_stop; wine_session_stop' EXIT
wine_session_start "$build"
small_drive_start "$build"
cd "$build"
# Each test runs once: a test that fails is a fault to find, not to retry.
# Each test's time-out (a watchdog, 900 s) is set where it is declared.
ctest --output-on-failure "$@"
