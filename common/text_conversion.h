#pragma once
// ANSI (the system code page) and UTF-16 texts, and the decimal text of an int.
#include <cstdint>
#include <string>

// Both leave `out` untouched and return false when Windows cannot convert.
bool AnsiToWide(const std::string& in, std::wstring& out);
bool WideToAnsi(const std::wstring& in, std::string& out);
// WideToAnsi that refuses rather than replaces: false, with `out` untouched,
// when a character has no exact equivalent in the code page (a default
// character or a look-alike would stand for it).
bool WideToAnsiExact(const std::wstring& in, std::string& out);

std::wstring IntToWide(int32_t value);
