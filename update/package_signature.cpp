#include "package_signature.h"

#include "common/scoped_crypto.h"

#include <bcrypt.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned char kMagic[] = {'M', 'O', 'R', 'V', 'S', 'I', 'G', 1};
constexpr size_t kSignatureBytes = 64;
constexpr size_t kCommentBytes = sizeof kMagic + kSignatureBytes;
constexpr size_t kRecordBytes = 22;       // the end record without its comment
constexpr size_t kCommentLengthAt = 20;   // offset of the field in the record
constexpr size_t kTailBytes = kRecordBytes + kCommentBytes;
constexpr DWORD kHashChunk = 1 << 20;
constexpr ULONG kDigestBytes = 32;

struct SignedTail {
    uint64_t signedBytes = 0;  // the file up to the comment-length field
    unsigned char signature[kSignatureBytes] = {};
};

bool ReadAt(HANDLE file, uint64_t offset, unsigned char* buffer, DWORD size)
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    return ReadFile(file, buffer, size, &read, &at) && read == size;
}

bool Contains(const unsigned char* data, size_t size, const char (&pattern)[5])
{
    return std::search(data, data + size, pattern, pattern + 4) != data + size;
}

SignatureCheck ReadSignedTail(HANDLE file, SignedTail& tail)
{
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file, &size))
        return SignatureCheck::Unreadable;
    if (static_cast<uint64_t>(size.QuadPart) < kTailBytes)
        return SignatureCheck::Missing;
    const uint64_t tailAt = static_cast<uint64_t>(size.QuadPart) - kTailBytes;
    unsigned char end[kTailBytes] = {};
    if (!ReadAt(file, tailAt, end, kTailBytes))
        return SignatureCheck::Unreadable;
    const unsigned char* comment = end + kRecordBytes;
    const size_t commentLength = end[kCommentLengthAt] | (end[kCommentLengthAt + 1] << 8);
    if (std::memcmp(end, "PK\x05\x06", 4) != 0 || commentLength != kCommentBytes ||
        std::memcmp(comment, kMagic, sizeof kMagic) != 0)
        return SignatureCheck::Missing;
    // A zip reader looks for the end records from the file's end: inside the
    // comment it could take the signature's bytes for one.
    if (Contains(comment, kCommentBytes, "PK\x05\x06") || Contains(comment, kCommentBytes, "PK\x06\x07"))
        return SignatureCheck::Invalid;
    tail.signedBytes = tailAt + kCommentLengthAt;
    std::memcpy(tail.signature, comment + sizeof kMagic, kSignatureBytes);
    return SignatureCheck::Valid;
}

bool HashSignedBytes(HANDLE file, uint64_t length, unsigned char (&digest)[kDigestBytes])
{
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        return false;
    ScopedAlgorithmProvider sha256(opened);
    BCRYPT_HASH_HANDLE created = nullptr;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(sha256.Get(), &created, nullptr, 0, nullptr, 0, 0)))
        return false;
    ScopedHash hash(created);
    std::vector<unsigned char> chunk(kHashChunk);
    for (uint64_t done = 0; done < length;) {
        const DWORD size = static_cast<DWORD>(std::min<uint64_t>(kHashChunk, length - done));
        if (!ReadAt(file, done, chunk.data(), size) ||
            !BCRYPT_SUCCESS(BCryptHashData(hash.Get(), chunk.data(), size, 0)))
            return false;
        done += size;
    }
    return BCRYPT_SUCCESS(BCryptFinishHash(hash.Get(), digest, kDigestBytes, 0));
}

SignatureCheck VerifyDigest(const unsigned char (&digest)[kDigestBytes], const SignedTail& tail,
                            const UpdatePublicKey& key)
{
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)))
        return SignatureCheck::Unreadable;
    ScopedAlgorithmProvider ecdsa(opened);
    std::vector<unsigned char> blob(sizeof(BCRYPT_ECCKEY_BLOB) + key.size());
    const BCRYPT_ECCKEY_BLOB header = {BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
    std::memcpy(blob.data(), &header, sizeof header);
    std::memcpy(blob.data() + sizeof header, key.data(), key.size());
    BCRYPT_KEY_HANDLE imported = nullptr;
    if (!BCRYPT_SUCCESS(BCryptImportKeyPair(ecdsa.Get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &imported,
                                            blob.data(), static_cast<ULONG>(blob.size()), 0)))
        return SignatureCheck::Unreadable;
    ScopedCryptoKey publicKey(imported);
    const NTSTATUS status =
        BCryptVerifySignature(publicKey.Get(), nullptr, const_cast<PUCHAR>(digest), kDigestBytes,
                              const_cast<PUCHAR>(tail.signature), kSignatureBytes, 0);
    return BCRYPT_SUCCESS(status) ? SignatureCheck::Valid : SignatureCheck::Invalid;
}

}  // namespace

ScopedHandle OpenPackageUnchangeable(const std::wstring& path)
{
    return ScopedHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

SignatureCheck CheckPackageSignature(HANDLE package, const UpdatePublicKey& key)
{
    SignedTail tail;
    const SignatureCheck found = ReadSignedTail(package, tail);
    if (found != SignatureCheck::Valid)
        return found;
    unsigned char digest[kDigestBytes] = {};
    if (!HashSignedBytes(package, tail.signedBytes, digest))
        return SignatureCheck::Unreadable;
    return VerifyDigest(digest, tail, key);
}
