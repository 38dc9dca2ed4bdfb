#pragma once
// Replacing the product's files with the unpacked package so that the
// program folder ends either wholly new or as it was: whatever the copy will
// overwrite is moved aside first (which also tells, before anything is
// copied, that a file is held open), the copy is checked afterwards, and a
// copy that did not come out whole is undone. A journal in the program
// folder tells, at every step, how to finish or undo it, should the
// process end half-way (replace_recovery.h).
#include "archive/package_items.h"
#include "replace_journal.h"

#include <set>
#include <string>
#include <vector>

enum class ReplaceOutcome {
    Replaced,       // the package's files are in place, each with its size and CRC-32
    Restored,       // it failed, and the program folder is as it was
    RestoreFailed,  // it failed, and not everything could be put back: backup and journal stay
    Interrupted,    // the seam stopped it, as if the process had ended
};

class CProductReplace {
public:
    // programFolder: the product's folder; stagingFolder: the unpacked
    // package, a folder in it; package: what the copy will bring there;
    // updaterPath: the running updater's own file.
    CProductReplace(std::wstring programFolder, std::wstring stagingFolder,
                    std::vector<PackageItem> package, std::wstring updaterPath,
                    ReplaceSeam seam = {});

    // Writes the journal, puts a copy of the running updater in its place
    // when the package brings a new one, and moves every file the copy will
    // overwrite into the backup folder. False when a file cannot be moved:
    // what was done is then undone, and Outcome() tells whether that worked.
    bool Prepare();

    // Once the copy has ended: when it succeeded and every file of the
    // package is in place with its size and CRC-32, the journal says so and
    // the backup and staging folders go, then the journal; otherwise the
    // program folder is put back as it was.
    ReplaceOutcome Finish(bool copySucceeded);

    ReplaceOutcome Outcome() const { return m_outcome; }
    std::wstring BackupFolder() const { return InProduct(m_journal.backup); }

private:
    std::wstring InProduct(const std::wstring& name) const { return m_folder + L"\\" + name; }
    std::wstring InBackup(const std::wstring& name) const { return InProduct(m_journal.backup) + L"\\" + name; }
    bool Reached(ReplaceStep step) const { return !m_seam || m_seam(step); }
    std::wstring ChooseBackupFolder() const;
    bool BringsUpdater() const;
    std::wstring FreeAsideName() const;
    bool Plan();
    void ListAddedFolders();
    bool CopyUpdater();
    bool PutUpdaterCopyInPlace();
    bool MakeBackupFolder(const std::wstring& folder);
    bool MoveAside(const std::wstring& name);
    bool CopyIsWhole() const;
    bool Fail();
    bool Interrupt();
    ReplaceOutcome Restore();

    std::wstring m_folder;
    std::vector<PackageItem> m_package;
    std::wstring m_updater;
    ReplaceSeam m_seam;
    ReplaceJournal m_journal;
    std::set<std::wstring> m_backupFolders;  // levels made in it, "" for itself
    ReplaceOutcome m_outcome = ReplaceOutcome::Restored;
};
