/*
 * Starts Windows commands as hidden processes in new consoles, without waiting for them.
 * StartCommand does the work: it widens the ANSI command line, checks it against the length limit,
 * copies it into a writable buffer and starts it, optionally from the system folder and with one
 * handle inheritable for that start only, then returns the process handle. RunCommand drops that
 * handle at once, and KillProcessByName builds a taskkill line on RunCommand.
 */
#include "command_runner.h"

#include "text_conversion.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

constexpr size_t kCommandBufferUnits = 1024;
constexpr size_t kLongestCommandLine = 32767;  // CreateProcessW's limit, in units

}  // namespace

std::wstring SystemToolPath(const wchar_t* toolFileName)
{
    wchar_t folder[MAX_PATH] = {};
    UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    // Empty when the folder cannot be read or does not fit in MAX_PATH, since GetSystemDirectoryW
    // then returns 0 or the size it would need.
    if (n == 0 || n >= MAX_PATH)
        return std::wstring();
    return std::wstring(folder) + L"\\" + toolFileName;
}

ScopedHandle StartCommand(const std::string& commandLine, const wchar_t* systemTool,
                          HANDLE inherited)
{
    std::wstring wide;
    AnsiToWide(commandLine, wide);
    if (wide.size() >= kLongestCommandLine) {
        std::printf("error code:%d/n", static_cast<int>(ERROR_FILENAME_EXCED_RANGE));
        std::fflush(stdout);
        return ScopedHandle();
    }

    // A longer command gets a buffer of its own size rather than being cut.
    std::vector<wchar_t> buffer(wide.size() < kCommandBufferUnits ? kCommandBufferUnits
                                                                  : wide.size() + 1,
                                L'\0');
    // CreateProcessW may write into its command line, so it gets this writable copy; the zero fill
    // ends the string.
    std::copy(wide.begin(), wide.end(), buffer.begin());

    std::wstring application;
    if (systemTool != nullptr)
        application = SystemToolPath(systemTool);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process = {};

    // Inheritable only for this one start: nothing else the program starts
    // may hold it.
    const bool inherit = inherited != nullptr &&
                         SetHandleInformation(inherited, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    BOOL started = CreateProcessW(application.empty() ? nullptr : application.c_str(),
                                  buffer.data(), nullptr, nullptr, inherit, CREATE_NEW_CONSOLE,
                                  nullptr, nullptr, &startup, &process);
    // Read before SetHandleInformation, which could overwrite the last error.
    DWORD error = GetLastError();
    if (inherit)
        SetHandleInformation(inherited, HANDLE_FLAG_INHERIT, 0);
    if (!started) {
        std::printf("error code:%d/n", static_cast<int>(error));
        std::fflush(stdout);
        return ScopedHandle();
    }
    // Wrapped only so the thread handle is closed on return.
    ScopedHandle thread(process.hThread);
    return ScopedHandle(process.hProcess);
}

int RunCommand(const std::string& commandLine, const wchar_t* systemTool)
{
    return StartCommand(commandLine, systemTool) ? 0 : -1;
}

int KillProcessByName(const std::string& imageName)
{
    if (!imageName.empty())
        RunCommand("taskkill /f /t /im " + imageName, L"taskkill.exe");
    return 0;
}
