#!/usr/bin/env bash
# The load proof: the README's test command (make test) on a fresh clone of
# this repository's HEAD, built first, then three times in a row while
# stress-ng loads the processors twice over and keeps the disk busy. Each test
# runs once (no retries), so all three runs must pass as they are. Prints one
# summary line per run and exits non-zero when a run failed; the runs' output
# stays in the printed folder.
#   scripts/test-under-load.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
if ! command -v stress-ng >/dev/null; then
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends stress-ng
fi

work=$(mktemp -d /tmp/kit-load.XXXXXX)
stress_pid=""
cleanup() {
  if [ -n "$stress_pid" ]; then
    kill "$stress_pid" 2>/dev/null || true
    wait "$stress_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

git clone -q "$root" "$work/kit"
echo "load: fresh clone of $(git -C "$root" rev-parse --short HEAD) in $work/kit"
# The build is not what is under test: it runs before the load starts.
start=$(date +%s)
(cd "$work/kit" && make build) >"$work/build.log" 2>&1 || { echo "load: the build failed"; exit 1; }
echo "load: built in $(($(date +%s) - start)) s"
# Twice as many CPU hogs as cores, plus sync calls and a disk writer, beside
# the tests' own Wine processes. The writer's file is kept small (256 MiB) so
# the drive's free space, which the installer shows, stays within a GiB.
cpu_hogs=$((2 * $(nproc)))
stress-ng --cpu "$cpu_hogs" --io 2 --hdd 1 --hdd-bytes 256M --temp-path "$work" \
  --timeout 0 --quiet </dev/null >/dev/null 2>&1 &
stress_pid=$!
echo "load: stress-ng --cpu $cpu_hogs --io 2 --hdd 1 --hdd-bytes 256M on $(nproc) cores"

failed=0
for run in $(seq "$runs"); do
  log=$work/run$run.log
  start=$(date +%s)
  status=passed
  (cd "$work/kit" && make test) >"$log" 2>&1 || status=FAILED
  seconds=$(($(date +%s) - start))
  summary=$(grep -a -E '^[0-9]+% tests passed' "$log" | tail -1 || true)
  echo "load: run $run of $runs: $status in $((seconds / 60)) min $((seconds % 60)) s: ${summary:-no test summary}"
  grep -a -E '\*\*\*(Failed|Timeout)' "$log" | sed 's/^/load:   /' || true
  [ "$status" = passed ] || failed=1
done
echo "load: logs in $work"
exit "$failed"
