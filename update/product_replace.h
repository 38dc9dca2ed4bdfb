#pragma once
// Replacing the product's files with the unpacked package so that the
// program folder ends either wholly new or as it was: whatever the copy will
// overwrite is moved aside first (which also tells, before anything is
// copied, that a file is held open), the copy is checked afterwards, and a
// copy that did not come out whole is undone.
#include "archive/package_items.h"

#include <set>
#include <string>
#include <vector>

enum class ReplaceOutcome {
    Replaced,       // the package's files are in place, each with its size and CRC-32
    Restored,       // it failed, and the program folder is as it was
    RestoreFailed,  // it failed, and not everything could be put back: the backup stays
};

class CProductReplace {
public:
    // programFolder: the product's folder; package: what the copy will bring
    // there; updaterPath: the running updater's own file.
    CProductReplace(std::wstring programFolder, std::vector<PackageItem> package,
                    std::wstring updaterPath);

    // Frees the updater's own file when the package brings a new one, and
    // moves every file the copy will overwrite into the backup folder. False
    // when a file cannot be moved: what was done is then undone, and
    // Outcome() tells whether that worked.
    bool Prepare();

    // Once the copy has ended: when it succeeded and every file of the
    // package is in place with its size and CRC-32, the backup goes;
    // otherwise the program folder is put back as it was.
    ReplaceOutcome Finish(bool copySucceeded);

    ReplaceOutcome Outcome() const { return m_outcome; }
    const std::wstring& BackupFolder() const { return m_backup; }

private:
    std::wstring InProduct(const std::wstring& name) const { return m_folder + L"\\" + name; }
    std::wstring InBackup(const std::wstring& name) const { return m_backup + L"\\" + name; }
    std::wstring ChooseBackupFolder() const;
    bool FreeUpdaterFile();
    void ListAddedFolders();
    bool MakeBackupFolder(const std::wstring& folder);
    bool MoveAside(const std::wstring& name);
    bool CopyIsWhole() const;
    ReplaceOutcome Restore();

    std::wstring m_folder;
    std::vector<PackageItem> m_package;
    std::wstring m_updater;
    std::wstring m_backup;
    bool m_updaterRenamed = false;
    std::set<std::wstring> m_backupFolders;    // levels made in it, "" for itself
    std::vector<std::wstring> m_movedAside;    // files now in the backup folder
    std::vector<std::wstring> m_addedFiles;    // package files the folder did not have
    std::vector<std::wstring> m_addedFolders;  // likewise folders, upper levels first
    ReplaceOutcome m_outcome = ReplaceOutcome::Restored;
};

// Where the running updater's file goes when the package brings a new one;
// the next start of the updater removes it.
std::wstring UpdaterLeftover(const std::wstring& updaterPath);
void RemoveUpdaterLeftover(const std::wstring& updaterPath);
