#pragma once
// The product's entry in Windows' list of installed programs (Settings, Apps;
// Programs and Features): the key Morvane under
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall, always in the
// 32-bit programs' view of the registry (WOW6432Node on 64-bit Windows),
// where the kit's 32-bit programs write it.
#include <windows.h>

#include <cstdint>
#include <string>

extern const wchar_t kUninstallKey[];  // below HKEY_LOCAL_MACHINE

struct UninstallEntry {
    std::wstring displayVersion;   // the product's file version, "2.0.0.0"
    std::wstring publisher;
    std::wstring installLocation;  // the product folder
    uint32_t estimatedSizeKb;      // the product folder's files
    std::wstring installDate;      // "yyyymmdd", local time
    // The release number of what is installed (the kit's, KIT_RELEASE, then
    // each signed update's): updates with a lower one are refused. Kept
    // here because only administrators write below HKLM.
    uint32_t release;
};

// What the entry says of the product installed in that folder today.
UninstallEntry DescribeInstalledProduct(const std::wstring& productFolder,
                                        const std::wstring& publisher);

// Writes the whole entry, replacing an earlier one. False when the key or a
// value cannot be written (no administrator rights, say); firstError then
// receives the first failure's Windows error.
bool WriteUninstallEntry(const UninstallEntry& entry, LONG* firstError = nullptr);

// After an update: the version and the size again, where an entry exists;
// true when there was one and both were written.
bool RefreshUninstallEntry(const std::wstring& productFolder);

// The release number the entry records; 0 when there is none.
uint32_t InstalledRelease();
// After a signed update: its release number, where an entry exists.
bool RecordInstalledRelease(uint32_t release);

// Every file below the folder, in KB rounded up, as the list shows it.
uint32_t FolderSizeKb(const std::wstring& folder);
