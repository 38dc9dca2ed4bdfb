#pragma once
// What the updater's benchmarks share: the updater's window as update.exe
// builds it (mainSkin beside the bench program, which is its program
// folder), its first download taken from the address given, the message
// loop run until the updater reaches a state, and seconds between two
// performance-counter readings.
#include "update/update_window.h"

#include <windows.h>

#include <functional>
#include <string>

// Writes "tallmere.cnf" beside the bench program: the window's start
// downloads from address.
bool SetFirstDownload(const std::wstring& address);

// Dispatches messages until done() holds; false when timeoutMs ran out first.
bool RunMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs);

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to);
