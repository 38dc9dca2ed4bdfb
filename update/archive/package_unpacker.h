#pragma once
// Unpacking the downloaded package into the staging folder, and the list of
// what it holds, which the replace of the product checks against.
#include "archive_reader.h"

#include <cstdint>
#include <string>
#include <vector>

// One file or folder of the package, relative to its top ("data\notes.txt",
// backslashes, no trailing separator).
struct PackageItem {
    std::wstring name;
    bool folder;
    uint64_t size;
    uint32_t crc;
};

class CPackageUnpacker {
public:
    // True when every entry was extracted below the folder; what was written
    // before a failure stays.
    bool UnzipPackage(const std::wstring& folder, const std::wstring& archive);
    static bool FolderExists(const std::wstring& path);
    static bool CreateFolderTree(const std::wstring& path);

    // What the last successful unpacking wrote, in archive order; a name that
    // comes twice is listed once, as the later entry left it.
    const std::vector<PackageItem>& Package() const { return m_package; }

    int32_t m_nArchiveResult = ArcOk;  // last result of the archive reader

private:
    int32_t RecordItem(int32_t index);

    HARCHIVE m_hArchive = nullptr;     // archive being unpacked
    ArchiveEntry m_archiveEntry = {};  // entry being extracted
    std::vector<PackageItem> m_package;
};
