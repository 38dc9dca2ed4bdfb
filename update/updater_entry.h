#pragma once
// The updater's program entry, shared by update.exe and its test builds:
// the product folder's lock and the recovery first, then the window.
#include "package_signature.h"
#include "package_transfer.h"
#include "replace_journal.h"

#include <optional>

int RunUpdater(std::optional<UpdatePublicKey> updateKey, DownloadLimits downloadLimits,
               ReplaceSeam replaceSeam = {});
