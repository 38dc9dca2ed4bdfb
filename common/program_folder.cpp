/*
 * Asks Windows for the running program's path with a buffer that grows until the path fits, then
 * cuts it before its last backslash. The ANSI cut steps over double-byte characters; the UTF-16
 * one goes through FolderOf.
 */
#include "program_folder.h"

#include "file_names.h"

#include <windows.h>

#include <vector>

namespace {

// Grows until the whole path fits: a cut path would name another folder.
template <typename Char, typename Call>
std::basic_string<Char> ModulePath(Call getModuleFileName)
{
    std::vector<Char> buffer(256, Char());
    for (;;) {
        DWORD n = getModuleFileName(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return std::basic_string<Char>();
        // Windows fills the whole buffer when the path is cut, so a result of size - 1 or more is
        // not trusted; the buffer doubles 256, 512, and so on up to 32768, past which the path is
        // given up as empty.
        if (n < buffer.size() - 1)
            return std::basic_string<Char>(buffer.data(), n);
        if (buffer.size() >= 32768)
            return std::basic_string<Char>();
        buffer.assign(buffer.size() * 2, Char());
    }
}

}  // namespace

std::string FolderOfPath(const std::string& path)
{
    size_t lastSeparator = std::string::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(path[i]);
        if (IsDBCSLeadByte(byte) && i + 1 < path.size()) {
            ++i;  // the trail byte may be 0x5C without being a separator
            continue;
        }
        if (byte == '\\')
            lastSeparator = i;
    }
    // With no backslash the path comes back unchanged; "C:\a\b.exe" gives "C:\a".
    return lastSeparator == std::string::npos ? path : path.substr(0, lastSeparator);
}

std::string GetProgramFolder()
{
    return FolderOfPath(ModulePath<char>(GetModuleFileNameA));
}

std::wstring GetProgramPathW()
{
    return ModulePath<wchar_t>(GetModuleFileNameW);
}

std::wstring GetProgramFolderW()
{
    return FolderOf(GetProgramPathW());
}
