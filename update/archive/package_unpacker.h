#pragma once
// Unpacking the downloaded package into the staging folder.
#include "archive_reader.h"

#include <cstdint>
#include <string>

class CPackageUnpacker {
public:
    // True when every entry was extracted below the folder; what was written
    // before a failure stays.
    bool UnzipPackage(const std::wstring& folder, const std::wstring& archive);
    static bool FolderExists(const std::wstring& path);
    static bool CreateFolderTree(const std::wstring& path);

    int32_t m_nArchiveResult = ArcOk;  // last result of the archive reader

private:
    HARCHIVE m_hArchive = nullptr;     // archive being unpacked
    ArchiveEntry m_archiveEntry = {};  // entry being extracted
};
