#include "shell_shortcut.h"

#include <shlobj.h>

std::wstring SpecialFolder(int csidl)
{
    PIDLIST_ABSOLUTE location = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &location)))
        return std::wstring();
    wchar_t path[MAX_PATH] = {};
    BOOL found = SHGetPathFromIDListW(location, path);
    CoTaskMemFree(location);
    return found ? std::wstring(path) : std::wstring();
}

ComRef<IShellLinkW> CreateShellLink()
{
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return nullptr;
    return ComRef<IShellLinkW>(link);
}

bool SaveShortcut(const std::wstring& linkPath, const std::wstring& target,
                  const std::wstring& workingFolder)
{
    ComApartment com;
    if (!com.Ready())
        return false;
    ComRef<IShellLinkW> link = CreateShellLink();
    if (!link)
        return false;
    IPersistFile* rawFile = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&rawFile))))
        return false;
    ComRef<IPersistFile> file(rawFile);
    return SUCCEEDED(link->SetPath(target.c_str())) &&
           SUCCEEDED(link->SetWorkingDirectory(workingFolder.c_str())) &&
           SUCCEEDED(file->Save(linkPath.c_str(), TRUE));
}
