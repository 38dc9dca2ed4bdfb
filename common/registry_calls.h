#pragma once
// Every registry call of the uninstall entry goes through this one table. The
// programs never change it; a test puts wrappers in its place to make a write
// fail the way it does without administrator rights, which a Wine prefix
// never refuses.
#include <windows.h>

struct RegistryCalls {
    decltype(&::RegCreateKeyExW) RegCreateKeyExW;
    decltype(&::RegOpenKeyExW) RegOpenKeyExW;
    decltype(&::RegSetValueExW) RegSetValueExW;
};

// The table in use.
const RegistryCalls& Registry();

// The platform's own functions.
const RegistryCalls& PlatformRegistryCalls();

// Puts `calls` in place of the table in use and returns the one it replaced.
RegistryCalls ReplaceRegistryCalls(const RegistryCalls& calls);
