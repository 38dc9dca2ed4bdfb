#pragma once
// The folder the setup unpacks the kit into: a new one with a random name
// under the system's temporary folder, which only administrators can change,
// so nobody can swap install.exe or a script there between the unpacking
// and the run. The running setup holds a lock file in it, which tells its
// folder from one that an earlier, ended run left.
#include "common/scoped_handle.h"

#include <string>

constexpr wchar_t kSetupFolderPrefix[] = L"MorvaneSetup-";
constexpr wchar_t kSetupLockName[] = L"setup.lock";

// The system's temporary folder (<Windows folder>\Temp): the user's own
// temporary folder is the user's to change.
std::wstring SystemTempFolder();

class SetupFolder {
public:
    // Makes the folder below the parent; Ready() false when no name could be
    // made or Windows would not make it.
    explicit SetupFolder(const std::wstring& parent);
    ~SetupFolder();  // releases the lock and removes the folder
    SetupFolder(const SetupFolder&) = delete;
    SetupFolder& operator=(const SetupFolder&) = delete;

    bool Ready() const { return m_lock.IsValid(); }
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
    ScopedHandle m_lock;
};

// Removes every setup folder below the parent that no running setup holds.
void RemoveEndedSetupFolders(const std::wstring& parent);
