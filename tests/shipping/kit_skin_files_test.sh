#!/usr/bin/env bash
# The kit's install rules, as the build generated them, run against a copy
# of the skins: complete, they lay the kit out; without any one skin file a
# program loads, they stop with an error that names it.
#   kit_skin_files_test.sh <build folder>
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh" "$1"

# The rules with the skins read from <skins copy>, installing into <prefix>.
install_with() {
  sed "s|$root/skins/|$1/|g" "$build/cmake_install.cmake" >"$work/rules.cmake"
  cmake -DCMAKE_INSTALL_PREFIX="$2" -P "$work/rules.cmake" >"$work/install.log" 2>&1
}

cp -r "$root/skins" "$work/complete"
install_with "$work/complete" "$work/kit" || fail "the complete skins did not install: $(tail -3 "$work/install.log")"
[ -f "$work/kit/Vemora/mainSkin/Update.xml" ] || fail "the rules do not read the skins' copy"

for file in InstallSkin/resource.xml InstallSkin/ClickInstall.xml InstallSkin/ClickUninstall.xml \
            mainSkin/resource.xml mainSkin/Update.xml; do
  rm -rf "$work/partial" "$work/partial-kit"
  cp -r "$root/skins" "$work/partial"
  rm "$work/partial/$file"
  if install_with "$work/partial" "$work/partial-kit"; then
    fail "a kit was laid out without $file"
  elif ! grep -q "$(basename "$file")" "$work/install.log"; then
    fail "the error does not name $file: $(tail -3 "$work/install.log")"
  fi
done

finish "kit skin files"
