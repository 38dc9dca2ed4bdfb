#include "setup_folder.h"

#include "product_folder.h"
#include "update/folder_tree.h"

#include <windows.h>
#include <wincrypt.h>

namespace {

constexpr int kRandomBytes = 16;

struct CryptProviderTraits {
    using Handle = HCRYPTPROV;
    static Handle Invalid() { return 0; }
    static bool IsValid(Handle h) { return h != 0; }
    static void Close(Handle h) { CryptReleaseContext(h, 0); }
};

// The folder's name is not to be guessed: a user who could guess it could
// make it first, with a descriptor of the user's own. (CryptoAPI lives in
// advapi32, which Windows always loads from System32.)
std::wstring RandomName()
{
    HCRYPTPROV raw = 0;
    if (!CryptAcquireContextW(&raw, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
        return L"";
    UniqueHandle<CryptProviderTraits> provider(raw);
    BYTE bytes[kRandomBytes] = {};
    if (!CryptGenRandom(provider.Get(), sizeof bytes, bytes))
        return L"";
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring name = kSetupFolderPrefix;
    for (BYTE byte : bytes) {
        name += digits[byte >> 4];
        name += digits[byte & 0xF];
    }
    return name;
}

// Held open without sharing deletion while the setup runs: a later setup
// that cannot delete it leaves the folder alone.
HANDLE OpenLock(const std::wstring& folder)
{
    return CreateFileW((folder + L"\\" + kSetupLockName).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::wstring SystemTempFolder()
{
    wchar_t windows[MAX_PATH] = {};
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return L"";
    return std::wstring(windows, length) + L"\\Temp";
}

SetupFolder::SetupFolder(const std::wstring& parent)
{
    const std::wstring name = RandomName();
    ProductFolderDescriptor descriptor;
    if (parent.empty() || name.empty() || !descriptor.Valid())
        return;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.Descriptor(), FALSE};
    // A folder of that name already there is refused, never taken over.
    if (!CreateDirectoryW((parent + L"\\" + name).c_str(), &attributes))
        return;
    m_path = parent + L"\\" + name;
    m_lock.Reset(OpenLock(m_path));
    if (!m_lock)
        RemoveFolderTree(m_path);
}

SetupFolder::~SetupFolder()
{
    if (m_path.empty())
        return;
    m_lock.Reset();
    RemoveFolderTree(m_path);
}

void RemoveEndedSetupFolders(const std::wstring& parent)
{
    WIN32_FIND_DATAW found = {};
    ScopedFindHandle search(FindFirstFileW((parent + L"\\" + kSetupFolderPrefix + L"*").c_str(), &found));
    if (!search)
        return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            continue;
        const std::wstring folder = parent + L"\\" + found.cFileName;
        // A link of that name (any user may make one in the temporary
        // folder) goes as a link: nothing is looked up through it.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            RemoveFolderTree(folder);
            continue;
        }
        const std::wstring lock = folder + L"\\" + kSetupLockName;
        // A lock that is there and cannot be deleted belongs to a running setup.
        if (!DeleteFileW(lock.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            continue;
        RemoveFolderTree(folder);
    } while (FindNextFileW(search.Get(), &found));
}
