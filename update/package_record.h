#pragma once
// The signature record at the end of a signed update package, and the check
// that the package's end reads one way only.
//
// The record is the zip's archive comment, so a signed package stays an
// ordinary zip: "MORVSIG", format byte 2, the release number (32 bits),
// where the manifest's bytes lie (offset, 64 bits; length, 32 bits), the
// manifest's SHA-256, then the ECDSA P-256 signature (r then s, 32 bytes
// each, big-endian); numbers little-endian. The end record with the record
// as its comment must end the file.
#include "archive/sha256.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

constexpr size_t kRecordHeaderBytes = 56;  // the record before its signature

struct PackageRecord {
    uint32_t release = 0;
    uint64_t manifestAt = 0;
    uint32_t manifestLength = 0;
    Sha256Digest manifestDigest = {};
    std::array<unsigned char, 64> signature = {};
    // The signature covers the file's first archiveBytes bytes (up to the
    // comment-length field), then header.
    uint64_t archiveBytes = 0;
    std::array<unsigned char, kRecordHeaderBytes> header = {};
};

enum class RecordRead {
    Found,
    Missing,     // the file does not end in an end record carrying the record
    Malformed,   // a record whose numbers cannot be right
    Unreadable,  // the file could not be read
};

// Takes the record from where it must lie, at the very end; why, if not.
RecordRead ReadPackageRecord(HANDLE package, PackageRecord& record, std::string& reason);

// Zip readers search the end of a file for the end record and the zip64
// locator and end record, and pick what they find. True when the last 64 KiB
// and more hold exactly one such thing, the package's own end record, whose
// fields say one disk and a central directory that ends where the record
// begins; otherwise false, with the reason.
bool PackageTailIsUnambiguous(HANDLE package, std::string& reason);

bool ReadPackageBytes(HANDLE file, uint64_t offset, unsigned char* buffer, DWORD size);
