/*
 * Writes and reads the product's uninstall entry below HKLM in the 32-bit view. The create, set
 * and refresh calls go through the replaceable registry table; InstalledRelease and
 * RecordInstalledRelease call the platform functions directly. A whole write tries every value and
 * reports the first failure, while a refresh rewrites only the version and the size.
 * DescribeInstalledProduct gathers the version, folder size, date and release for the whole write.
 */
#include "uninstall_entry.h"

#include "file_version.h"
#include "kit_settings.h"
#include "product_files.h"
#include "registry_calls.h"
#include "scoped_handle.h"

#include <windows.h>

#include <cstdio>
#include <vector>

const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvane";

namespace {

// The kit's programs are 32-bit: their entry lives in that view on every
// Windows, also when a 64-bit build of them writes it.
constexpr REGSAM kView = KEY_WOW64_32KEY;
const wchar_t kReleaseValue[] = L"Release";

std::wstring Today()
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    wchar_t text[16] = {};
    // Year, month and day, zero-padded into eight digits; 16 characters leave room for the
    // terminator.
    swprintf(text, 16, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

LONG SetText(HKEY key, const wchar_t* name, const std::wstring& value)
{
    // The byte count includes the terminating null: "abc" takes (3 + 1) * 2 = 8 bytes.
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return Registry().Current().RegSetValueExW(key, name, 0, REG_SZ,
                                               reinterpret_cast<const BYTE*>(value.c_str()), bytes);
}

LONG SetNumber(HKEY key, const wchar_t* name, DWORD value)
{
    return Registry().Current().RegSetValueExW(key, name, 0, REG_DWORD,
                                               reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Keeps the first failure of a series of writes, each of which is tried.
class FirstError {
public:
    void Note(LONG result)
    {
        // Only the first non-success result is kept; later failures are ignored.
        if (m_error == ERROR_SUCCESS)
            m_error = result;
    }
    bool Succeeded(LONG* error) const
    {
        // ERROR_SUCCESS is written out too, so the caller's variable is always set.
        if (error != nullptr)
            *error = m_error;
        return m_error == ERROR_SUCCESS;
    }

private:
    LONG m_error = ERROR_SUCCESS;
};

}  // namespace

uint32_t FolderSizeKb(const std::wstring& folder)
{
    std::vector<ProductFile> files;
    ListProductFiles(folder, files);  // an unreadable folder counts nothing
    // Sizes round up to whole KB: 1 byte gives 1, 1024 gives 1, 1025 gives 2, and an empty or
    // unreadable folder gives 0; anything past 32 bits is clamped to 0xFFFFFFFF.
    const uint64_t kb = (TotalSize(files) + 1023) / 1024;
    return kb > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(kb);
}

UninstallEntry DescribeInstalledProduct(const std::wstring& productFolder,
                                        const std::wstring& publisher)
{
    // The version is read from Morvane.exe in the folder; the size and the date are taken now.
    return UninstallEntry{FileVersionOf(productFolder + L"\\Morvane.exe"), publisher, productFolder,
                          FolderSizeKb(productFolder), Today(), kKitRelease};
}

bool WriteUninstallEntry(const UninstallEntry& entry, LONG* firstError)
{
    FirstError result;
    HKEY created = nullptr;
    // An existing key is opened instead of created, and its values are overwritten.
    result.Note(Registry().Current().RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr,
                                                     REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | kView,
                                                     nullptr, &created, nullptr));
    // Without the key no value is tried; firstError then holds the create failure.
    if (!result.Succeeded(firstError))
        return false;
    ScopedRegistryKey key(created);
    const std::wstring& folder = entry.installLocation;
    result.Note(SetText(key.Get(), L"DisplayName", L"Morvane"));
    result.Note(SetText(key.Get(), L"DisplayVersion", entry.displayVersion));
    result.Note(SetText(key.Get(), L"Publisher", entry.publisher));
    result.Note(SetText(key.Get(), L"DisplayIcon", folder + L"\\Morvane.exe,0"));
    result.Note(SetText(key.Get(), L"InstallLocation", folder));
    // Quoted: the folder may hold blanks.
    result.Note(SetText(key.Get(), L"UninstallString", L"\"" + folder + L"\\uninstall.exe\""));
    result.Note(SetNumber(key.Get(), L"EstimatedSize", entry.estimatedSizeKb));
    result.Note(SetText(key.Get(), L"InstallDate", entry.installDate));
    // NoModify and NoRepair tell Windows' list to offer the entry only for removal.
    result.Note(SetNumber(key.Get(), L"NoModify", 1));
    result.Note(SetNumber(key.Get(), L"NoRepair", 1));
    result.Note(SetNumber(key.Get(), kReleaseValue, entry.release));
    return result.Succeeded(firstError);
}

bool RefreshUninstallEntry(const std::wstring& productFolder)
{
    HKEY opened = nullptr;
    // Opening rather than creating: without an entry nothing is written and the refresh gives
    // false.
    if (Registry().Current().RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_SET_VALUE | kView, &opened) !=
        ERROR_SUCCESS)
        return false;
    ScopedRegistryKey key(opened);
    FirstError result;
    result.Note(SetText(key.Get(), L"DisplayVersion", FileVersionOf(productFolder + L"\\Morvane.exe")));
    result.Note(SetNumber(key.Get(), L"EstimatedSize", FolderSizeKb(productFolder)));
    // Both values are tried even when the first write fails.
    return result.Succeeded(nullptr);
}

uint32_t InstalledRelease()
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_QUERY_VALUE | kView, &opened) !=
        ERROR_SUCCESS)
        return 0;
    ScopedRegistryKey key(opened);
    DWORD release = 0, bytes = sizeof release, type = 0;
    // Only a REG_DWORD of exactly four bytes counts; any other value reads as 0, the same as no
    // entry.
    if (RegQueryValueExW(key.Get(), kReleaseValue, nullptr, &type, reinterpret_cast<BYTE*>(&release),
                         &bytes) != ERROR_SUCCESS ||
        type != REG_DWORD || bytes != sizeof release)
        return 0;
    return release;
}

bool RecordInstalledRelease(uint32_t release)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_SET_VALUE | kView, &opened) !=
        ERROR_SUCCESS)
        return false;
    ScopedRegistryKey key(opened);
    // Only the Release value is touched; the entry must already exist.
    return SetNumber(key.Get(), kReleaseValue, release) == ERROR_SUCCESS;
}
