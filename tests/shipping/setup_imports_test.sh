#!/usr/bin/env bash
# The setup is started from a Downloads folder, where anybody may have left
# a DLL: Windows loads a program's imports before its first line runs, and
# looks beside the program first for any DLL that is not one of its "known
# DLLs". So the setup imports known DLLs only (bcrypt.dll is loaded on first
# use, after the search was narrowed to System32).
#   setup_imports_test.sh <build folder> <objdump>
# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh" "$1"
objdump=$2
# HKLM\System\CurrentControlSet\Control\Session Manager\KnownDLLs on
# Windows 7 to 11, those a window program may need.
known="advapi32.dll comdlg32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll
       rpcrt4.dll sechost.dll shell32.dll shlwapi.dll user32.dll ws2_32.dll"

imports=$("$objdump" -p "$build/bin/setup.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || fail "no imports read from setup.exe"
for dll in $imports; do
  case " $(echo $known) " in
    *" $dll "*) ;;
    *) fail "setup.exe imports $dll, which Windows may load from the setup's own folder" ;;
  esac
done
finish "setup imports"
