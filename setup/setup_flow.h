#pragma once
// What the setup does, without a window of its own: clear what ended runs
// left, unpack the appended kit into a new protected folder, run its
// install.exe, remove the folder. The user sees it through SetupUi.
#include <cstdint>
#include <string>

class SetupUi {
public:
    virtual ~SetupUi() = default;
    // Bytes unpacked so far of the total; the window decides when to show.
    virtual void Unpacking(uint64_t done, uint64_t total) = 0;
    // The unpacking is over (the installer comes next, or a message).
    virtual void Unpacked() = 0;
    // A refusal the user must read; returns once it was read.
    virtual void Tell(const std::wstring& message) = 0;
};

// Runs the setup whose file (program and appended kit) is setupFile, with
// the folder below tempFolder. Returns the installer's exit code, or 1 when
// it did not run.
int RunSetup(const std::wstring& setupFile, const std::wstring& tempFolder, SetupUi& ui);
