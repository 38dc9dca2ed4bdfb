#pragma once
// Where a Windows user looks for an installed program: its entry in the list
// of installed programs (which starts uninstall.exe) and a Start-menu
// shortcut "Morvane\Morvane.lnk" in all users' Programs.
#include <string>

// Both, for the product just installed and checked in that folder. False
// when either could not be written; the product is installed all the same.
bool RegisterInstalledProduct(const std::wstring& productFolder);

std::wstring StartMenuShortcutPath();  // empty when the shell cannot tell
