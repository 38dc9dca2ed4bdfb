/*
 * SHA-256 computed by the platform's CNG provider: the constructor opens the provider and a hash
 * object, Add feeds bytes, Finish writes the 32-byte digest, and after any failed step m_good
 * stays false, so later calls return false without reaching the platform.
 */
#include "sha256.h"

#include <limits>

Sha256::Sha256()
{
    BCRYPT_ALG_HANDLE provider = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        return;
    m_provider.Reset(provider);
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(m_provider.Get(), &hash, nullptr, 0, nullptr, 0, 0)))
        return;
    m_hash.Reset(hash);
    m_good = true;
}

bool Sha256::Add(const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    while (m_good && size > 0) {
        // BCryptHashData takes a ULONG length, so larger buffers go in pieces of at most
        // 4,294,967,295 bytes; a size of 0 makes no call.
        const ULONG piece = size > std::numeric_limits<ULONG>::max()
                                ? std::numeric_limits<ULONG>::max()
                                : static_cast<ULONG>(size);
        m_good = BCRYPT_SUCCESS(BCryptHashData(m_hash.Get(), const_cast<PUCHAR>(bytes), piece, 0));
        bytes += piece;
        size -= piece;
    }
    return m_good;
}

bool Sha256::Finish(Sha256Digest& digest)
{
    m_good = m_good && BCRYPT_SUCCESS(BCryptFinishHash(m_hash.Get(), digest.data(),
                                                       static_cast<ULONG>(digest.size()), 0));
    return m_good;
}
