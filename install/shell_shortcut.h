#pragma once
// Shell links and the shell's special folders.
#include "com_apartment.h"

#include <shobjidl.h>

#include <string>

// A new shell link, on a thread whose COM is initialised; null when COM
// refuses.
ComRef<IShellLinkW> CreateShellLink();

// The path of a shell folder (CSIDL_DESKTOP, CSIDL_COMMON_PROGRAMS, ...);
// empty when the shell cannot tell it.
std::wstring SpecialFolder(int csidl);

// Writes a shortcut at linkPath to target, started in workingFolder. False
// when COM or the shell link refuses.
bool SaveShortcut(const std::wstring& linkPath, const std::wstring& target,
                  const std::wstring& workingFolder);
