#include "updater_bench_window.h"

#include "common/program_folder.h"
#include "frame/window_frame.h"

bool ShowUpdaterWindow(CUpdateMain& updater)
{
    if (!LoadSkinWindow(BuildSkinPaths(GetProgramFolder(), "mainSkin", "Update.xml")))
        return false;
    updater.BindWindowMessages();
    updater.InitElements();
    ShowProgramWindow(L"更新程序");
    return true;
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}
