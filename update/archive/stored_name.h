#pragma once
// The text of an entry's stored name. Archivers that write UTF-8 names say so
// with general purpose flag bit 11, or keep a code-page name and add an
// Info-ZIP Unicode Path field (0x7075) beside it; every other name is in the
// system's ANSI code page.
#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t kUtf8NameFlag = 0x800;
constexpr uint16_t kUnicodePathTag = 0x7075;

// False when the bytes are no text in the encoding they claim (then the name
// is refused, never guessed).
bool DecodeStoredName(const std::string& stored, uint32_t flags, const unsigned char* centralExtra,
                      size_t extraLength, std::wstring& name);
