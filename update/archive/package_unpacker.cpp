#include "package_unpacker.h"

#include <windows.h>

#include <unordered_map>

namespace {

// "data//sub/" as the program folder names it: "data\sub".
std::wstring ItemName(const wchar_t* entryName)
{
    std::wstring name;
    for (const wchar_t* p = entryName; *p != L'\0'; ++p) {
        const wchar_t c = *p == L'/' ? L'\\' : *p;
        if (c != L'\\' || (!name.empty() && name.back() != L'\\'))
            name += c;
    }
    if (!name.empty() && name.back() == L'\\')
        name.pop_back();
    return name;
}

// Windows file names compare without case.
std::wstring CaseKey(std::wstring name)
{
    if (!name.empty())
        CharUpperBuffW(&name[0], static_cast<DWORD>(name.size()));
    return name;
}

// A name that comes twice was written twice; the disk holds the later one.
void KeepLastOfEachName(std::vector<PackageItem>& items)
{
    std::unordered_map<std::wstring, size_t> last;
    for (size_t i = 0; i < items.size(); ++i)
        last[CaseKey(items[i].name)] = i;
    std::vector<PackageItem> kept;
    for (size_t i = 0; i < items.size(); ++i) {
        if (last[CaseKey(items[i].name)] == i)
            kept.push_back(items[i]);
    }
    items.swap(kept);
}

// The whole package must fit the drive before its first byte is written: a
// disk that fills halfway would leave a half-unpacked folder to be copied
// over the product.
int32_t CheckFreeSpace(HARCHIVE archive, const std::wstring& folder)
{
    uint64_t declared = 0;
    int32_t result = GetDeclaredSize(archive, declared);
    ULARGE_INTEGER available = {};
    if (result == ArcOk && GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr) &&
        declared > available.QuadPart)
        result = ArcNoSpace;
    return result;
}

}  // namespace

bool CPackageUnpacker::UnzipPackage(const std::wstring& folder, const std::wstring& archive)
{
    m_package.clear();
    if (folder.empty() || archive.empty())
        return false;
    if (!FolderExists(folder) && !CreateFolderTree(folder))
        return false;
    m_hArchive = OpenArchive(archive.c_str());
    if (m_hArchive == nullptr) {
        m_nArchiveResult = ArcCannotOpen;
        return false;
    }
    m_nArchiveResult = SetBaseFolder(m_hArchive, folder.c_str());
    if (m_nArchiveResult == ArcOk)
        m_nArchiveResult = GetEntry(m_hArchive, -1, m_archiveEntry);
    if (m_nArchiveResult == ArcOk)
        m_nArchiveResult = CheckFreeSpace(m_hArchive, folder);
    const int32_t count = m_archiveEntry.index;
    // The first failure ends the unpacking; what was written stays.
    for (int32_t index = 0; m_nArchiveResult == ArcOk && index < count; ++index) {
        m_nArchiveResult = GetEntry(m_hArchive, index, m_archiveEntry);
        if (m_nArchiveResult == ArcOk)
            m_nArchiveResult = ExtractEntry(m_hArchive, index, m_archiveEntry.name);
        if (m_nArchiveResult == ArcOk)
            m_nArchiveResult = RecordItem(index);
    }
    CloseArchive(m_hArchive);
    m_hArchive = nullptr;
    if (m_nArchiveResult != ArcOk)
        m_package.clear();
    KeepLastOfEachName(m_package);
    return m_nArchiveResult == ArcOk;
}

int32_t CPackageUnpacker::RecordItem(int32_t index)
{
    PackageItem item = {ItemName(m_archiveEntry.name),
                        (m_archiveEntry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, 0, 0};
    if (!item.folder) {
        EntryCheck check = {};
        int32_t result = GetEntryCheck(m_hArchive, index, check);
        if (result != ArcOk)
            return result;
        item.size = check.size;
        item.crc = check.crc;
    }
    if (!item.name.empty())  // empty: the package's top itself
        m_package.push_back(item);
    return ArcOk;
}

bool CPackageUnpacker::FolderExists(const std::wstring& path)
{
    std::wstring pattern = path;
    if (pattern.empty() || pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L"*.*";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE)) != 0;
}

bool CPackageUnpacker::CreateFolderTree(const std::wstring& path)
{
    std::wstring full = path;
    if (full.empty() || full.back() != L'\\')
        full += L'\\';
    // Every level from the drive down; levels that exist simply fail.
    BOOL created = FALSE;
    for (size_t at = full.find(L'\\'); at != std::wstring::npos; at = full.find(L'\\', at + 1))
        created = CreateDirectoryW(full.substr(0, at).c_str(), nullptr);
    return created != FALSE;
}
