#pragma once
// Signed update packages. The signature travels in the archive comment, so a
// signed package stays an ordinary zip: the comment is "MORVSIG", a format
// byte 1, then an ECDSA P-256 signature (r then s, 32 bytes each, big-endian)
// over SHA-256 of every byte of the file before the end-of-central-directory
// record's comment-length field. The record with its comment must end the
// file.
#include "common/scoped_handle.h"

#include <windows.h>

#include <array>
#include <string>

// The public key's curve point: X then Y, 32 bytes each, big-endian.
using UpdatePublicKey = std::array<unsigned char, 64>;

enum class SignatureCheck {
    Valid,
    Missing,     // the file does not end in a signature comment
    Invalid,     // a signature that does not belong to these bytes and this key
    Unreadable,  // the file or the platform's cryptography failed
};

// Opens the package so that nobody can write, rename or delete it while the
// handle is held: what was checked is what gets unpacked.
ScopedHandle OpenPackageUnchangeable(const std::wstring& path);

SignatureCheck CheckPackageSignature(HANDLE package, const UpdatePublicKey& key);
