#include "installer_run.h"

#include "common/scoped_handle.h"

#include <vector>

InstallerRun RunInstallerAndWait(const std::wstring& folder)
{
    const std::wstring program = folder + L"\\install.exe";
    // The program's own quoted path as its command line, so nothing is
    // looked up by a name cut at a blank.
    std::wstring quoted = L"\"" + program + L"\"";
    std::vector<wchar_t> commandLine(quoted.begin(), quoted.end());
    commandLine.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &created))
        return {false, 0, GetLastError()};
    ScopedHandle process(created.hProcess);
    ScopedHandle thread(created.hThread);
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.Get(), &exitCode);
    return {true, exitCode, 0};
}
