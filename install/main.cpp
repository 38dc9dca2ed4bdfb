#include "install_window.h"

#include "common/kit_parts.h"
#include "common/program_folder.h"
#include "frame/window_frame.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // Checked before the running product is stopped: an installer that
    // cannot install has no reason to stop it.
    if (!KitPartsPresent(L"安装程序",
                         {{L"Vemora", true}, {L"Install\\setup.bat", false}, {L"InstallSkin\\ClickInstall.xml", false}},
                         L"请将下载的压缩包全部解压到同一个文件夹，再运行其中的 install.exe。"))
        return 0;
    return RunProgram<CInstall>(GetProgramFolder());
}
