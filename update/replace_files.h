#pragma once
// The file steps a replace and its recovery share: removals that leave a
// read-only mark no say, and comparisons of what is on disk.
#include <string>

bool PathExists(const std::wstring& path);
bool IsFolder(const std::wstring& path);
// True when nothing is left there (a missing file is no failure).
bool RemoveFileIfThere(const std::wstring& path);
// A file that kept a read-only mark would refuse to be replaced or deleted.
bool ClearAttributes(const std::wstring& path);
bool SameBytes(const std::wstring& a, const std::wstring& b);
