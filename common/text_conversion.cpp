/*
 * Converts between the system code page and UTF-16 in two passes: the first asks Windows for the
 * length, the second converts into a buffer of that size. `out` is assigned only once both passes
 * succeed. IntToWide formats the digits in ANSI, then widens them.
 */
#include "text_conversion.h"

#include <windows.h>

#include <cstdio>
#include <vector>

bool AnsiToWide(const std::string& in, std::wstring& out)
{
    int n = MultiByteToWideChar(CP_ACP, 0, in.c_str(), -1, nullptr, 0);
    if (n == 0)
        return false;
    // With -1 as the input length, n counts the terminating null as well; the one extra element is
    // spare.
    std::vector<wchar_t> buffer(static_cast<size_t>(n) + 1, L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, in.c_str(), -1, buffer.data(), n) == 0)
        return false;
    out = buffer.data();
    return true;
}

bool WideToAnsi(const std::wstring& in, std::string& out)
{
    int n = WideCharToMultiByte(CP_ACP, 0, in.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n == 0)
        return false;
    std::vector<char> buffer(static_cast<size_t>(n) + 1, '\0');
    if (WideCharToMultiByte(CP_ACP, 0, in.c_str(), -1, buffer.data(), n, nullptr, nullptr) == 0)
        return false;
    out = buffer.data();
    return true;
}

bool WideToAnsiExact(const std::wstring& in, std::string& out)
{
    // Without WC_NO_BEST_FIT_CHARS a character may silently become a
    // look-alike ("ā" as "a"), which names another file just as well.
    // UTF-8 holds every character and takes no used-default flag.
    const bool utf8 = GetACP() == CP_UTF8;
    // Outside UTF-8, usedDefault reports a character that became the default one. The UTF-8 code
    // page refuses a used-default pointer, so it is null there and only invalid UTF-16, such as a
    // lone surrogate, fails the conversion.
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultFlag = utf8 ? nullptr : &usedDefault;
    int n = WideCharToMultiByte(CP_ACP, flags, in.c_str(), -1, nullptr, 0, nullptr, usedDefaultFlag);
    if (n == 0 || usedDefault)
        return false;
    std::vector<char> buffer(static_cast<size_t>(n) + 1, '\0');
    if (WideCharToMultiByte(CP_ACP, flags, in.c_str(), -1, buffer.data(), n, nullptr,
                            usedDefaultFlag) == 0 ||
        usedDefault)
        return false;
    out = buffer.data();
    return true;
}

std::wstring IntToWide(int32_t value)
{
    char digits[32] = {};
    // An int32 needs at most 11 characters ("-2147483648"), well inside 32; should the widening
    // fail, the text stays empty.
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
    std::wstring text;
    AnsiToWide(digits, text);
    return text;
}
