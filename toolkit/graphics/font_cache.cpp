/*
 * Turns the face lists that skins name into GDI fonts. ChosenFace tries the listed faces and then
 * the fallbacks, keeping the first that has glyphs for every character of a probe text, and caches
 * that choice per list. Get then creates or reuses one font per chosen face, scaled height and
 * weight.
 */
#include "graphics/font_cache.h"

#include <cwchar>

namespace kit {

namespace {

// Appended after a skin's own faces, in this order.
const wchar_t* const kCjkFallbacks[] = {L"Microsoft YaHei", L"SimSun", L"WenQuanYi Micro Hei",
                                        L"Noto Sans CJK SC"};
const wchar_t kCjkProbe[] = L"中文安装";

LOGFONTW MakeLogFont(const std::wstring& face, int height, int weight)
{
    LOGFONTW lf{};
    // A negative height asks GDI for that character height rather than that cell height.
    lf.lfHeight = -height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfQuality = CLEARTYPE_QUALITY;
    // lf starts zeroed and at most LF_FACESIZE - 1 units are copied, so the face name always ends
    // in a terminator, even when a longer name is cut.
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return lf;
}

// Checks for glyphs rather than for the name, because font creation by itself does not show
// whether the face can draw the probe text.
bool FaceDrawsChinese(HDC dc, const std::wstring& face)
{
    LOGFONTW lf = MakeLogFont(face, 16, FW_NORMAL);
    const ScopedGdiObject<HFONT> font(CreateFontIndirectW(&lf));
    if (!font)
        return false;
    HGDIOBJ old = SelectObject(dc, font.Get());
    // The font is taken out of the DC again before the scoped font is deleted.
    const bool ok = FontHasGlyphs(dc, kCjkProbe);
    SelectObject(dc, old);
    return ok;
}

// Builds the cache key by putting ";" after each face: {A, B} gives "A;B;".
std::wstring JoinFaces(const std::vector<std::wstring>& faces)
{
    std::wstring key;
    for (const auto& face : faces)
        key += face + L";";
    return key;
}

}  // namespace

FontStyle DefaultFontStyle()
{
    FontStyle style;
    style.faces = {L"Microsoft YaHei"};
    return style;
}

bool FontHasGlyphs(HDC dc, const std::wstring& text)
{
    // One extra slot keeps the buffer non-empty for empty text, which is reported as fully
    // covered.
    std::vector<WORD> glyphs(text.size() + 1);
    // With GGI_MARK_NONEXISTING_GLYPHS, a missing character comes back as index 0xFFFF, which the
    // loop below treats as a miss.
    if (GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                         GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (glyphs[i] == 0xFFFF)
            return false;
    return true;
}

void FontCache::Clear()
{
    m_fonts.clear();
    m_faces.clear();
}

std::wstring FontCache::ChosenFace(const std::vector<std::wstring>& faces)
{
    const std::wstring key = JoinFaces(faces);
    auto found = m_faces.find(key);
    if (found != m_faces.end())
        return found->second;
    // Skin faces come first, so a listed face that passes wins over any fallback.
    std::vector<std::wstring> candidates = faces;
    for (const wchar_t* fallback : kCjkFallbacks)
        candidates.emplace_back(fallback);
    // When no candidate passes, or the DC cannot be made, the first candidate is used anyway.
    std::wstring chosen = candidates.front();
    const ScopedMemoryDc dc(CreateCompatibleDC(nullptr));
    for (const auto& face : candidates)
        if (dc && FaceDrawsChinese(dc.Get(), face)) {
            chosen = face;
            break;
        }
    // The result is cached even when it is that unchecked default, so the probe runs once per face
    // list.
    m_faces.emplace(key, chosen);
    return chosen;
}

HFONT FontCache::Get(const FontStyle& style, const DpiScale& scale)
{
    // An empty face list falls back to the default style's faces.
    const std::wstring face = ChosenFace(style.faces.empty() ? DefaultFontStyle().faces : style.faces);
    const int height = scale.Px(style.size);
    // Key example: the chosen face at size 14 with scale Px giving 21 and weight 400 becomes
    // "face|21|400".
    const std::wstring key =
        face + L"|" + std::to_wstring(height) + L"|" + std::to_wstring(style.weight);
    auto found = m_fonts.find(key);
    if (found != m_fonts.end())
        return found->second.Get();
    LOGFONTW lf = MakeLogFont(face, height, style.weight);
    HFONT font = CreateFontIndirectW(&lf);
    // A failed creation returns the stock GUI font and caches nothing, so the next call tries
    // again.
    if (font == nullptr)
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    else
        m_fonts.emplace(key, ScopedGdiObject<HFONT>(font));
    return font;
}

}  // namespace kit
