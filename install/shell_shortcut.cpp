/*
 * Wraps two shell services. SpecialFolder turns a CSIDL into a file-system path by way of an item
 * ID list. SaveShortcut builds a shell link object, sets its target and working folder, and saves
 * it through its IPersistFile, stopping at the first call that fails.
 */
#include "shell_shortcut.h"

#include <shlobj.h>

std::wstring SpecialFolder(int csidl)
{
    PIDLIST_ABSOLUTE rawLocation = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &rawLocation)))
        return std::wstring();
    // The ID list is owned from here, so it is freed on both returns below.
    const CoTaskMemRef<ITEMIDLIST_ABSOLUTE> location(rawLocation);
    wchar_t path[MAX_PATH] = {};
    return SHGetPathFromIDListW(location.get(), path) ? std::wstring(path) : std::wstring();
}

HRESULT SaveShortcut(const std::wstring& linkPath, const std::wstring& target,
                     const std::wstring& workingFolder)
{
    ComApartment com;
    // The apartment must be ready before CoCreateInstance; if it is not, its result is handed back
    // unchanged.
    if (!com.Ready())
        return com.Result();
    IShellLinkW* rawLink = nullptr;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void**>(&rawLink));
    if (FAILED(result))
        return result;
    ComRef<IShellLinkW> link(rawLink);
    IPersistFile* rawFile = nullptr;
    result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&rawFile));
    if (FAILED(result))
        return result;
    ComRef<IPersistFile> file(rawFile);
    result = link->SetPath(target.c_str());
    if (SUCCEEDED(result))
        result = link->SetWorkingDirectory(workingFolder.c_str());
    if (SUCCEEDED(result))
        result = file->Save(linkPath.c_str(), TRUE);
    return result;
}
