/*
 * Turns the archive's directory into the package's item list. Each name is normalized to
 * backslashes, and the top and the manifest are left out. Files carry the size and CRC-32 the
 * directory declares, and a duplicate name keeps only its later entry. Any reader error ends the
 * walk and empties the list.
 */
#include "package_items.h"

#include "archive_reader.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

const wchar_t kManifestName[] = L"update.manifest";

}  // namespace

std::wstring PackageItemName(const wchar_t* entryName)
{
    std::wstring name;
    for (const wchar_t* p = entryName; *p != L'\0'; ++p) {
        const wchar_t c = *p == L'/' ? L'\\' : *p;
        // A separator is kept only after a non-separator, so leading and doubled ones vanish:
        // "/data//sub/" becomes "data\sub\", and the trailing one is popped below.
        if (c != L'\\' || (!name.empty() && name.back() != L'\\'))
            name += c;
    }
    if (!name.empty() && name.back() == L'\\')
        name.pop_back();
    return name;
}

bool IsPackageManifest(const std::wstring& itemName)
{
    return CompareStringOrdinal(itemName.c_str(), static_cast<int>(itemName.size()), kManifestName,
                                -1, TRUE) == CSTR_EQUAL;
}

std::wstring PackageNameKey(std::wstring name)
{
    if (!name.empty())
        CharUpperBuffW(&name[0], static_cast<DWORD>(name.size()));
    return name;
}

namespace {

// A name that comes twice was written twice; the disk holds the later one.
// Found through hashes of the names, so thousands of names are not copied.
void KeepLastOfEachName(std::vector<PackageItem>& items)
{
    std::vector<std::pair<size_t, size_t>> hashes;  // (hash of the name, index)
    for (size_t i = 0; i < items.size(); ++i)
        hashes.emplace_back(std::hash<std::wstring>()(PackageNameKey(items[i].name)), i);
    std::sort(hashes.begin(), hashes.end());
    std::vector<bool> dropped(items.size(), false);
    // Pairs sort by hash and then by index, so within a run of equal hashes i comes before every
    // j, and a match marks the earlier entry. With "A" at 0 and "a" at 2, index 0 is dropped.
    // Different names that share a hash compare unequal, and both stay.
    for (size_t i = 0; i + 1 < hashes.size(); ++i) {
        for (size_t j = i + 1; j < hashes.size() && hashes[j].first == hashes[i].first; ++j) {
            if (PackageNameKey(items[hashes[i].second].name) == PackageNameKey(items[hashes[j].second].name))
                dropped[hashes[i].second] = true;  // a later one of the same name follows
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (dropped[i])
            continue;
        if (kept != i)  // a string moved onto itself would come out empty
            items[kept] = std::move(items[i]);
        ++kept;
    }
    items.resize(kept);
}

int32_t ReadItem(HARCHIVE archive, int32_t index, PackageItem& item)
{
    ArchiveEntry entry = {};
    int32_t result = GetEntry(archive, index, entry);
    if (result != ArcOk)
        return result;
    item = PackageItem{PackageItemName(entry.name), (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, 0, 0};
    EntryCheck check = {};
    // Folders skip the check and keep size and CRC 0, so their result stays the one GetEntry gave.
    if (!item.folder && (result = GetEntryCheck(archive, index, check)) == ArcOk) {
        item.size = check.size;
        item.crc = check.crc;
    }
    return result;
}

}  // namespace

int32_t ListPackageItems(const std::wstring& archivePath, std::vector<PackageItem>& items)
{
    items.clear();
    const ScopedArchive archive(OpenArchive(archivePath.c_str()));
    if (!archive)
        return ArcCannotOpen;
    ArchiveEntry count = {};
    int32_t result = GetEntry(archive.get(), -1, count);
    for (int32_t index = 0; result == ArcOk && index < count.index; ++index) {
        PackageItem item;
        result = ReadItem(archive.get(), index, item);
        // Empty: the package's top itself.
        if (result == ArcOk && !item.name.empty() && !IsPackageManifest(item.name))
            items.push_back(std::move(item));
    }
    // On any failure the partial list is cleared, so the caller gets all items or none.
    if (result != ArcOk)
        items.clear();
    KeepLastOfEachName(items);
    return result;
}
