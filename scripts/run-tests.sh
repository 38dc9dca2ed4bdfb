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
# A test that fails is run once more, and both runs stay in the output. This
# is a stopgap, not a cure: end-to-end tests that drive another program
# through MSAA or the screen still fail now and then (a press refused, a
# route not typed, a desktop shortcut seen too late), and each such failure
# is a fault still to be found; the load proof (scripts/test-under-load.sh)
# is how to find them.
ctest --output-on-failure --timeout 180 --repeat until-pass:2 "$@"
