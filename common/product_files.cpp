/*
 * Lists every file below a folder with its size by walking its subfolders depth-first, each path
 * kept relative to the top folder, as in "data\deep\a.ini". The caller's list is replaced only
 * when the whole walk succeeds, so on failure it keeps what it held before. TotalSize adds the
 * sizes up.
 */
#include "product_files.h"

#include "file_names.h"
#include "scoped_handle.h"

#include <windows.h>

#include <utility>

namespace {

bool ListBelow(const std::wstring& root, const std::wstring& relative,
               std::vector<ProductFile>& files)
{
    const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
    WIN32_FIND_DATAW entry = {};
    ScopedFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!find)
        return false;
    do {
        if (IsDotEntry(entry.cFileName))
            continue;
        const std::wstring path = relative.empty() ? entry.cFileName : relative + L"\\" + entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A subfolder that cannot be opened fails the whole walk rather than being skipped.
            if (!ListBelow(root, path, files))
                return false;
        } else {
            // The two 32-bit halves make one size: high 1 and low 5 give 4294967301 bytes.
            files.push_back({path, (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow});
        }
    } while (FindNextFileW(find.Get(), &entry));
    // The loop ends when FindNextFileW fails; only ERROR_NO_MORE_FILES means the folder was read
    // to its end.
    return GetLastError() == ERROR_NO_MORE_FILES;
}

}  // namespace

bool ListProductFiles(const std::wstring& folder, std::vector<ProductFile>& files)
{
    std::vector<ProductFile> found;
    if (!ListBelow(folder, std::wstring(), found))
        return false;
    files = std::move(found);
    return true;
}

uint64_t TotalSize(const std::vector<ProductFile>& files)
{
    uint64_t total = 0;
    for (const ProductFile& file : files)
        total += file.size;
    return total;
}
