/*
 * Draws onto the window's back buffer. Each shape call clips its bounding rectangle against
 * m_clip, works out for every pixel inside how much of it the shape covers (0 to 1, from the pixel
 * centre's distance to the edge), and hands that to Blend, which mixes the colour into the DIB
 * pixels. Text and images go through GDI on the same DC instead: a clip region is selected for the
 * call and GdiFlush runs afterwards, so later direct pixel writes see GDI's output. Resize must
 * succeed before shapes draw anything, since the shape calls return early while m_pixels is null.
 */
#include "graphics/canvas.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// Keeps coverage and segment parameters inside [0, 1].
float Clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }

// Coverage of the pixel whose centre is (px, py) by a rounded rectangle whose
// corners are quarter circles: only corner pixels are partly covered.
float RoundRectCoverage(const RECT& r, float radius, float px, float py)
{
    // Pixel centres outside the bounding rectangle get no coverage at all.
    if (px < r.left || px > r.right || py < r.top || py > r.bottom)
        return 0.f;
    // cx and cy become the centre of the corner circle nearest the pixel.
    float cx, cy;
    // A pixel centre that is not within radius of the left or right side lies in the straight
    // middle band and is fully covered.
    if (px < r.left + radius)
        cx = r.left + radius;
    else if (px > r.right - radius)
        cx = r.right - radius;
    else
        return 1.f;
    // The same test on the vertical axis: only a pixel near both a vertical and a horizontal side
    // is in a corner.
    if (py < r.top + radius)
        cy = r.top + radius;
    else if (py > r.bottom - radius)
        cy = r.bottom - radius;
    else
        return 1.f;
    const float d = std::hypot(px - cx, py - cy);
    // Gives a half-pixel soft edge. With radius 4: d = 3.5 gives 1, d = 4 gives 0.5, and d = 4.5
    // gives 0.
    return Clamp01(radius - d + 0.5f);
}

// Caps the radius at half the shorter side, so opposite corners never overlap. A 20x10 rectangle
// with radius 8 gets 5; a negative radius becomes 0.
float ClampRadius(const RECT& r, int radius)
{
    const int limit = std::min(r.right - r.left, r.bottom - r.top) / 2;
    return static_cast<float>(std::max(0, std::min(radius, limit)));
}

float SegmentDistance(float px, float py, float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float lengthSq = dx * dx + dy * dy;
    // Projects the point onto the segment. A zero-length segment uses t = 0, so the distance is
    // measured to its start point.
    float t = lengthSq > 0.f ? ((px - x0) * dx + (py - y0) * dy) / lengthSq : 0.f;
    // Clamping t to [0, 1] measures past the ends to the nearest end point, which gives the line
    // round caps.
    t = Clamp01(t);
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

}  // namespace

// Allocates the pixel buffer; the caller learns on false that nothing changed.
bool Canvas::Resize(int width, int height)
{
    if (Dc() == nullptr || width <= 0 || height <= 0)
        return false;
    // An unchanged size keeps the existing pixels and clip.
    if (width == m_width && height == m_height && m_pixels != nullptr)
        return true;
    // On failure SelectNewDib keeps the old DIB selected, so the old size and pixels stay
    // consistent with it.
    std::uint32_t* pixels = m_surface.SelectNewDib(width, height);
    if (pixels == nullptr)
        return false;
    m_pixels = pixels;
    m_width = width;
    m_height = height;
    // GDI text then leaves the pixels between the glyphs untouched.
    SetBkMode(Dc(), TRANSPARENT);
    // A new size resets the clip to the whole buffer.
    SetClip({0, 0, width, height});
    return true;
}

void Canvas::SetClip(const RECT& clip)
{
    RECT all{0, 0, m_width, m_height};
    // A clip with no overlap with the buffer becomes empty, so later drawing loops run zero times.
    if (!IntersectRect(&m_clip, &clip, &all))
        m_clip = {0, 0, 0, 0};
}

