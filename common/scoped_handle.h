#pragma once
// Owners of Windows handles: each closes its handle on every path, is
// move-only, and can hand the handle on (Release) or take a new one (Reset).
#include <windows.h>

#include <cstdio>
#include <memory>
#include <utility>

template <typename Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) : m_handle(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    Handle Get() const { return m_handle; }
    bool IsValid() const { return Traits::IsValid(m_handle); }
    explicit operator bool() const { return IsValid(); }

    void Reset(Handle handle = Traits::Invalid())
    {
        if (IsValid())
            Traits::Close(m_handle);
        m_handle = handle;
    }
    Handle Release() { return std::exchange(m_handle, Traits::Invalid()); }

private:
    Handle m_handle = Traits::Invalid();
};

// Kernel objects: processes, threads, files. Windows reports failure with
// null for some calls and INVALID_HANDLE_VALUE for others; neither is closed.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { CloseHandle(h); }
};

struct FindHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { FindClose(h); }
};

// Handles for which Windows reports failure with null only.
template <typename H>
struct NullIsInvalid {
    using Handle = H;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
};

struct RegistryKeyTraits : NullIsInvalid<HKEY> {
    static void Close(Handle h) { RegCloseKey(h); }
};

// Memory that Windows allocates for the caller to free with LocalFree (a
// security descriptor, a system message).
struct LocalMemoryTraits : NullIsInvalid<HLOCAL> {
    static void Close(Handle h) { LocalFree(h); }
};

// GDI objects (brushes, fonts, bitmaps, regions). One still selected into a
// DC is not deleted: the DC's own object goes back in first.
template <typename Object>
struct GdiObjectTraits : NullIsInvalid<Object> {
    static void Close(Object h) { DeleteObject(h); }
};

// A DC made by CreateCompatibleDC (one from GetDC goes back by ReleaseDC).
struct MemoryDcTraits : NullIsInvalid<HDC> {
    static void Close(Handle h) { DeleteDC(h); }
};

using ScopedHandle = UniqueHandle<KernelHandleTraits>;  // process, thread, file
using ScopedFindHandle = UniqueHandle<FindHandleTraits>;
using ScopedRegistryKey = UniqueHandle<RegistryKeyTraits>;
using ScopedLocalMemory = UniqueHandle<LocalMemoryTraits>;
template <typename Object>
using ScopedGdiObject = UniqueHandle<GdiObjectTraits<Object>>;  // HBRUSH, HFONT, HBITMAP, HRGN
using ScopedMemoryDc = UniqueHandle<MemoryDcTraits>;

// A C stream; a writer that must know whether the close succeeded closes
// file.release() itself.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using ScopedFile = std::unique_ptr<FILE, FileCloser>;
