#pragma once
// COM for the current thread for one scope, and interface pointers and
// COM allocations released when they go out of scope.
#include <objbase.h>

#include <memory>

class ComApartment {
public:
    ComApartment() : m_result(CoInitialize(nullptr)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    // S_FALSE (already initialised on this thread) counts as success.
    bool Ready() const { return SUCCEEDED(m_result); }
    HRESULT Result() const { return m_result; }

private:
    HRESULT m_result;
};

struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <class Interface>
using ComRef = std::unique_ptr<Interface, ComRelease>;

// What the shell allocates for its caller (item lists, strings).
struct CoTaskMemRelease {
    void operator()(void* memory) const { CoTaskMemFree(memory); }
};
template <class Allocation>
using CoTaskMemRef = std::unique_ptr<Allocation, CoTaskMemRelease>;
