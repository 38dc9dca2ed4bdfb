#pragma once
// Stopping the product before its files are replaced: the copy cannot write
// over the image of a running program.
#include <windows.h>

#include <string>

// Starts the installer's stop command for "Morvane.exe", then waits, at most
// timeoutMs, until no process runs the program folder's "Morvane.exe". True
// when none runs any more.
bool StopProduct(const std::wstring& programFolder, DWORD timeoutMs);

// Waits, at most timeoutMs, until no process runs the program image at that
// full path (compared without case). True when none runs any more.
bool WaitUntilImageFree(const std::wstring& imagePath, DWORD timeoutMs);
