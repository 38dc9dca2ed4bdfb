#pragma once
// Shell links and the shell's special folders.
#include "common/com_apartment.h"

#include <shobjidl.h>

#include <string>

// The path of a shell folder (CSIDL_DESKTOP, CSIDL_COMMON_PROGRAMS, ...);
// empty when the shell cannot tell it.
std::wstring SpecialFolder(int csidl);

// Writes a shortcut at linkPath to target, started in workingFolder: S_OK,
// or the failure of the first COM or shell-link call that refused.
HRESULT SaveShortcut(const std::wstring& linkPath, const std::wstring& target,
                     const std::wstring& workingFolder);
