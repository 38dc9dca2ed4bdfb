/*
 * Builds the skin's wide paths from ANSI folder names, loads the skin into the one global window,
 * and routes system timer ticks to that window as a message. LoadSkinWindow has to succeed first,
 * since every later call works on g_hWindow.
 */
#include "window_frame.h"

#include "common/text_conversion.h"

HWINDOW g_hWindow = nullptr;

SkinPaths BuildSkinPaths(const std::string& programFolder, const std::string& skinFolderName,
                         const std::string& layoutFileName)
{
    std::string skinFolder = programFolder + "//" + skinFolderName;
    SkinPaths paths;
    // A failed conversion leaves that path empty, since AnsiToWide leaves its output untouched.
    AnsiToWide(skinFolder, paths.skinFolder);
    AnsiToWide(skinFolder + "\\" + "resource.xml", paths.resourceFile);
    AnsiToWide(skinFolder + "\\" + layoutFileName, paths.layoutFile);
    return paths;
}

bool LoadSkinWindow(const SkinPaths& paths)
{
    // The resource load's result is not checked; only the layout decides success.
    XC_LoadResource(paths.resourceFile.c_str(), paths.skinFolder.c_str());
    g_hWindow = XC_LoadLayout(paths.layoutFile.c_str(), nullptr);
    return g_hWindow != nullptr;
}

HELE FindElement(const wchar_t* idName)
{
    return XC_GetObjectByID(g_hWindow, XC_GetResIDValue(idName));
}

void ShowProgramWindow(const wchar_t* title)
{
    XWnd_AdjustLayout(g_hWindow);
    XWnd_AdjustLayoutObject(g_hWindow);
    SetWindowTextW(XWnd_GetHWND(g_hWindow), title);
    XWnd_ShowWindow(g_hWindow, SW_SHOW);
}

void CALLBACK ForwardTimerTick(HWND, UINT, UINT_PTR, DWORD)
{
    SendMessageW(XWnd_GetHWND(g_hWindow), kTimerTickMessage, 0, 0);
}

void StartTimerTicks(UINT_PTR timerId, UINT periodMs)
{
    // Starting a timer again with the same id on this window replaces the earlier one and its
    // period.
    SetTimer(XWnd_GetHWND(g_hWindow), timerId, periodMs, ForwardTimerTick);
}

void StopTimerTicks(UINT_PTR timerId)
{
    KillTimer(XWnd_GetHWND(g_hWindow), timerId);
}
