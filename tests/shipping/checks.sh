# Sourced by the shipping tests: the repository root, the build folder given
# as the test's argument, a scratch folder removed at the end, and a count
# of failed checks, each said in a line CTest takes as a failure.
#   . checks.sh <build folder>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
# Ends the test: passed when no check failed.
finish() {
  [ "$failures" = 0 ] && echo "$1: every check passed"
  exit "$failures"
}
