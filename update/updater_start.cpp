#include "updater_start.h"

#include "replace_files.h"

namespace {

// A copy a dead updater left running is waited for this long: long enough
// for thousands of files on a busy machine.
constexpr DWORD kUpdaterLockWaitMs = 60000;
constexpr DWORD kOtherProgramLockWaitMs = 20000;

}  // namespace

UpdaterStart PrepareUpdaterStart(const std::wstring& programPath, ProductLock& lock)
{
    UpdaterStart start;
    const std::wstring folder = FolderOf(programPath);
    if (folder.empty())
        return start;
    start.lock = lock.Acquire(folder, kUpdaterLockWaitMs, true);
    if (start.lock == LockResult::Acquired)
        start.recovery = RecoverInterruptedReplace(folder, programPath);
    return start;
}

Recovery RecoverProductFolder(const std::wstring& programFolder, const std::wstring& ownImage)
{
    if (!IsFolder(programFolder))
        return Recovery::NothingPending;
    ProductLock lock;
    if (lock.Acquire(programFolder, kOtherProgramLockWaitMs, false) != LockResult::Acquired)
        return Recovery::Incomplete;
    return RecoverInterruptedReplace(programFolder, ownImage);
}
