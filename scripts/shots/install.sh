# The installer's pages, for scripts/screenshots.sh (sourced there; uses its
# helpers start_program, drive, shoot and close_program, and $build, $out).
# The installer runs from a copy of the build's kit and installs with the
# default route into the build's Wine prefix; both are cleaned up afterwards.
install_title="安装程序"

# A copy of the kit to install from, and whether the prefix had its
# "Program Files (x86)" before; sets the caller's copy, program_files and
# had_program_files.
install_shot_prepare() {
  copy=$(mktemp -d)
  cp -r "$build/kit" "$copy/kit"
  program_files="$WINEPREFIX/drive_c/Program Files (x86)"
  had_program_files=""
  [ -d "$program_files" ] && had_program_files=1
}

# The kit copy and what the installation put into the prefix, removed.
install_shot_clean_up() {
  rm -rf "$copy"
  if [ -n "$had_program_files" ]; then
    rm -rf "$program_files/Vemora"
  else
    rm -rf "$program_files"
  fi
}

shoot_install() {
  local copy program_files had_program_files
  install_shot_prepare

  start_program "$copy/kit/install.exe"
  drive wait "$install_title" 15000 >/dev/null
  shoot "$install_title" install-welcome.png

  drive click "$install_title" ID_BtnCekAccept >/dev/null
  drive waitfor "$install_title" ID_BtnQuickInstall enabled >/dev/null
  shoot "$install_title" install-accepted.png

  drive click "$install_title" ID_UserInstall >/dev/null
  drive waitfor "$install_title" ID_ElePage2 visible >/dev/null
  shoot "$install_title" install-custom.png

  drive click "$install_title" ID_BtnQuick2 >/dev/null
  drive waitfor "$install_title" ID_ElePage3 visible >/dev/null
  sleep 2  # about 40 %
  shoot "$install_title" install-progress.png

  drive waitfor "$install_title" ID_BtnTryRightnow visible 20000 >/dev/null
  shoot "$install_title" install-finished.png
  close_program "$install_title"

  # The copy may still be running: give it a moment before removing it.
  sleep 1
  install_shot_clean_up
}

# A product running from the route when the copy happens: the copy fails,
# and the message over the window says so.
shoot_install_failed() {
  local copy program_files had_program_files
  install_shot_prepare

  start_program "$copy/kit/install.exe"
  drive wait "$install_title" 15000 >/dev/null
  sleep 2  # the installer's own stop of a running product is over
  mkdir -p "$program_files"
  cp -r "$copy/kit/Vemora" "$program_files/Vemora"
  start_program "$program_files/Vemora/Morvane.exe"
  drive wait "Morvane 1.0.0" 15000 >/dev/null

  drive click "$install_title" ID_BtnCekAccept >/dev/null
  drive waitfor "$install_title" ID_BtnQuickInstall enabled >/dev/null
  drive click "$install_title" ID_BtnQuickInstall >/dev/null
  drive wait "提示框" 30000 >/dev/null
  shoot "$install_title" install-failed.png
  drive close "提示框" >/dev/null
  drive waitfor "$install_title" ID_EleFirstPage visible >/dev/null
  drive close "Morvane 1.0.0" >/dev/null || true
  close_program "$install_title"

  install_shot_clean_up
}

SHOTS+=(shoot_install shoot_install_failed)
