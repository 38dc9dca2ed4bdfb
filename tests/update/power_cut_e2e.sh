#!/usr/bin/env bash
# Every process of the Wine prefix ended at once (wineserver -k), as a power
# cut ends them, while the updater's copy runs; then update.exe started
# again shows its window over the old version, whole, with nothing of the
# replace left, and installs the update.
#   power_cut_e2e.sh <build>
# It ends every process of the test prefix, the session's desktop keeper and
# persistent wineserver among them, so it runs alone (RUN_SERIAL) and starts
# both again before it ends, as the session had them.
set -u
# Only ever the test prefix: never a prefix of someone else's.
[ -n "${WINEPREFIX:-}" ] && [ -n "${DISPLAY:-}" ] || { echo "FAILED: run through scripts/run-tests.sh"; exit 1; }
build=$(cd "$1" && pwd)
bin="$build/bin"
root=$(cd "$(dirname "$0")/../.." && pwd)
export LC_ALL=C.UTF-8  # Chinese texts through ui_driver's command line
# shellcheck source=../../scripts/wine-session.sh
. "$root/scripts/wine-session.sh"

work=$(mktemp -d /tmp/kit-power-cut.XXXXXX)
product="$work/Vemora"
server_pid="" updater_pid=""
cleanup() {
  [ -n "$updater_pid" ] && { kill "$updater_pid" 2>/dev/null; wait "$updater_pid" 2>/dev/null; }
  [ -n "$server_pid" ] && { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }
drive() { wine "$bin/ui_driver.exe" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
win() { wine winepath -w "$1" 2>/dev/null; }

# The product, and a package that brings the new version, the updater's own
# skin, the uninstaller and 300 files, signed by the project's packer with the
# key the build's update.exe pins (the development pair), so it installs.
cp -r "$build/kit/Vemora" "$product"
echo "the user's" >"$product/my notes.txt"
mkdir -p "$work/next/data/bulk"
cp -r "$product/mainSkin" "$product/uninstall.exe" "$product/update.exe" "$product/Uninstall.bat" "$work/next/"
cp "$bin/Morvane_v2.exe" "$work/next/Morvane.exe"
for i in $(seq 0 299); do printf 'bulk file %d' "$i" >"$work/next/data/bulk/file$i.txt"; done
python3 "$root/scripts/make-update-zip.py" "$work/next" "$work/update.zip" --release 2 \
  --key "$build/dev-update-keys/update-private.pem" >/dev/null || fail "the package could not be made"
python3 - "$work" "$work/port" <<'PY' &
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
handler.log_message = lambda *args: None
with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
    with open(sys.argv[2] + ".new", "w") as out:
        out.write(str(server.server_address[1]))
    __import__("os").rename(sys.argv[2] + ".new", sys.argv[2])
    server.serve_forever()
PY
server_pid=$!
for _ in $(seq 300); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || fail "the package server did not start"
printf 'download_path http://127.0.0.1:%s/update.zip\r\n' "$(cat "$work/port")" >"$product/tallmere.cnf"

state() {  # every file's path and hash, but the download, address, lock and logs
  (cd "$product" && find . -type f ! -name update.zip ! -name tallmere.cnf ! -name update.lock \
     ! -name Morvane.log ! -name update.log -print0 | sort -z | xargs -0 sha256sum)
}
before=$(state)

start_updater() {  # extra environment entries
  (cd "$product" && exec env "$@" wine update.exe) </dev/null >/dev/null 2>&1 &
  updater_pid=$!
}

# The copy is held before it writes anything until "release" exists, which
# never happens: the cut comes while it runs.
start_updater KIT_XCOPY_RELEASE_FILE="$(win "$work/release")" KIT_SPY_LOG="$(win "$work/spy.log")"
drive waitfor "更新程序" ID_BtnInstallUpdate "name=安装更新" 60000 >/dev/null ||
  fail "the download was not offered for install"
drive click "更新程序" ID_BtnInstallUpdate >/dev/null || fail "no click"
for _ in $(seq 600); do grep -q '^xcopy|' "$work/spy.log" 2>/dev/null && break; sleep 0.1; done
grep -q '^xcopy|' "$work/spy.log" 2>/dev/null || fail "the copy did not start"

wineserver -k </dev/null >/dev/null 2>&1
wait "$updater_pid" 2>/dev/null
updater_pid=""
[ -f "$product/update.journal" ] || fail "no journal after the cut"
[ ! -f "$product/mainSkin/Update.xml" ] || fail "the updater's skin was not moved aside before the cut"

# What the session had before the cut.
wineserver -p </dev/null >/dev/null 2>&1 || true
_desktop_keeper_start "$build" || fail "the desktop did not start again"

start_updater
drive waitfor "更新程序" ID_BtnInstallUpdate "name=安装更新" 120000 >/dev/null ||
  fail "update.exe started again showed no window offering the update"
[ "$(state)" = "$before" ] || fail "the product is not the old version, whole: $(diff <(echo "$before") <(state) | head -20)"
for left in update.backup skin update.journal update.journal.new update.exe.new; do
  [ ! -e "$product/$left" ] || fail "$left is left"
done

drive click "更新程序" ID_BtnInstallUpdate >/dev/null || fail "no click"
drive waitfor "更新程序" ID_BtnInstallUpdate "name=运行新版本" 60000 >/dev/null ||
  fail "the update did not install after the recovery"
cmp -s "$product/Morvane.exe" "$bin/Morvane_v2.exe" || fail "Morvane.exe is not the new version"
[ "$(ls "$product/data/bulk" | wc -l)" = 300 ] || fail "not every file of the package is there"
drive close "更新程序" >/dev/null
for _ in $(seq 100); do kill -0 "$updater_pid" 2>/dev/null || break; sleep 0.1; done
echo "power cut mid-copy: recovered at the next start, and the update installed"
