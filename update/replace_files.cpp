/*
 * File checks that a replace and its recovery both use. Existence and folder tests read
 * attributes, removal clears attributes before deleting, and a comparison decides whether two
 * files hold the same bytes.
 */
#include "replace_files.h"

#include "common/scoped_handle.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

// Both buffers take this size, so the two files are read and compared one chunk at a time.
constexpr DWORD kCompareChunk = 256 * 1024;

ScopedHandle OpenForReading(const std::wstring& path)
{
    // Sharing delete as well as read means the file being open here does not stop others from
    // renaming or deleting it.
    return ScopedHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

}  // namespace

bool PathExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ClearAttributes(const std::wstring& path)
{
    // A missing path counts as success; FILE_ATTRIBUTE_NORMAL drops read-only along with every
    // other attribute.
    return !PathExists(path) || SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

bool RemoveFileIfThere(const std::wstring& path)
{
    return !PathExists(path) || (ClearAttributes(path) && DeleteFileW(path.c_str()));
}

bool SameBytes(const std::wstring& a, const std::wstring& b)
{
    ScopedHandle first = OpenForReading(a);
    ScopedHandle second = OpenForReading(b);
    LARGE_INTEGER sizeA = {}, sizeB = {};
    // A file that cannot be opened, or a size mismatch, gives false before anything is read.
    if (!first || !second || !GetFileSizeEx(first.Get(), &sizeA) ||
        !GetFileSizeEx(second.Get(), &sizeB) || sizeA.QuadPart != sizeB.QuadPart)
        return false;
    std::vector<char> bufferA(kCompareChunk), bufferB(kCompareChunk);
    for (;;) {
        DWORD gotA = 0, gotB = 0;
        // Equal sizes read in step should give equal counts; any difference counts as different.
        if (!ReadFile(first.Get(), bufferA.data(), kCompareChunk, &gotA, nullptr) ||
            !ReadFile(second.Get(), bufferB.data(), kCompareChunk, &gotB, nullptr) || gotA != gotB)
            return false;
        // Both reads returned nothing after equal chunks, so two empty files also count as the
        // same.
        if (gotA == 0)
            return true;
        if (!std::equal(bufferA.begin(), bufferA.begin() + gotA, bufferB.begin()))
            return false;
    }
}
