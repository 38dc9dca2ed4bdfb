#pragma once
// Running the unpacked kit's install.exe and waiting for it: the folder it
// runs from may go only once the installer (and the copy it waits for) has
// ended.
#include <windows.h>

#include <string>

struct InstallerRun {
    bool started;   // false: Windows would not start it (error below)
    DWORD exitCode; // the installer's, once it ended
    DWORD error;
};

// Starts <folder>\install.exe with the folder as its working folder and
// waits until it ends.
InstallerRun RunInstallerAndWait(const std::wstring& folder);
