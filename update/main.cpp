// update.exe: fetches, unpacks and installs a new version of the product.
#include "common/kit_parts.h"
#include "common/window_frame.h"
#include "update_key.h"
#include "update_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    if (!KitPartsPresent(L"更新程序", {{L"mainSkin\\Update.xml", false}}, L"请重新安装 Morvane。"))
        return 0;
    return RunProgram<CUpdateMain>(PinnedUpdateKey());
}
