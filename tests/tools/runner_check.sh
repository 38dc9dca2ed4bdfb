#!/usr/bin/env bash
# The test runner (scripts/wine-test-program.sh) returns when the test
# program ends, although a process the program started still holds the
# program's output, as Wine's desktop does when a test program starts it.
# The child here lives until this script ends it: it must still be running
# when the runner has returned and its output has been read to the end.
#   runner_check.sh <runner> <bin folder>
set -u
runner=$1 bin=$2
marker="kit-runner-check-$$"
cleanup() { pkill -f "record_command.exe $marker" 2>/dev/null || true; }
trap cleanup EXIT
KIT_RECORD_WAIT_FILE="C:\\kit-runner-check-never-made" bash "$runner" cmd /c start /b "$(wine winepath -w "$bin/record_command.exe" 2>/dev/null)" "$marker" | cat >/dev/null
if pgrep -f "record_command.exe $marker" >/dev/null; then
  echo "the runner returned while the program's child still ran"
  exit 0
fi
echo "FAILED: the runner waited for the program's child to end"
exit 1
