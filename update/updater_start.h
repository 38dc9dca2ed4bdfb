#pragma once
// What the updater does before anything else, even before it loads its skin
// or reads its configuration: it takes the product folder's lock, and
// finishes or undoes a replace an earlier updater left half-done. The
// installer and the uninstaller do the same for the folder they work on.
#include "product_lock.h"
#include "replace_recovery.h"

#include <string>

struct UpdaterStart {
    LockResult lock = LockResult::Busy;
    Recovery recovery = Recovery::Incomplete;  // Incomplete too when the lock stayed busy
};

// programPath: the updater's own file. The lock stays held in `lock`.
UpdaterStart PrepareUpdaterStart(const std::wstring& programPath, ProductLock& lock);

// For the installer and the uninstaller: a folder a running updater holds
// is left alone (Incomplete): finishing its replace is that updater's work.
Recovery RecoverProductFolder(const std::wstring& programFolder, const std::wstring& ownImage);

// For the installer, once its copy is checked whole: the install is the
// product now, so a cut-off update its start could not undo (a file held
// open) is marked finished and its leftovers go; no later start may then
// roll that update's backup back over the fresh install. False when the
// folder's lock stayed busy or the journal could not be settled.
bool SupersedeInterruptedReplace(const std::wstring& programFolder, const std::wstring& ownImage);
