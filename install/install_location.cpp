/*
 * Splits a route into its drive part and drive letter, and turns a drive's free space into whole
 * GiB for the labels.
 */
#include "install_location.h"

#include "common/text_conversion.h"

#include <windows.h>

#include <cstdint>

std::wstring DrivePartOf(const std::wstring& route)
{
    // "D:\Games" gives "D:"; a route without a backslash comes back whole.
    return route.substr(0, route.find(L'\\'));
}

std::wstring DriveLetterOf(const std::wstring& drivePart)
{
    return drivePart.substr(0, drivePart.find(L':'));
}

std::wstring FreeSpaceText(bool known, uint64_t freeBytes)
{
    int32_t gibibytes = 0;
    if (known) {
        // Three factors of 1/1024 turn bytes into GiB, and the cast cuts the fraction: 5.9 GiB
        // shows "5G", unknown space "0G".
        double n = static_cast<double>(freeBytes) * 0.0009765625 * 0.0009765625 * 0.0009765625;
        gibibytes = n < static_cast<double>(INT32_MAX) ? static_cast<int32_t>(n) : INT32_MAX;
    }
    return IntToWide(gibibytes) + L"G";
}

std::wstring FormatFreeSpace(const std::wstring& path)
{
    ULARGE_INTEGER available = {}, total = {}, totalFree = {};
    bool known = GetDiskFreeSpaceExW(path.c_str(), &available, &total, &totalFree) != 0;
    return FreeSpaceText(known, available.QuadPart);
}
