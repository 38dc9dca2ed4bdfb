#pragma once
// The manifest of a signed update package: the product, the release number,
// and every file and folder the staging folder must hold once the package is
// unpacked. UTF-8 text, LF line ends:
//
//   Morvane update manifest 1
//   product Morvane
//   release <positive integer>
//   folder <name>/
//   file <size> <SHA-256, 64 lowercase hex digits> <name>
//
// a "folder" or "file" line for each, its name as the archive stores it
// ("/"-separated). It is the package's last entry, stored; the signature
// record says where its bytes lie, so no zip reader decides which manifest
// is read.
#include "archive/sha256.h"
#include "package_record.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct ManifestItem {
    std::wstring name;  // as the program folder names it: "data\notes.txt"
    bool folder;
    uint64_t size;
    Sha256Digest digest;
};

struct PackageManifest {
    std::wstring product;
    uint32_t release = 0;
    std::vector<ManifestItem> items;
};

// False, with the reason, for text that is not a manifest, or that names a
// file the unpacking would refuse or lists one twice.
bool ParseManifest(const std::string& text, PackageManifest& manifest, std::string& reason);

// Reads the manifest's bytes where the record says and checks them against
// the record's hash before reading them as a manifest.
bool ReadManifest(HANDLE package, const PackageRecord& record, PackageManifest& manifest,
                  std::string& reason);

std::string NameForLog(const std::wstring& name);  // UTF-8
