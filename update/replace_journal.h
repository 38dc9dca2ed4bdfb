#pragma once
// The record a replace keeps in the product folder while it changes files,
// so that whichever program starts next can finish or undo a replace whose
// process ended half-way. It is written whole and flushed before the first
// file moves, and rewritten once the copy is verified.
#include <functional>
#include <string>
#include <vector>

// The boundaries between a replace's steps.
enum class ReplaceStep {
    JournalWritten,   // before anything moved
    UpdaterCopied,    // a copy of the running updater lies beside it
    UpdaterReplaced,  // the running updater is renamed aside, its copy in its place
    FileMovedAside,   // after each file moved into the backup
    CopyVerified,     // the journal says so
    BackupRemoved,
    StagingRemoved,   // only the journal is left
};
// Called at each boundary; false stops the replace there as if its process
// had ended (tests stop it so). Empty: never stops.
using ReplaceSeam = std::function<bool(ReplaceStep)>;

struct ReplaceJournal {
    std::wstring backup;      // folder name in the product folder holding the moved files
    std::wstring staging;     // folder name of the unpacked package
    std::wstring updater;        // the updater's file name when it is renamed aside, else empty
    std::wstring updaterAside;   // the name it is renamed to
    bool verified = false;    // the copy is whole: the new version stays
    std::vector<std::wstring> moved;         // files moved into the backup, relative
    std::vector<std::wstring> added;         // package files the folder did not have
    std::vector<std::wstring> addedFolders;  // likewise folders, upper levels first
};

enum class JournalRead { None, Read, Unusable };

// The journal's own file name in the product folder.
std::wstring JournalPath(const std::wstring& programFolder);

// Written to a temporary file, flushed, then renamed over the journal, so
// the journal on disk is always either the old or the new one, whole.
bool WriteJournal(const std::wstring& programFolder, const ReplaceJournal& journal);

// Unusable: there, but not whole, or naming a place outside the product
// folder; nothing it says may be acted on.
JournalRead ReadJournal(const std::wstring& programFolder, ReplaceJournal& journal);

bool RemoveJournal(const std::wstring& programFolder);
