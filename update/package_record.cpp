/*
 * Reads the signature record kept as the comment of a package's zip end record. ReadPackageRecord
 * takes a fixed-size tail and copies out the record's fields. PackageTailIsUnambiguous scans the
 * last 66,560 bytes for any other end record or zip64 marker, and then checks the end record's own
 * fields.
 */
#include "package_record.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned char kMagic[] = {'M', 'O', 'R', 'V', 'S', 'I', 'G', 2};
constexpr size_t kEndRecordBytes = 22;  // without its comment
constexpr size_t kCommentLengthAt = 20;
constexpr size_t kCommentBytes = kRecordHeaderBytes + 64;
constexpr size_t kTailBytes = kEndRecordBytes + kCommentBytes;
// Farther back than any zip reader searches from the end (64 KiB).
constexpr uint64_t kScannedBytes = 0x10000 + 1024;
constexpr uint32_t kLargestManifest = 64u << 20;
const char* const kMarkers[] = {"PK\x05\x06", "PK\x06\x06", "PK\x06\x07"};
const char* const kMarkerNames[] = {"an end record", "a zip64 end record", "a zip64 locator"};

uint16_t Le16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Le32(const unsigned char* p)
{
    return static_cast<uint32_t>(Le16(p)) | static_cast<uint32_t>(Le16(p + 2)) << 16;
}

uint64_t Le64(const unsigned char* p)
{
    return static_cast<uint64_t>(Le32(p)) | static_cast<uint64_t>(Le32(p + 4)) << 32;
}

bool SizeOf(HANDLE file, uint64_t& size)
{
    LARGE_INTEGER length = {};
    if (!GetFileSizeEx(file, &length))
        return false;
    size = static_cast<uint64_t>(length.QuadPart);
    return true;
}

}  // namespace

bool ReadPackageBytes(HANDLE file, uint64_t offset, unsigned char* buffer, DWORD size)
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    // This is a positioned read: the OVERLAPPED offset sets where it starts, and a short read
    // counts as a failure.
    return ReadFile(file, buffer, size, &read, &at) && read == size;
}

RecordRead ReadPackageRecord(HANDLE package, PackageRecord& record, std::string& reason)
{
    uint64_t size = 0;
    unsigned char tail[kTailBytes] = {};
    if (!SizeOf(package, size) || (size >= kTailBytes &&
                                   !ReadPackageBytes(package, size - kTailBytes, tail, kTailBytes))) {
        reason = "the package cannot be read";
        return RecordRead::Unreadable;
    }
    const unsigned char* comment = tail + kEndRecordBytes;
    // The comment length must equal the record's size exactly, which pins the end record at size
    // minus kTailBytes; a file shorter than the tail is reported missing, not unreadable.
    if (size < kTailBytes || std::memcmp(tail, "PK\x05\x06", 4) != 0 ||
        Le16(tail + kCommentLengthAt) != kCommentBytes ||
        std::memcmp(comment, kMagic, sizeof kMagic) != 0) {
        reason = "signature missing";
        return RecordRead::Missing;
    }
    // Layout from the comment's start: release at 8, manifest offset at 12 (8 bytes), its length
    // at 20, its digest from 24; the 64 bytes after the header are the signature.
    record.release = Le32(comment + 8);
    record.manifestAt = Le64(comment + 12);
    record.manifestLength = Le32(comment + 20);
    std::memcpy(record.manifestDigest.data(), comment + 24, record.manifestDigest.size());
    std::memcpy(record.header.data(), comment, kRecordHeaderBytes);
    std::memcpy(record.signature.data(), comment + kRecordHeaderBytes, record.signature.size());
    // Counts the file from its start up to, but not including, the end record's comment-length
    // field: the end record's offset plus 20.
    record.archiveBytes = size - kTailBytes + kCommentLengthAt;
    // Where the manifest lies is signed; reading it there is its check.
    if (record.release == 0 || record.manifestLength == 0 || record.manifestLength > kLargestManifest) {
        reason = "signature record: impossible release number or manifest length";
        return RecordRead::Malformed;
    }
    return RecordRead::Found;
}

bool PackageTailIsUnambiguous(HANDLE package, std::string& reason)
{
    uint64_t size = 0;
    if (!SizeOf(package, size) || size < kTailBytes) {
        reason = "package tail: no end record";
        return false;
    }
    const uint64_t start = size - std::min(size, kScannedBytes);
    std::vector<unsigned char> window(static_cast<size_t>(size - start));
    if (!ReadPackageBytes(package, start, window.data(), static_cast<DWORD>(window.size()))) {
        reason = "the package cannot be read";
        return false;
    }
    const uint64_t endRecordAt = size - kTailBytes;
    for (size_t kind = 0; kind < 3; ++kind) {
        const char* marker = kMarkers[kind];
        // std::search finds the next occurrence and the loop steps one byte past it, so only the
        // package's own end record is skipped; any other occurrence of any marker fails.
        for (auto at = window.begin();
             (at = std::search(at, window.end(), marker, marker + 4)) != window.end(); ++at) {
            const uint64_t offset = start + static_cast<uint64_t>(at - window.begin());
            if (kind == 0 && offset == endRecordAt)
                continue;
            reason = std::string("package tail: ") + kMarkerNames[kind] + " at offset " +
                     std::to_string(offset) + ", where only the package's own end record may be";
            return false;
        }
    }
    const unsigned char* end = window.data() + (endRecordAt - start);
    const uint16_t entries = Le16(end + 10);
    const uint32_t directorySize = Le32(end + 12), directoryAt = Le32(end + 16);
    // Disk numbers at 4 and 6 must be 0, and the entries on this disk, at 8, must equal the total
    // at 10.
    if (Le16(end + 4) != 0 || Le16(end + 6) != 0 || Le16(end + 8) != entries) {
        reason = "package tail: the end record names another disk";
        return false;
    }
    if (entries == 0xFFFF || directoryAt == 0xFFFFFFFFu || directorySize == 0xFFFFFFFFu) {
        reason = "package tail: the end record defers to zip64";
        return false;
    }
    // With the directory at 1000 and 200 bytes long, the end record must start at 1200: nothing
    // may lie between them.
    if (static_cast<uint64_t>(directoryAt) + directorySize != endRecordAt) {
        reason = "package tail: the central directory does not end where the end record begins";
        return false;
    }
    return true;
}
