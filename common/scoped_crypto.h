/*
 * Each trait pairs a CNG handle type, invalid only when null, with the call that frees it, so
 * UniqueHandle closes algorithm providers, keys and hashes on every path and can hand them on or
 * take new ones.
 */
#pragma once
// Owners of the platform cryptography's (CNG) handles, alike the ones of
// scoped_handle.h.
#include "scoped_handle.h"

#include <bcrypt.h>

struct AlgorithmProviderTraits : NullIsInvalid<BCRYPT_ALG_HANDLE> {
    static void Close(Handle h) { BCryptCloseAlgorithmProvider(h, 0); }
};

struct CryptoKeyTraits : NullIsInvalid<BCRYPT_KEY_HANDLE> {
    static void Close(Handle h) { BCryptDestroyKey(h); }
};

struct HashTraits : NullIsInvalid<BCRYPT_HASH_HANDLE> {
    static void Close(Handle h) { BCryptDestroyHash(h); }
};

using ScopedAlgorithmProvider = UniqueHandle<AlgorithmProviderTraits>;
using ScopedCryptoKey = UniqueHandle<CryptoKeyTraits>;
using ScopedHash = UniqueHandle<HashTraits>;
