/*
 * Loads a skin file into memory, parses it with pugixml, and keeps the raw bytes so that parse
 * errors and node offsets can be reported as path:line:column.
 */
#include "skin/skin_document.h"

#include "common/scoped_handle.h"

#include <windows.h>

namespace kit {

namespace {

// Skin files are small; anything past this is no skin.
constexpr DWORD kMaxSkinFileBytes = 16 * 1024 * 1024;

// Fills bytes with the whole file, or returns false when the file cannot be opened or read, or is
// larger than the cap.
bool ReadWholeFile(const std::wstring& path, std::string& bytes)
{
    ScopedHandle owned(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!owned)
        return false;
    HANDLE file = owned.Get();
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxSkinFileBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // An empty file is read as zero bytes; any other must be read in one call to its full
        // size.
        ok = bytes.empty() ||
             (ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) &&
              read == bytes.size());
    }
    return ok;
}

}  // namespace

std::wstring Utf8ToWide(const char* text)
{
    if (text == nullptr || *text == '\0')
        return {};
    // The count includes the terminating zero; a failed conversion returns 0.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    // A count of 1 or less means nothing convertible beyond the terminator, so the result is
    // empty.
    if (units <= 1)
        return {};
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], units);
    // Drops the terminator that the -1 length made the conversion write.
    wide.resize(static_cast<size_t>(units - 1));
    return wide;
}

bool SkinDocument::Load(const std::wstring& path, std::wstring& error)
{
    m_path = path;
    // The bytes are kept after parsing, since WhereOffset counts lines in them.
    if (!ReadWholeFile(path, m_bytes)) {
        error = path + L": cannot read the file";
        return false;
    }
    const pugi::xml_parse_result result =
        m_doc.load_buffer(m_bytes.data(), m_bytes.size(), pugi::parse_default, pugi::encoding_auto);
    if (!result) {
        error = WhereOffset(result.offset) + Utf8ToWide(result.description());
        return false;
    }
    if (!Root()) {
        error = path + L": no root element";
        return false;
    }
    return true;
}

// Turns a byte offset into a "path:line:column: " prefix for messages.
std::wstring SkinDocument::WhereOffset(ptrdiff_t offset) const
{
    int line = 1, column = 1;
    for (ptrdiff_t i = 0; i < offset && i < static_cast<ptrdiff_t>(m_bytes.size()); ++i) {
        if (m_bytes[static_cast<size_t>(i)] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(m_bytes[static_cast<size_t>(i)]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return m_path + L":" + std::to_wstring(line) + L":" + std::to_wstring(column) + L": ";
}

std::wstring SkinDocument::Where(const pugi::xml_node& node) const
{
    return WhereOffset(node.offset_debug());
}

}  // namespace kit
