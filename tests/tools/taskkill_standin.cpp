// Stand-in for taskkill.exe in the test prefix's system folder (Wine 8's own
// rejects /t). Records its command line to KIT_SPY_LOG ("taskkill|<line>")
// and stops every process of the image named after /im, with its children
// when /t is given.
#include "command_log.h"
#include "process_list.h"

#include <vector>

int wmain(int argc, wchar_t** argv)
{
    AppendCommandLog(L"KIT_SPY_LOG", std::wstring(L"taskkill|") + GetCommandLineW());
    bool tree = false;
    std::wstring image;
    for (int i = 1; i < argc; ++i) {
        if (lstrcmpiW(argv[i], L"/t") == 0)
            tree = true;
        else if (lstrcmpiW(argv[i], L"/im") == 0 && i + 1 < argc)
            image = argv[++i];
    }
    if (image.empty())
        return 1;
    const std::vector<PROCESSENTRY32W> all = RunningProcesses();
    const std::vector<PROCESSENTRY32W> none;
    int stopped = 0;
    for (const auto& entry : all) {
        if (lstrcmpiW(entry.szExeFile, image.c_str()) == 0 &&
            entry.th32ProcessID != GetCurrentProcessId()) {
            TerminateTree(entry.th32ProcessID, tree ? all : none);
            ++stopped;
        }
    }
    return stopped > 0 ? 0 : 128;
}
