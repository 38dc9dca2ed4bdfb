/*
 * Empties the staging folder by removing its whole tree. When removal fails, it finds one entry
 * still there to name in the reason.
 */
#include "staging_folder.h"

#include "common/file_names.h"
#include "common/scoped_handle.h"
#include "folder_tree.h"
#include "package_manifest.h"

#include <windows.h>

namespace {

// The first file (or else folder) still below the folder, relative to it.
std::wstring FirstLeftover(const std::wstring& folder, const std::wstring& prefix)
{
    WIN32_FIND_DATAW found;
    ScopedFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    for (bool more = search.IsValid(); more; more = FindNextFileW(search.Get(), &found) != FALSE) {
        if (IsDotEntry(found.cFileName))
            continue;
        const std::wstring name = found.cFileName;
        // Only the first entry at each level is looked at: a file is returned at once, and a
        // folder is searched in turn.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return prefix + name;
        const std::wstring inside = FirstLeftover(folder + L"\\" + name, prefix + name + L"\\");
        // An empty subfolder is itself the leftover.
        return inside.empty() ? prefix + name : inside;
    }
    return std::wstring();
}

}  // namespace

bool EmptyStagingFolder(const std::wstring& folder, std::string& reason)
{
    if (RemoveFolderTree(folder))
        return true;
    const std::wstring leftover = FirstLeftover(folder, L"");
    // When nothing below can be found, for instance because the folder cannot be listed, the
    // folder itself is named.
    reason = "staging folder in use: " + NameForLog(leftover.empty() ? folder : leftover);
    return false;
}
