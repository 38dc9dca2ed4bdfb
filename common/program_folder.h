#pragma once
#include <string>

// Full path of the running program without its last "\" and the file name
// behind it; empty when Windows cannot tell the path.
std::string GetProgramFolder();

// Full path of the running program's own file, in UTF-16; empty when
// Windows cannot tell it.
std::wstring GetProgramPathW();

// The program's folder in UTF-16 (without its last "\"), which names the
// folder even where the code page cannot.
std::wstring GetProgramFolderW();

// The cut itself, exposed for tests: the text before the last "\" character
// (a double-byte character whose second byte is 0x5C is not a separator).
std::string FolderOfPath(const std::string& path);
