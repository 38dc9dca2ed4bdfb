#pragma once
// Where a Windows user looks for an installed program: its entry in the list
// of installed programs (which starts uninstall.exe) and a Start-menu
// shortcut "Morvane\Morvane.lnk" in all users' Programs.
#include "install_log.h"

#include <string>
#include <vector>

// Both, for the product just installed and checked in that folder. Each is
// tried; what could not be written is given back, and the product is
// installed all the same.
std::vector<StepFailure> RegisterInstalledProduct(const std::wstring& productFolder);

std::wstring StartMenuShortcutPath();  // empty when the shell cannot tell

// "Morvane.lnk" on the current user's desktop, started in the product
// folder; its path, or empty when it could not be written.
std::wstring CreateDesktopShortcut(const std::wstring& productFolder);