// Every drawing loop runs over this result, which keeps pixel indices inside both the clip and the
// buffer.
RECT Canvas::Clipped(const RECT& rect) const
{
    RECT out{};
    if (!IntersectRect(&out, &rect, &m_clip))
        return {0, 0, 0, 0};
    return out;
}

// Does no bounds check of its own: callers only pass coordinates from Clipped.
void Canvas::Blend(int x, int y, Color color, float coverage)
{
    // Effective opacity is coverage times the colour's alpha, so coverage 0.5 with alpha 128 gives
    // about 0.25.
    const float a = coverage * color.a / 255.f;
    if (a <= 0.f)
        return;
    // Rows are top-down and unpadded, because each pixel is 32 bits, so the index is y * width +
    // x.
    std::uint32_t& pixel = m_pixels[static_cast<size_t>(y) * m_width + x];
    auto mix = [a](std::uint32_t under, std::uint8_t over) {
        // Linear mix with rounding: under 0, over 255, a = 0.5 gives 0 + 127.5 + 0.5, stored as
        // 128.
        return static_cast<std::uint32_t>(under + (static_cast<float>(over) - under) * a + 0.5f);
    };
    const std::uint32_t b = mix(pixel & 0xFF, color.b);
    const std::uint32_t g = mix((pixel >> 8) & 0xFF, color.g);
    const std::uint32_t r = mix((pixel >> 16) & 0xFF, color.r);
    // The result is always written opaque, so the buffer's alpha byte ends up 0xFF wherever Blend
    // writes.
    pixel = 0xFF000000u | (r << 16) | (g << 8) | b;
}

void Canvas::FillRect(const RECT& rect, Color color)
{
    if (color.IsNone() || m_pixels == nullptr)
        return;
    const RECT c = Clipped(rect);
    // Opaque colours overwrite whole clipped rows directly instead of blending pixel by pixel.
    if (color.a == 255) {
        const std::uint32_t value = 0xFF000000u | (color.r << 16) | (color.g << 8) | color.b;
        for (int y = c.top; y < c.bottom; ++y)
            std::fill(m_pixels + static_cast<size_t>(y) * m_width + c.left,
                      m_pixels + static_cast<size_t>(y) * m_width + c.right, value);
        return;
    }
    // A translucent fill blends every pixel at full coverage.
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x)
            Blend(x, y, color, 1.f);
}

void Canvas::FillRoundRect(const RECT& rect, int radius, Color color)
{
    const float rad = ClampRadius(rect, radius);
    // A radius clamped to 0 is a plain rectangle, which takes FillRect's faster path.
    if (rad <= 0.f) {
        FillRect(rect, color);
        return;
    }
    if (color.IsNone() || m_pixels == nullptr)
        return;
    // Only the drawn pixels are clipped; coverage is still measured against the unclipped
    // rectangle, so a partly hidden shape keeps its corners where they belong.
    const RECT c = Clipped(rect);
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x)
            Blend(x, y, color, RoundRectCoverage(rect, rad, x + 0.5f, y + 0.5f));
}

// Draws only the band between the outer shape and a copy of it shrunk by width on every side.
void Canvas::StrokeRoundRect(const RECT& rect, int radius, int width, Color color)
{
    if (color.IsNone() || m_pixels == nullptr || width <= 0)
        return;
    const float rad = ClampRadius(rect, radius);
    // The inner rectangle and radius shrink by the stroke width: radius 6 with width 2 gives an
    // inner radius of 4, while radius 1 gives 0 (square inner corners).
    const RECT inner{rect.left + width, rect.top + width, rect.right - width, rect.bottom - width};
    const float innerRad = std::max(0.f, rad - width);
    // A stroke at least half as wide as the rectangle leaves no inner area, and the shape is
    // filled completely.
    const bool hasInner = inner.right > inner.left && inner.bottom > inner.top;
    const RECT c = Clipped(rect);
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float outer = RoundRectCoverage(rect, rad, px, py);
            const float in = hasInner ? RoundRectCoverage(inner, innerRad, px, py) : 0.f;
            // Coverage is the outer shape minus the inner one, so both edges of the band are
            // anti-aliased.
            Blend(x, y, color, outer * (1.f - in));
        }
}

