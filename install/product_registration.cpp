/*
 * Writes the traces by which a user finds the installed product. RegisterInstalledProduct writes
 * the uninstall entry and then the all-users Start-menu shortcut, and keeps going past a failure,
 * recording each one as a StepFailure. CreateDesktopShortcut adds a link on the current user's
 * desktop. Both shortcuts come from SpecialFolder and SaveShortcut and target Morvane.exe in the
 * product folder.
 */
#include "product_registration.h"

#include "common/file_names.h"
#include "common/kit_settings.h"
#include "common/uninstall_entry.h"
#include "shell_shortcut.h"

#include <windows.h>
#include <shlobj.h>

std::wstring StartMenuShortcutPath()
{
    const std::wstring programs = SpecialFolder(CSIDL_COMMON_PROGRAMS);
    // An empty Programs path stays empty rather than turning into a relative path that starts with
    // a backslash.
    return programs.empty() ? std::wstring() : programs + L"\\Morvane\\Morvane.lnk";
}

std::vector<StepFailure> RegisterInstalledProduct(const std::wstring& productFolder)
{
    std::vector<StepFailure> failures;
    LONG entryError = ERROR_SUCCESS;
    if (!WriteUninstallEntry(DescribeInstalledProduct(productFolder, kKitPublisher), &entryError))
        failures.push_back({L"写入卸载项", FailureReason(static_cast<DWORD>(entryError))});

    const std::wstring shortcut = StartMenuShortcutPath();
    if (shortcut.empty()) {
        failures.push_back({L"创建开始菜单快捷方式", L"系统未提供所有用户的开始菜单程序文件夹"});
        // Without the Programs folder there is no shortcut to try, so only the failures so far go
        // back.
        return failures;
    }
    const std::wstring folder = FolderOf(shortcut);
    CreateDirectoryW(folder.c_str(), nullptr);  // kept when it is there already
    const HRESULT saved = SaveShortcut(shortcut, productFolder + L"\\Morvane.exe", productFolder);
    if (FAILED(saved))
        failures.push_back({L"创建开始菜单快捷方式", FailureReason(static_cast<DWORD>(saved))});
    return failures;
}

std::wstring CreateDesktopShortcut(const std::wstring& productFolder)
{
    const std::wstring desktop = SpecialFolder(CSIDL_DESKTOP);
    if (desktop.empty())
        return std::wstring();
    const std::wstring shortcut = desktop + L"\\Morvane.lnk";
    if (FAILED(SaveShortcut(shortcut, productFolder + L"\\Morvane.exe", productFolder + L"\\")))
        return std::wstring();
    return shortcut;
}
