/*
 * Lists the kit's product files and checks that each lies at the same relative place in the
 * installed copy as a file, not a folder, of the same size. Files the installed folder holds
 * beyond the kit's are not looked at.
 */
#include "copy_verification.h"

#include "common/product_files.h"

#include <windows.h>

#include <vector>

namespace {

bool HasFileOfSize(const std::wstring& path, uint64_t size)
{
    WIN32_FILE_ATTRIBUTE_DATA found = {};
    // A missing path, or a folder where the file should be, counts as not copied.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &found) ||
        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    return ((static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow) == size;
}

}  // namespace

bool ProductCopiedWhole(const std::wstring& kitProduct, const std::wstring& installedProduct)
{
    std::vector<ProductFile> files;
    if (!ListProductFiles(kitProduct, files))
        return false;
    for (const ProductFile& file : files) {
        if (!HasFileOfSize(installedProduct + L"\\" + file.relativePath, file.size))
            return false;
    }
    return true;
}