void Canvas::DrawLine(float x0, float y0, float x1, float y1, float width, Color color)
{
    if (color.IsNone() || m_pixels == nullptr)
        return;
    const float half = width / 2.f;
    // The box around both end points, widened by half the width plus one pixel, holds every pixel
    // the soft edge can touch.
    const RECT box{static_cast<LONG>(std::floor(std::min(x0, x1) - half - 1)),
                   static_cast<LONG>(std::floor(std::min(y0, y1) - half - 1)),
                   static_cast<LONG>(std::ceil(std::max(x0, x1) + half + 1)),
                   static_cast<LONG>(std::ceil(std::max(y0, y1) + half + 1))};
    const RECT c = Clipped(box);
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x) {
            const float d = SegmentDistance(x + 0.5f, y + 0.5f, x0, y0, x1, y1);
            // The same half-pixel edge as the rounded shapes: with width 2, a centre 1 away from
            // the segment gets 0.5 coverage.
            Blend(x, y, color, Clamp01(half - d + 0.5f));
        }
}

void Canvas::SelectClipFor(const RECT& rect)
{
    const RECT c = Clipped(rect);
    const ScopedGdiObject<HRGN> region(CreateRectRgnIndirect(&c));
    // The region object can be deleted at the end of this scope because the DC keeps its own copy.
    SelectClipRgn(Dc(), region.Get());  // the DC keeps a copy
}

// Lets GDI render the text onto the buffer's pixels, limited to rect and the canvas clip.
void Canvas::DrawText(const std::wstring& text, const RECT& rect, HFONT font, Color color,
                      UINT format)
{
    if (text.empty() || color.IsNone() || Dc() == nullptr)
        return;
    // GDI drawing does not see m_clip, so a region of the clipped rectangle is selected for the
    // call and removed afterwards.
    SelectClipFor(rect);
    HGDIOBJ oldFont = SelectObject(Dc(), font);
    SetTextColor(Dc(), color.ToColorRef());
    RECT box = rect;
    ::DrawTextW(Dc(), text.c_str(), static_cast<int>(text.size()), &box, format);
    SelectObject(Dc(), oldFont);
    SelectClipRgn(Dc(), nullptr);
    GdiFlush();  // the pixels are touched directly next
}

// Stretches the whole image over target, limited to the canvas clip.
void Canvas::DrawImage(HDC imageDc, int imageWidth, int imageHeight, const RECT& target)
{
    if (imageDc == nullptr || Dc() == nullptr)
        return;
    SelectClipFor(target);
    // AC_SRC_ALPHA blends using the source's per-pixel alpha, which expects premultiplied pixels
    // such as those Image::Load produces.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(Dc(), target.left, target.top, target.right - target.left,
                  target.bottom - target.top, imageDc, 0, 0, imageWidth, imageHeight, blend);
    SelectClipRgn(Dc(), nullptr);
    GdiFlush();
}

void Canvas::Present(HDC target, const RECT& area) const
{
    // Source and destination use the same coordinates, so the area is copied in place from buffer
    // to window.
    BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, Dc(),
           area.left, area.top, SRCCOPY);
}

Color Canvas::PixelAt(int x, int y) const
{
    // Out-of-range coordinates, or a buffer not made yet, give a default Color.
    if (m_pixels == nullptr || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return {};
    const std::uint32_t p = m_pixels[static_cast<size_t>(y) * m_width + x];
    // Pixels are stored as 0xAARRGGBB; the alpha returned is always 255, matching what Blend and
    // FillRect write.
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
            static_cast<std::uint8_t>(p), 255};
}

}  // namespace kit
