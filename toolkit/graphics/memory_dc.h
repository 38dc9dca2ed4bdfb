#pragma once
// A memory DC with a 32-bit top-down DIB selected into it: the pixels are
// written directly, and GDI draws on the same ones through the DC. The DC's
// own bitmap goes back in before the DIB and the DC are deleted (GDI does
// not delete a bitmap that is still selected).
#include "common/scoped_handle.h"

#include <windows.h>

#include <cstdint>

namespace kit {

class MemoryDc {
public:
    MemoryDc();  // the DC, compatible with the screen; no DIB yet
    ~MemoryDc();
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    HDC Dc() const { return m_dc.Get(); }

    // A new DIB of this size in place of the selected one, which is deleted;
    // its pixels, or null (the selected one kept) when it cannot be made.
    std::uint32_t* SelectNewDib(int width, int height);

private:
    ScopedMemoryDc m_dc;
    ScopedGdiObject<HBITMAP> m_dib;
    HGDIOBJ m_original = nullptr;  // the DC's own bitmap, while a DIB is selected
};

}  // namespace kit
