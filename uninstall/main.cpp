#include "uninstall_window.h"

#include "common/file_names.h"
#include "common/kit_parts.h"
#include "common/program_folder.h"
#include "frame/window_frame.h"
#include "update/updater_start.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // A product an update left half-done is made whole before it is removed.
    const std::wstring self = GetProgramPathW();
    RecoverProductFolder(FolderOf(self), self);
    if (!KitPartsPresent(L"卸载程序", {{L"InstallSkin\\ClickUninstall.xml", false}},
                         L"请重新安装 Morvane 后再卸载。"))
        return 0;
    return RunProgram<CMainDlg>(GetProgramFolder());
}
