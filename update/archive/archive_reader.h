#pragma once
// The archive reader: walks a ZIP archive (through minizip's unzip reader)
// and writes its entries below a base folder with their folders, attributes
// and times.
#include "archive_entry.h"
#include "archive_result.h"
#include "sha256.h"

#include <cstdint>
#include <memory>

class ArchiveReader;
typedef ArchiveReader* HARCHIVE;  // opaque to the reader's users

// Null when the file cannot be opened or is no readable archive
// (ArcCannotOpen).
HARCHIVE OpenArchive(const wchar_t* path);

// Entries are written below this folder; a "/" is added unless it ends in a
// separator. A folder that does not fit the path buffer is refused.
int32_t SetBaseFolder(HARCHIVE archive, const wchar_t* folder);

// Index -1 gives the number of entries in entry.index.
int32_t GetEntry(HARCHIVE archive, int32_t index, ArchiveEntry& entry);

// The sum of the uncompressed sizes the central directory declares, read
// from the directory alone (no entry data); saturates instead of wrapping.
int32_t GetDeclaredSize(HARCHIVE archive, uint64_t& total);

// What the entry's data must be once written: its uncompressed size and
// CRC-32 as the central directory declares them.
struct EntryCheck {
    uint64_t size;
    uint32_t crc;
};
int32_t GetEntryCheck(HARCHIVE archive, int32_t index, EntryCheck& check);

// Writes the entry with that index to base folder + name. With a digest, a
// file's SHA-256 is computed from the bytes as they are written, on a thread
// of its own: it is in *digest once FinishHashes has returned ArcOk, and
// *digest must stay in place until then (a folder, or a file that failed,
// leaves it as it was).
int32_t ExtractEntry(HARCHIVE archive, int32_t index, const wchar_t* name,
                     Sha256Digest* digest = nullptr);

// Waits for the digests of every extraction so far: ArcOk, or ArcHashFailed
// when the platform failed on any.
int32_t FinishHashes(HARCHIVE archive);

// Closes entry data, minizip's reader and the file; frees the handle.
void CloseArchive(HARCHIVE archive);

// Closes the archive when it goes out of scope.
struct ArchiveCloser {
    void operator()(HARCHIVE archive) const { CloseArchive(archive); }
};
using ScopedArchive = std::unique_ptr<ArchiveReader, ArchiveCloser>;

// Creates the base folder and every level of the relative folder below it.
void EnsureFolder(const wchar_t* base, const wchar_t* folder);
