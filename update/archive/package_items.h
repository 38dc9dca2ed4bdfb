#pragma once
// What a package holds, as its unpacking writes it: the list the replace of
// the product moves aside, adds and checks against.
#include <cstdint>
#include <string>
#include <vector>

// One file or folder of the package, relative to its top ("data\notes.txt",
// backslashes, no trailing separator), with what a file's data must be.
struct PackageItem {
    std::wstring name;
    bool folder;
    uint64_t size;
    uint32_t crc;
};

// "data//sub/" as the program folder names it: "data\sub".
std::wstring PackageItemName(const wchar_t* entryName);

// A name as Windows compares it (without case), for maps and sets of names.
std::wstring PackageNameKey(std::wstring name);

// The package's own manifest, its last entry: never unpacked or copied.
bool IsPackageManifest(const std::wstring& itemName);

// Reads the list from the archive's directory, names after the same safety
// rules as the unpacking, in archive order, without the manifest; a name that comes twice is
// listed once, as the later entry wrote it. Returns the archive reader's
// result code.
int32_t ListPackageItems(const std::wstring& archive, std::vector<PackageItem>& items);
