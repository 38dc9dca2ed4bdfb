#pragma once
// Removing the updater's own staging folders with everything in them.
#include <string>

// Deletes every file and folder below the folder, then the folder itself;
// read-only files too. A link to a folder elsewhere is removed as a link,
// never followed. True when the folder is gone (or never was there).
bool RemoveFolderTree(const std::wstring& folder);
