/*
 * Puts a Morvane shortcut on the desktop, pointing to Vemora\Morvane.exe below the route and
 * working in Vemora. Gives the shortcut's path, or an empty one when the desktop folder is unknown
 * or saving fails.
 */
#include "install_window.h"
#include "shell_shortcut.h"

#include <shlobj.h>

std::wstring CInstall::CreateDesktopShortcut()
{
    const std::wstring desktop = SpecialFolder(CSIDL_DESKTOP);
    if (desktop.empty())
        return std::wstring();
    const std::wstring folder = m_strRoute + L"\\" + L"Vemora" + L"\\";
    const std::wstring shortcut = desktop + L"\\" + L"Morvane" + L".lnk";
    if (FAILED(SaveShortcut(shortcut, folder + L"Morvane" + L".exe", folder)))
        return std::wstring();
    return shortcut;
}
