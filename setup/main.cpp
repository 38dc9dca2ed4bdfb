// Morvane-Setup.exe: this program with the kit appended, the one file a
// user downloads.
#include "progress_window.h"
#include "setup_flow.h"
#include "setup_folder.h"

#include "common/program_folder.h"

#include <windows.h>

namespace {

// Started from a Downloads folder, where anyone's planted DLL may lie: every
// library the setup loads after this comes from System32 only. Windows 7
// without its 2011 loader update lacks the call; there the current folder
// at least leaves the search.
void LoadLibrariesFromSystem32Only()
{
    using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
    auto call = reinterpret_cast<SetDefaultDllDirectoriesCall>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (call == nullptr || !call(LOAD_LIBRARY_SEARCH_SYSTEM32))
        SetDllDirectoryW(L"");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    LoadLibrariesFromSystem32Only();
    ProgressWindow window;
    return RunSetup(GetProgramPathW(), SystemTempFolder(), window);
}
