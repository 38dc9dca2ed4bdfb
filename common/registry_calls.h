#pragma once
// Every registry call of the uninstall entry goes through this one table. A
// test puts wrappers in its place to make a write fail the way it does
// without administrator rights, which a Wine prefix never refuses.
#include "replaceable_calls.h"

#include <windows.h>

struct RegistryCalls {
    decltype(&::RegCreateKeyExW) RegCreateKeyExW;
    decltype(&::RegOpenKeyExW) RegOpenKeyExW;
    decltype(&::RegSetValueExW) RegSetValueExW;
};

ReplaceableCalls<RegistryCalls>& Registry();
