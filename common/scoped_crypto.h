#pragma once
// Owners of the platform cryptography's (CNG) handles, alike the ones of
// scoped_handle.h.
#include "scoped_handle.h"

#include <bcrypt.h>

struct AlgorithmProviderTraits {
    using Handle = BCRYPT_ALG_HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { BCryptCloseAlgorithmProvider(h, 0); }
};

struct CryptoKeyTraits {
    using Handle = BCRYPT_KEY_HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { BCryptDestroyKey(h); }
};

struct HashTraits {
    using Handle = BCRYPT_HASH_HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { BCryptDestroyHash(h); }
};

using ScopedAlgorithmProvider = UniqueHandle<AlgorithmProviderTraits>;
using ScopedCryptoKey = UniqueHandle<CryptoKeyTraits>;
using ScopedHash = UniqueHandle<HashTraits>;
