/*
 * Owns a memory DC and the DIB selected into it. SelectNewDib swaps in a new DIB, remembering the
 * DC's original bitmap the first time, and the destructor puts that bitmap back so the DIB is no
 * longer selected when it is deleted.
 */
#include "graphics/memory_dc.h"

#include <utility>

namespace kit {

// Passing a null DC makes the memory DC compatible with the screen.
MemoryDc::MemoryDc() : m_dc(CreateCompatibleDC(nullptr)) {}

MemoryDc::~MemoryDc()
{
    if (m_original != nullptr)
        SelectObject(m_dc.Get(), m_original);
    // Members are destroyed in reverse order, so the DC itself goes after this, once nothing of
    // ours is selected in it.
    m_dib.Reset();
}

std::uint32_t* MemoryDc::SelectNewDib(int width, int height)
{
    if (!m_dc || width <= 0 || height <= 0)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // The negative height makes row 0 the top row, which the pixel indexing in Canvas relies on.
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    ScopedGdiObject<HBITMAP> dib(CreateDIBSection(m_dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // On any failure here the new DIB is deleted when this scope ends, and the current one stays
    // selected.
    if (!dib || bits == nullptr)
        return nullptr;
    HGDIOBJ previous = SelectObject(m_dc.Get(), dib.Get());
    if (previous == nullptr || previous == HGDI_ERROR)
        return nullptr;
    // The original bitmap is recorded only for the first DIB; later swaps replace a DIB of our
    // own.
    if (!m_dib)
        m_original = previous;
    m_dib = std::move(dib);  // the one it replaces is no longer selected: deleted here
    return static_cast<std::uint32_t*>(bits);
}

}  // namespace kit
