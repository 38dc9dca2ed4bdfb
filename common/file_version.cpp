/*
 * Reads a file's fixed version from its version resource as one 64-bit number, which the text form
 * and the comparison both build on. A failure at any step of reading the resource gives no
 * version.
 */
#include "file_version.h"

#include <windows.h>

#include <cstdio>
#include <vector>

std::optional<uint64_t> FileVersionNumber(const std::wstring& path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<BYTE> data(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) ||
        info == nullptr || length < sizeof *info)
        return std::nullopt;
    return (static_cast<uint64_t>(info->dwFileVersionMS) << 32) | info->dwFileVersionLS;
}

std::wstring FileVersionOf(const std::wstring& path)
{
    const std::optional<uint64_t> version = FileVersionNumber(path);
    if (!version)
        return std::wstring();
    wchar_t text[64] = {};
    // Each part is 16 bits, taken back out with shifts of 48, 32, 16 and 0.
    swprintf(text, 64, L"%u.%u.%u.%u", static_cast<unsigned>(*version >> 48),
             static_cast<unsigned>((*version >> 32) & 0xFFFF),
             static_cast<unsigned>((*version >> 16) & 0xFFFF),
             static_cast<unsigned>(*version & 0xFFFF));
    return text;
}

bool IsOlderVersion(const std::wstring& path, const std::wstring& than)
{
    const std::optional<uint64_t> version = FileVersionNumber(path);
    const std::optional<uint64_t> other = FileVersionNumber(than);
    return version && other && *version < *other;
}
