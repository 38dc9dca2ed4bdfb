#include "replace_recovery.h"

#include "common/file_names.h"
#include "common/scoped_handle.h"
#include "folder_tree.h"
#include "replace_files.h"

#include <windows.h>

#include <cwctype>

namespace {

const wchar_t kBackupFolderName[] = L"update.backup";
const wchar_t kUpdaterName[] = L"update.exe";
const wchar_t kStagingFolderName[] = L"skin";

std::wstring In(const std::wstring& folder, const std::wstring& name)
{
    return folder + L"\\" + name;
}

// The old updater's bytes join the other old files in the backup, unless
// the folder's "update.exe" already holds them.
bool GatherUpdater(const std::wstring& folder, const ReplaceJournal& journal)
{
    const std::wstring updater = In(folder, journal.updater);
    const std::wstring renamed = In(folder, journal.updaterAside);
    if (!PathExists(renamed))
        return true;
    if (SameBytes(updater, renamed)) {
        RemoveFileIfThere(renamed);  // a duplicate; a running image stays until it ends
        return true;
    }
    const std::wstring backup = In(folder, journal.backup);
    return (CreateDirectoryW(backup.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) &&
           MoveFileExW(renamed.c_str(), In(backup, journal.updater).c_str(), 0);
}

bool PutBack(const std::wstring& folder, const std::wstring& backup, const std::wstring& name,
             const std::wstring& ownImage)
{
    const std::wstring target = In(folder, name);
    const std::wstring saved = In(backup, name);
    if (ClearAttributes(target) &&
        MoveFileExW(saved.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    return SameName(target, ownImage) &&
           MoveFileExW(target.c_str(), UpdaterLeftover(target).c_str(), MOVEFILE_REPLACE_EXISTING) &&
           MoveFileExW(saved.c_str(), target.c_str(), 0);
}

// "<base>" or "<base>.<number>".
bool IsNumbered(const std::wstring& name, const std::wstring& base)
{
    const size_t length = base.size();
    if (name.compare(0, length, base) != 0)
        return false;
    if (name.size() == length)
        return true;
    if (name[length] != L'.' || name.size() == length + 1)
        return false;
    for (size_t i = length + 1; i < name.size(); ++i) {
        if (!std::iswdigit(name[i]))
            return false;
    }
    return true;
}

// What updaters before the journal left: backups whose replace ended long
// ago, the renamed updater, a journal never put in place; and an unpacked
// package no replace took up (the updater ended before its replace began).
void RemoveStrays(const std::wstring& folder, const std::wstring& ownImage)
{
    RemoveFolderTree(In(folder, kStagingFolderName));
    const std::wstring updater = In(folder, kUpdaterName);
    const std::wstring leftover = FileNameOf(UpdaterLeftover(updater));
    WIN32_FIND_DATAW found;
    ScopedFindHandle search(FindFirstFileW(In(folder, L"update.*").c_str(), &found));
    for (bool more = search.IsValid(); more; more = FindNextFileW(search.Get(), &found) != FALSE) {
        const std::wstring path = In(folder, found.cFileName);
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isFolder && IsNumbered(found.cFileName, kBackupFolderName))
            RemoveFolderTree(path);
        else if (!isFolder && IsNumbered(found.cFileName, leftover) && !SameName(path, ownImage))
            RemoveFileIfThere(path);
    }
    RemoveFileIfThere(UpdaterCopy(updater));
    RemoveFileIfThere(JournalPath(folder) + L".new");
}

}  // namespace

std::wstring UpdaterLeftover(const std::wstring& updaterPath)
{
    return updaterPath + L".old";
}

std::wstring UpdaterCopy(const std::wstring& updaterPath)
{
    return updaterPath + L".new";
}

bool RollBackReplace(const std::wstring& folder, const ReplaceJournal& journal,
                     const std::wstring& ownImage)
{
    bool whole = journal.updater.empty() || GatherUpdater(folder, journal);
    for (const std::wstring& name : journal.added)
        whole = RemoveFileIfThere(In(folder, name)) && whole;
    const std::wstring backup = In(folder, journal.backup);
    std::vector<std::wstring> saved = journal.moved;
    if (!journal.updater.empty())
        saved.push_back(journal.updater);
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        if (PathExists(In(backup, *it)))
            whole = PutBack(folder, backup, *it, ownImage) && whole;
    }
    for (auto it = journal.addedFolders.rbegin(); it != journal.addedFolders.rend(); ++it) {
        const std::wstring added = In(folder, *it);
        whole = (!PathExists(added) || RemoveDirectoryW(added.c_str())) && whole;
    }
    return whole;
}

bool RemoveReplaceLeftovers(const std::wstring& folder, const ReplaceJournal& journal,
                            const std::wstring& ownImage, const ReplaceSeam& seam)
{
    auto reached = [&seam](ReplaceStep step) { return !seam || seam(step); };
    if (!RemoveFolderTree(In(folder, journal.backup)) || !reached(ReplaceStep::BackupRemoved) ||
        !RemoveFolderTree(In(folder, journal.staging)) || !reached(ReplaceStep::StagingRemoved))
        return false;
    if (!journal.updater.empty()) {
        RemoveFileIfThere(UpdaterCopy(In(folder, journal.updater)));
        const std::wstring aside = In(folder, journal.updaterAside);
        if (!SameName(aside, ownImage))
            RemoveFileIfThere(aside);  // a running old image stays until it ends
    }
    return RemoveJournal(folder);
}

Recovery RecoverInterruptedReplace(const std::wstring& folder, const std::wstring& ownImage)
{
    ReplaceJournal journal;
    switch (ReadJournal(folder, journal)) {
    case JournalRead::None:
        RemoveStrays(folder, ownImage);
        return Recovery::NothingPending;
    case JournalRead::Unusable:
        return Recovery::Incomplete;
    case JournalRead::Read:
        break;
    }
    if (journal.verified) {
        // The new version is whole; what is left is only clean-up, which
        // the next start retries if a file is held now.
        RemoveReplaceLeftovers(folder, journal, ownImage);
        return Recovery::Completed;
    }
    if (!RollBackReplace(folder, journal, ownImage))
        return Recovery::Incomplete;
    // A staging folder still in use means a copy may still be writing: the
    // folder is not known to be whole until the next start finds it so.
    return RemoveReplaceLeftovers(folder, journal, ownImage) ? Recovery::RolledBack
                                                              : Recovery::Incomplete;
}
