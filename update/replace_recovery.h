#pragma once
// Finishing or undoing a replace whose process ended half-way, from the
// journal it left in the product folder. No toolkit: the updater, the
// installer and the uninstaller run it before their own work.
#include "replace_journal.h"

#include <string>

enum class Recovery {
    NothingPending,  // no journal: leftovers of older updaters were cleared away
    RolledBack,      // the copy was not verified: the old version is back
    Completed,       // the copy was verified: the new version stays, its leftovers go
    Incomplete,      // not everything could be put back (a file held open): the
                     // journal and the backup stay for the next start
};

// ownImage: the running program's own file; when it must be replaced by
// its backup, it is renamed to "<name>.old" first (a running image can be
// renamed, not overwritten).
Recovery RecoverInterruptedReplace(const std::wstring& programFolder, const std::wstring& ownImage);

// Puts back what the journal says was moved aside and removes what the
// package added; true when everything is as before. Never deletes a file
// whose only copy it is.
bool RollBackReplace(const std::wstring& programFolder, const ReplaceJournal& journal,
                     const std::wstring& ownImage);

// Backup, then staging folder, then the journal itself; true when all are
// gone. False also when the seam stopped it.
bool RemoveReplaceLeftovers(const std::wstring& programFolder, const ReplaceJournal& journal,
                            const std::wstring& ownImage, const ReplaceSeam& seam = {});

// Where the running updater's file goes when the package brings a new one,
// and where its copy is made before it takes the updater's place.
std::wstring UpdaterLeftover(const std::wstring& updaterPath);
std::wstring UpdaterCopy(const std::wstring& updaterPath);
