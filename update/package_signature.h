#pragma once
// Signed update packages: the signature record (package_record.h) signs the
// archive's bytes together with the release number and the manifest's hash.
#include "common/scoped_handle.h"
#include "package_record.h"

#include <windows.h>

#include <array>
#include <string>

// The public key's curve point: X then Y, 32 bytes each, big-endian.
using UpdatePublicKey = std::array<unsigned char, 64>;

enum class SignatureCheck {
    Valid,
    Missing,     // the file does not end in a signature record
    Invalid,     // a signature that does not belong to these bytes and this key
    Ambiguous,   // an end a zip reader could read another way, or a record that cannot be right
    Unreadable,  // the file or the platform's cryptography failed
};

// Opens the package so that nobody can write, rename or delete it while the
// handle is held: what was checked is what gets unpacked.
ScopedHandle OpenPackageUnchangeable(const std::wstring& path);

// The record, the tail and the signature; record holds what was signed when
// Valid, reason says why not otherwise.
SignatureCheck CheckPackageSignature(HANDLE package, const UpdatePublicKey& key,
                                     PackageRecord& record, std::string& reason);
