#!/usr/bin/env bash
# Runs one test program under Wine for CTest (the build's emulator). The
# program's output reaches CTest through a file, never through CTest's own
# pipe: Wine starts helper processes (its desktop among them) as children of
# the program that first needs them, and they keep that program's standard
# error open; CTest would not see the test end until they end.
#   wine-test-program.sh <program.exe> [arguments...]
output=$(mktemp /tmp/kit-test-output.XXXXXX)
trap 'rm -f "$output"' EXIT
wine "$@" >"$output" 2>&1 </dev/null &
program=$!
# Relayed while it runs, so a test that hangs still shows how far it got.
tail -n +1 -s 0.05 -f --pid="$program" "$output"
wait "$program"
