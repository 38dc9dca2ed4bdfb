#include "updater_start.h"

#include "common/file_names.h"
#include "replace_files.h"
#include "update_log.h"

namespace {

// A copy a dead updater left running is waited for this long: long enough
// for thousands of files on a busy machine.
constexpr DWORD kUpdaterLockWaitMs = 60000;
constexpr DWORD kOtherProgramLockWaitMs = 20000;

// Support reads in the log what a start found and did about a cut-off update.
Recovery RecoverAndLog(const std::wstring& folder, const std::wstring& ownImage)
{
    const Recovery recovery = RecoverInterruptedReplace(folder, ownImage);
    switch (recovery) {
    case Recovery::NothingPending:
        break;
    case Recovery::RolledBack:
        AppendUpdateLog(folder, "recovery", "rolled back", "an update cut off before its copy was verified");
        break;
    case Recovery::Completed:
        AppendUpdateLog(folder, "recovery", "completed", "an update cut off after its copy was verified");
        break;
    case Recovery::Incomplete:
        AppendUpdateLog(folder, "recovery", "failed",
                        "not everything could be put back (a file held open?); the journal and "
                        "the backup stay for the next start");
        break;
    }
    return recovery;
}

}  // namespace

UpdaterStart PrepareUpdaterStart(const std::wstring& programPath, ProductLock& lock)
{
    UpdaterStart start;
    const std::wstring folder = FolderOf(programPath);
    if (folder.empty())
        return start;
    start.lock = lock.Acquire(folder, kUpdaterLockWaitMs, true);
    if (start.lock == LockResult::Acquired)
        start.recovery = RecoverAndLog(folder, programPath);
    return start;
}

Recovery RecoverProductFolder(const std::wstring& programFolder, const std::wstring& ownImage)
{
    if (!IsFolder(programFolder))
        return Recovery::NothingPending;
    ProductLock lock;
    if (lock.Acquire(programFolder, kOtherProgramLockWaitMs, false) != LockResult::Acquired)
        return Recovery::Incomplete;
    return RecoverAndLog(programFolder, ownImage);
}

bool SupersedeInterruptedReplace(const std::wstring& programFolder, const std::wstring& ownImage)
{
    ProductLock lock;
    if (lock.Acquire(programFolder, kOtherProgramLockWaitMs, false) != LockResult::Acquired)
        return false;
    ReplaceJournal journal;
    switch (ReadJournal(programFolder, journal)) {
    case JournalRead::None:
        return true;
    case JournalRead::Unusable:
        // Never acted on; without it the next start clears what it named
        // as an earlier updater's strays.
        if (!RemoveJournal(programFolder))
            return false;
        break;
    case JournalRead::Read:
        journal.verified = true;
        if (!WriteJournal(programFolder, journal))
            return false;
        break;
    }
    AppendUpdateLog(programFolder, "recovery", "superseded",
                    "a whole install replaced the product an update had left cut off");
    return RecoverInterruptedReplace(programFolder, ownImage) != Recovery::Incomplete;
}
