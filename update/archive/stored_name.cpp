/*
 * Turns an entry's stored name bytes into UTF-16 text, choosing the encoding in a fixed order: the
 * UTF-8 flag, then a Unicode Path field whose CRC matches the stored bytes, then the ANSI code
 * page. UTF-8 is decoded strictly, so bytes that are not UTF-8 make the name fail instead of
 * changing it.
 */
#include "stored_name.h"

#include <windows.h>
#include <zlib.h>

namespace {

uint32_t ReadLittleEndian16(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

uint32_t ReadLittleEndian32(const unsigned char* p)
{
    return ReadLittleEndian16(p) | (ReadLittleEndian16(p + 2) << 16);
}

// The first call sizes the text and the second fills it; empty input returns at once, since the
// platform call fails for a length of 0.
bool Convert(unsigned codePage, DWORD flags, const std::string& bytes, std::wstring& text)
{
    text.clear();
    if (bytes.empty())
        return true;
    const int length = static_cast<int>(bytes.size());
    int units = MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
    if (units <= 0)
        return false;
    text.resize(static_cast<size_t>(units));
    return MultiByteToWideChar(codePage, flags, bytes.data(), length, &text[0], units) == units;
}

bool ConvertUtf8(const std::string& bytes, std::wstring& text)
{
    // Invalid sequences would otherwise become U+FFFD: another name.
    return Convert(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, text);
}

// The UTF-8 name of a version 1 Unicode Path field, when its CRC-32 says it
// was written for these very name bytes (a tool that renamed the entry
// later would have left a stale one).
bool FindUnicodePath(const std::string& stored, const unsigned char* extra, size_t length,
                     std::string& utf8)
{
    size_t at = 0;
    // Each extra record is a 2-byte tag and a 2-byte size, then that many data bytes; a record
    // claiming more than remains ends the search.
    while (extra != nullptr && at + 4 <= length) {
        const uint32_t tag = ReadLittleEndian16(extra + at);
        const size_t size = ReadLittleEndian16(extra + at + 2);
        const unsigned char* data = extra + at + 4;
        if (at + 4 + size > length)
            return false;
        // Data is version byte 1, the CRC-32 of the stored name, then the UTF-8 name, so a 9-byte
        // field carries 4 name bytes; a mismatching CRC falls back to the code page.
        if (tag == kUnicodePathTag && size >= 5 && data[0] == 1) {
            const uLong crc = crc32(crc32(0L, Z_NULL, 0),
                                    reinterpret_cast<const Bytef*>(stored.data()),
                                    static_cast<uInt>(stored.size()));
            if (ReadLittleEndian32(data + 1) != crc)
                return false;
            utf8.assign(reinterpret_cast<const char*>(data + 5), size - 5);
            return true;
        }
        at += 4 + size;
    }
    return false;
}

}  // namespace

bool DecodeStoredName(const std::string& stored, uint32_t flags, const unsigned char* centralExtra,
                      size_t extraLength, std::wstring& name)
{
    if (flags & kUtf8NameFlag)
        return ConvertUtf8(stored, name);
    std::string utf8;
    if (FindUnicodePath(stored, centralExtra, extraLength, utf8))
        return ConvertUtf8(utf8, name);
    return Convert(CP_ACP, 0, stored, name);
}
