#pragma once
// SHA-256 with the platform's cryptography (CNG), fed in pieces.
#include "common/scoped_crypto.h"

#include <array>
#include <cstddef>

using Sha256Digest = std::array<unsigned char, 32>;

class Sha256 {
public:
    Sha256();
    // False once the platform failed; every later call then fails too.
    bool Add(const void* data, size_t size);
    bool Finish(Sha256Digest& digest);

private:
    ScopedAlgorithmProvider m_provider;
    ScopedHash m_hash;
    bool m_good = false;
};
