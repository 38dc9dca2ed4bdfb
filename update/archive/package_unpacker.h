#pragma once
// Unpacking the downloaded package into the staging folder.
#include "archive_reader.h"

#include <cstdint>
#include <string>
#include <vector>

// A file the unpacking wrote: its name below the folder ("data\notes.txt")
// and the SHA-256 of the bytes written.
struct UnpackedFile {
    std::wstring name;
    Sha256Digest digest;
};

class CPackageUnpacker {
public:
    // True when every entry but the package's manifest was extracted below
    // the folder; what was written before a failure stays. With hashFiles,
    // each file's SHA-256 is computed as it is written, for Written().
    bool UnzipPackage(const std::wstring& folder, const std::wstring& archive,
                      bool hashFiles = false);
    // The files the last UnzipPackage that hashed wrote, in order: a name
    // written twice is there twice, the later one on disk.
    const std::vector<UnpackedFile>& Written() const { return m_written; }
    static bool FolderExists(const std::wstring& path);
    static bool CreateFolderTree(const std::wstring& path);

    int32_t m_nArchiveResult = ArcOk;  // last result of the archive reader

private:
    HARCHIVE m_hArchive = nullptr;     // archive being unpacked
    ArchiveEntry m_archiveEntry = {};  // entry being extracted
    std::vector<UnpackedFile> m_written;
};
