/*
 * Helpers the benches share: a config file that points the window's first download at an address,
 * a message pump that runs until a condition holds or a deadline passes, and counter readings
 * turned into seconds.
 */
#include "updater_bench_window.h"

#include "common/program_folder.h"
#include "common/text_conversion.h"

#include <cstdio>

bool SetFirstDownload(const std::wstring& address)
{
    std::string ansi;
    if (!WideToAnsi(address, ansi))
        return false;
    const std::string config = GetProgramFolder() + "\\tallmere.cnf";
    FILE* file = std::fopen(config.c_str(), "wb");
    if (file == nullptr)
        return false;
    // Opened "wb", so the CR LF goes out as written and any earlier file is replaced; the file is
    // closed even after a failed print.
    const bool written = std::fprintf(file, "download_path %s\r\n", ansi.c_str()) > 0;
    return std::fclose(file) == 0 && written;
}

bool RunMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() >= deadline)
            return false;
        // Waits at most 100 ms, so done() and the deadline are checked again even when no message
        // arrives.
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0)
            continue;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}
