#pragma once
// What a program of the kit needs beside it. Started without it (install.exe
// copied out of its kit, an uninstaller whose skin was deleted), a program
// says what is missing and what to do, instead of ending without a word.
#include <string>
#include <vector>

struct KitPart {
    const wchar_t* path;  // relative to the program's folder: "Install\setup.bat"
    bool folder;          // a folder ("Vemora"), not a file
};

// The full paths of the parts that are not in the folder as what they must be.
std::vector<std::wstring> MissingParts(const std::wstring& folder, const std::vector<KitPart>& parts);

// "<program>不完整：找不到 <path>、<path>。<advice>"
std::wstring MissingPartsText(const std::wstring& program, const std::vector<std::wstring>& missing,
                              const std::wstring& advice);

// Looks beside the running program; when a part is missing, tells it in a
// message box titled "提示框" and gives false. The folder is taken in UTF-16,
// so a part is never reported missing only because the code page cannot
// spell its path.
bool KitPartsPresent(const std::wstring& program, const std::vector<KitPart>& parts,
                     const std::wstring& advice);
