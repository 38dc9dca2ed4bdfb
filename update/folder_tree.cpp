/*
 * Deletes a folder tree depth first: each entry is removed, subfolders by recursion, and the
 * folder itself last, after its find handle has closed.
 */
#include "folder_tree.h"

#include "common/file_names.h"
#include "common/scoped_handle.h"

#include <windows.h>

namespace {

// The attributes are cleared only where they are in the way: one call less
// for each of thousands of files.
bool RemoveFile(const std::wstring& path, DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(path.c_str()) != FALSE;
}

bool RemoveEmptyFolder(const std::wstring& path, DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_DIRECTORY);
    return RemoveDirectoryW(path.c_str()) != FALSE;
}

}  // namespace

bool RemoveFolderTree(const std::wstring& folder)
{
    // A path that does not exist counts as removed; any other failure to read attributes does not.
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return false;
    bool removed = true;
    // A reparse point is not listed, so a linked folder's contents stay; RemoveDirectoryW then
    // removes only the link.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        WIN32_FIND_DATAW found;
        ScopedFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &found));
        for (bool more = search.IsValid(); more; more = FindNextFileW(search.Get(), &found) != FALSE) {
            if (IsDotEntry(found.cFileName))
                continue;
            const std::wstring path = folder + L"\\" + found.cFileName;
            // The call stands before && removed so that an earlier failure does not skip it; the
            // loop goes on after a failure and reports it at the end.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removed = RemoveFolderTree(path) && removed;
            else
                removed = RemoveFile(path, found.dwFileAttributes) && removed;
        }
    }
    return RemoveEmptyFolder(folder, attributes) && removed;
}
