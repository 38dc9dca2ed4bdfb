/*
 * Checks that a kit's expected files and folders exist beside the program and names any that do
 * not in a message box. A part counts as missing when nothing is at its path, or when it is the
 * wrong kind: a file where a folder is expected, or the reverse.
 */
#include "kit_parts.h"

#include "program_folder.h"

#include <windows.h>

std::vector<std::wstring> MissingParts(const std::wstring& folder, const std::vector<KitPart>& parts)
{
    std::vector<std::wstring> missing;
    for (const KitPart& part : parts) {
        const std::wstring path = folder + L"\\" + part.path;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        const bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        if (attributes == INVALID_FILE_ATTRIBUTES || isFolder != part.folder)
            missing.push_back(path);
    }
    return missing;
}

std::wstring MissingPartsText(const std::wstring& program, const std::vector<std::wstring>& missing,
                              const std::wstring& advice)
{
    std::wstring list;
    for (const std::wstring& path : missing)
        list += (list.empty() ? L"" : L"、") + path;
    return program + L"不完整：找不到 " + list + L"。" + advice;
}

bool KitPartsPresent(const std::wstring& program, const std::vector<KitPart>& parts,
                     const std::wstring& advice)
{
    const std::vector<std::wstring> missing = MissingParts(GetProgramFolderW(), parts);
    if (missing.empty())
        return true;
    MessageBoxW(nullptr, MissingPartsText(program, missing, advice).c_str(), L"提示框", MB_OK);
    return false;
}
