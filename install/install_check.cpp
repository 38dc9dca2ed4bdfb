#include "install_check.h"

#include "install_location.h"
#include "common/product_files.h"

#include <windows.h>

#include <vector>

namespace {

constexpr uint64_t kMegabyte = 1024ull * 1024;

}  // namespace

uint64_t BytesNeededFor(uint64_t productBytes)
{
    return productBytes + (productBytes + 9) / 10;
}

SpaceCheck CheckSpaceFor(const std::wstring& kitProduct, const std::wstring& route)
{
    std::vector<ProductFile> files;
    const uint64_t needed = ListProductFiles(kitProduct, files) ? BytesNeededFor(TotalSize(files)) : 0;
    ULARGE_INTEGER available = {};
    const std::wstring driveRoot = DrivePartOf(route) + L"\\";
    // A drive that tells nothing is not refused here: the copy then fails,
    // and the check after the copy says so.
    if (!GetDiskFreeSpaceExW(driveRoot.c_str(), &available, nullptr, nullptr))
        return SpaceCheck{true, needed, 0};
    return SpaceCheck{available.QuadPart >= needed, needed, available.QuadPart};
}

uint64_t MegabytesUp(uint64_t bytes)
{
    return bytes / kMegabyte + (bytes % kMegabyte != 0 ? 1 : 0);
}

uint64_t MegabytesDown(uint64_t bytes)
{
    return bytes / kMegabyte;
}
