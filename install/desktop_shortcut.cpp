#include "install_window.h"
#include "shell_shortcut.h"

#include <shlobj.h>

std::wstring CInstall::CreateDesktopShortcut()
{
    ComApartment com;
    if (!com.Ready())
        return std::wstring();

    ComRef<IShellLinkW> link = CreateShellLink();
    if (!link)
        return std::wstring();

    std::wstring folder = m_strRoute + L"\\" + L"Vemora" + L"\\";
    link->SetPath((folder + L"Morvane" + L".exe").c_str());

    IPersistFile* rawFile = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&rawFile))))
        return std::wstring();
    ComRef<IPersistFile> file(rawFile);

    std::wstring desktop = SpecialFolder(CSIDL_DESKTOP);
    if (desktop.empty())
        return std::wstring();
    std::wstring shortcut = desktop + L"\\" + L"Morvane" + L".lnk";

    link->SetWorkingDirectory(folder.c_str());
    file->Save(shortcut.c_str(), TRUE);
    return shortcut;
}
