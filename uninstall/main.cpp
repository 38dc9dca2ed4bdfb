#include "uninstall_window.h"

#include "common/kit_parts.h"
#include "common/window_frame.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    if (!KitPartsPresent(L"卸载程序", {{L"InstallSkin\\ClickUninstall.xml", false}},
                         L"请重新安装 Morvane 后再卸载。"))
        return 0;
    return RunProgram<CMainDlg>();
}
