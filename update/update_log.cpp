/*
 * Appends one timestamped line per call to update.log in the given folder and keeps the file near
 * 64 KiB. Each call opens or creates the file, writes at its end, then trims; a failing step
 * silently drops the line or the trim.
 */
#include "update_log.h"

#include "common/scoped_handle.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

// Trim acts only above this size and then keeps the last 48 KiB, cut back to a line start, so a
// log of 66,000 bytes keeps its text from byte 16,848 on.
constexpr DWORD kLargestLog = 64 * 1024;
constexpr DWORD kKeptAfterTrim = 48 * 1024;

std::string Now()
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    char text[32] = {};
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth,
                  now.wDay, now.wHour, now.wMinute, now.wSecond);
    return text;
}

// The log's last lines, from a line start, once it has grown too large.
void Trim(HANDLE log)
{
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(log, &size) || size.QuadPart <= kLargestLog)
        return;
    std::vector<char> tail(kKeptAfterTrim);
    LARGE_INTEGER at = {};
    at.QuadPart = size.QuadPart - kKeptAfterTrim;
    DWORD got = 0;
    if (!SetFilePointerEx(log, at, nullptr, FILE_BEGIN) ||
        !ReadFile(log, tail.data(), kKeptAfterTrim, &got, nullptr) || got != kKeptAfterTrim)
        return;
    size_t start = 0;
    // Leaves start just past the tail's first line break; with none, start reaches the end,
    // nothing is written, and SetEndOfFile empties the log.
    while (start < tail.size() && tail[start++] != '\n') {
    }
    LARGE_INTEGER begin = {};
    DWORD written = 0;
    if (SetFilePointerEx(log, begin, nullptr, FILE_BEGIN) &&
        WriteFile(log, tail.data() + start, static_cast<DWORD>(tail.size() - start), &written, nullptr))
        SetEndOfFile(log);
}

}  // namespace

void AppendUpdateLog(const std::wstring& folder, const std::string& step,
                     const std::string& outcome, const std::string& reason)
{
    std::string line = Now() + " " + step + " " + outcome;
    if (!reason.empty())
        line += ": " + reason;
    line += "\r\n";
    // Trim needs read access, and OPEN_ALWAYS creates the log on first use.
    ScopedHandle log(CreateFileW((folder + L"\\update.log").c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
    if (!log)
        return;  // the log must never stop an update
    LARGE_INTEGER end = {};
    DWORD written = 0;
    if (SetFilePointerEx(log.Get(), end, nullptr, FILE_END))
        WriteFile(log.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    Trim(log.Get());
}
