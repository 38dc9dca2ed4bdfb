#include "product_registration.h"

#include "common/uninstall_entry.h"
#include "shell_shortcut.h"

#include <windows.h>
#include <shlobj.h>

std::wstring StartMenuShortcutPath()
{
    const std::wstring programs = SpecialFolder(CSIDL_COMMON_PROGRAMS);
    return programs.empty() ? std::wstring() : programs + L"\\Morvane\\Morvane.lnk";
}

bool RegisterInstalledProduct(const std::wstring& productFolder)
{
    const bool listed = WriteUninstallEntry(DescribeInstalledProduct(productFolder, KIT_PUBLISHER));
    const std::wstring shortcut = StartMenuShortcutPath();
    if (shortcut.empty())
        return false;
    const std::wstring folder = shortcut.substr(0, shortcut.find_last_of(L'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);  // kept when it is there already
    return SaveShortcut(shortcut, productFolder + L"\\Morvane.exe", productFolder) && listed;
}
