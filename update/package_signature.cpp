/*
 * Checks a signed package in order: the record at its end, a tail no zip reader can read another
 * way, then the SHA-256 of the signed bytes against the ECDSA P-256 signature; each failure
 * becomes a SignatureCheck with a reason.
 */
#include "package_signature.h"

#include "archive/sha256.h"
#include "common/scoped_crypto.h"

#include <bcrypt.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Read step of 1 MiB, so hashing never holds the whole package in memory.
constexpr DWORD kHashChunk = 1 << 20;

bool HashSignedBytes(HANDLE file, const PackageRecord& record, Sha256Digest& digest)
{
    Sha256 hash;
    std::vector<unsigned char> chunk(kHashChunk);
    for (uint64_t done = 0; done < record.archiveBytes;) {
        // The last step is shorter: archiveBytes of 2.5 MiB reads 1, 1, then 0.5 MiB; archiveBytes
        // 0 hashes only the header.
        const DWORD size = static_cast<DWORD>(std::min<uint64_t>(kHashChunk, record.archiveBytes - done));
        if (!ReadPackageBytes(file, done, chunk.data(), size) || !hash.Add(chunk.data(), size))
            return false;
        done += size;
    }
    // The header follows the archive bytes, so the release number and manifest hash are signed
    // too.
    return hash.Add(record.header.data(), record.header.size()) && hash.Finish(digest);
}

SignatureCheck VerifyDigest(const Sha256Digest& digest, const PackageRecord& record,
                            const UpdatePublicKey& key)
{
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)))
        return SignatureCheck::Unreadable;
    ScopedAlgorithmProvider ecdsa(opened);
    std::vector<unsigned char> blob(sizeof(BCRYPT_ECCKEY_BLOB) + key.size());
    // cbKey is one coordinate's length: the blob is this header, then X, then Y.
    const BCRYPT_ECCKEY_BLOB header = {BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
    std::memcpy(blob.data(), &header, sizeof header);
    std::memcpy(blob.data() + sizeof header, key.data(), key.size());
    BCRYPT_KEY_HANDLE imported = nullptr;
    if (!BCRYPT_SUCCESS(BCryptImportKeyPair(ecdsa.Get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &imported,
                                            blob.data(), static_cast<ULONG>(blob.size()), 0)))
        return SignatureCheck::Unreadable;
    ScopedCryptoKey publicKey(imported);
    // The digest is verified as given; the 64-byte signature is r then s.
    const NTSTATUS status = BCryptVerifySignature(
        publicKey.Get(), nullptr, const_cast<PUCHAR>(digest.data()), static_cast<ULONG>(digest.size()),
        const_cast<PUCHAR>(record.signature.data()), static_cast<ULONG>(record.signature.size()), 0);
    return BCRYPT_SUCCESS(status) ? SignatureCheck::Valid : SignatureCheck::Invalid;
}

}  // namespace

ScopedHandle OpenPackageUnchangeable(const std::wstring& path)
{
    // Sharing only reading makes others' opens for writing or deleting fail while the handle
    // lives.
    return ScopedHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

SignatureCheck CheckPackageSignature(HANDLE package, const UpdatePublicKey& key,
                                     PackageRecord& record, std::string& reason)
{
    switch (ReadPackageRecord(package, record, reason)) {
    case RecordRead::Found: break;
    case RecordRead::Missing: return SignatureCheck::Missing;
    // A record with impossible numbers counts as Ambiguous, keeping ReadPackageRecord's reason.
    case RecordRead::Malformed: return SignatureCheck::Ambiguous;
    case RecordRead::Unreadable: return SignatureCheck::Unreadable;
    }
    // Hashing starts only after the record and the tail both pass.
    if (!PackageTailIsUnambiguous(package, reason))
        return SignatureCheck::Ambiguous;
    Sha256Digest digest = {};
    if (!HashSignedBytes(package, record, digest)) {
        reason = "the package cannot be read";
        return SignatureCheck::Unreadable;
    }
    const SignatureCheck verdict = VerifyDigest(digest, record, key);
    if (verdict == SignatureCheck::Invalid)
        reason = "signature invalid: changed on its way, or signed with another key";
    else if (verdict == SignatureCheck::Unreadable)
        reason = "the platform's cryptography failed";
    return verdict;
}
