#pragma once
// Names of files and folders as Windows treats them.
#include <string>

// "." or "..", which a folder listing returns besides the real entries.
bool IsDotEntry(const wchar_t* name);
// Without case, as the file system compares names.
bool SameName(const std::wstring& a, const std::wstring& b);
// What follows the last "\" or "/"; the whole path when there is none.
std::wstring FileNameOf(const std::wstring& path);
// What precedes the last "\" or "/"; empty when there is none.
std::wstring FolderOf(const std::wstring& path);
