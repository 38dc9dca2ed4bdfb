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
status=$?
# Wine 8 can crash in its own teardown: a process that exits while a thread
# it has just created is still starting dies of SIGSEGV in Wine's Unix code
# (seen under load, about once in 500 exits: GoogleTest starts such a thread,
# its thread-local watcher, during the test). When the program's last word
# was GoogleTest's verdict that every test passed, that verdict stands; any
# other end keeps the program's status.
if [ "$status" = 139 ] &&
   tr -d '\r' <"$output" | grep -v '^[[:space:]]*$' | tail -n 1 | grep -q '^\[  PASSED  \]'; then
  echo "wine-test-program: Wine crashed in its teardown after the tests passed (SIGSEGV in Wine's own code); the tests' verdict stands"
  exit 0
fi
exit "$status"
