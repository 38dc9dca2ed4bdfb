#!/usr/bin/env bash
# The build's settings passed the way make passes them (the environment of
# scripts/build.sh), in a build folder of the test's own that builds
# install.exe alone (kept between runs, so later runs are incremental):
# the publisher and the version reach the program; a second change of a
# setting recompiles one object; a refused value (a key file that is not
# there, a version that is none) stops the build with a message naming it,
# is not kept, and the next good value builds.
#   build_settings_test.sh <build folder>
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh" "$1"
check="$build/settings-check"

# Builds install.exe with the settings given as NAME=value arguments.
build_with() {
  env KIT_BUILD_TESTS=OFF KIT_BUILD_TARGETS=installer "$@" \
    bash "$root/scripts/build.sh" "$check" >"$work/build.log" 2>&1
}
# UTF-16 text in a program, as its code and resources hold it.
holds_text() { python3 -c 'import sys; sys.exit(sys.argv[2].encode("utf-16-le") not in open(sys.argv[1], "rb").read())' "$1" "$2"; }
compiled() { grep -c "Building CXX object" "$work/build.log" || true; }

program="$check/bin/install.exe"
build_with KIT_PUBLISHER="Acme Ltd" KIT_VERSION=2.3.4 || fail "the first build failed: $(tail -5 "$work/build.log")"
holds_text "$program" "Acme Ltd" || fail "install.exe does not hold the publisher Acme Ltd"
holds_text "$program" "2.3.4.0" || fail "install.exe's version resource is not 2.3.4.0"

build_with KIT_PUBLISHER="Zeta & Söhne \"GmbH\"" KIT_VERSION=2.3.4 || fail "the second build failed: $(tail -5 "$work/build.log")"
[ "$(compiled)" -lt 10 ] || fail "a changed publisher recompiled $(compiled) objects"
[ "$(compiled)" -ge 1 ] || fail "a changed publisher recompiled nothing"
holds_text "$program" "Zeta & Söhne \"GmbH\"" || fail "install.exe does not hold the changed publisher"

for refused in "KIT_UPDATE_PUBLIC_KEY=$work/no-such-key.pem" "KIT_VERSION=2.3" "KIT_UPDATE_URL=ftp://x/update.zip" \
               "KIT_RELEASE=0"; do
  name=${refused%%=*}
  if build_with "$refused"; then
    fail "$refused was built"
  else
    grep -q "$name" "$work/build.log" || fail "the refusal of $refused does not name it: $(tail -5 "$work/build.log")"
    grep -qxF -e "$name:STRING=${refused#*=}" -e "$name:FILEPATH=${refused#*=}" "$check/CMakeCache.txt" &&
      fail "$refused stayed in the cache"
  fi
  build_with KIT_VERSION=2.3.4 KIT_UPDATE_PUBLIC_KEY="$root/tests/update/keys/test-public.pem" ||
    fail "the good build after $refused failed: $(tail -5 "$work/build.log")"
done

finish "build settings"
