// update.exe as the end-to-end tests end it half-way through a replace:
// with KIT_STOP_AT=<step>:<n> it writes the file KIT_STOP_MARK names when it
// reaches that step boundary for the n-th time, and waits there (at most
// two minutes) for the test to end it, as if it had been killed right then.
// Without KIT_STOP_AT it is the kit's update.exe.
#include "update/update_key.h"
#include "update/updater_entry.h"

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr DWORD kLongestStopMs = 120000;

std::wstring Environment(const wchar_t* name)
{
    wchar_t value[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(value, n) : std::wstring();
}

bool StepNamed(const std::wstring& name, ReplaceStep& step)
{
    const struct {
        const wchar_t* name;
        ReplaceStep step;
    } steps[] = {{L"JournalWritten", ReplaceStep::JournalWritten},
                 {L"UpdaterCopied", ReplaceStep::UpdaterCopied},
                 {L"UpdaterReplaced", ReplaceStep::UpdaterReplaced},
                 {L"FileMovedAside", ReplaceStep::FileMovedAside},
                 {L"CopyVerified", ReplaceStep::CopyVerified},
                 {L"BackupRemoved", ReplaceStep::BackupRemoved},
                 {L"StagingRemoved", ReplaceStep::StagingRemoved}};
    for (const auto& known : steps) {
        if (name == known.name) {
            step = known.step;
            return true;
        }
    }
    return false;
}

ReplaceSeam StopSeamFromEnvironment()
{
    const std::wstring stopAt = Environment(L"KIT_STOP_AT");
    const std::wstring mark = Environment(L"KIT_STOP_MARK");
    const size_t colon = stopAt.find(L':');
    ReplaceStep step;
    if (colon == std::wstring::npos || mark.empty() || !StepNamed(stopAt.substr(0, colon), step))
        return {};
    const int occurrence = _wtoi(stopAt.c_str() + colon + 1);
    auto reached = std::make_shared<int>(0);
    return [=](ReplaceStep now) {
        if (now != step || ++*reached != occurrence)
            return true;
        HANDLE file = CreateFileW(mark.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        Sleep(kLongestStopMs);
        return false;
    };
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return RunUpdater(PinnedUpdateKey(), kShippedDownloadLimits, StopSeamFromEnvironment());
}
