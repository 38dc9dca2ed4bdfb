/*
 * Checks an unpacked staging folder against a package manifest. Every entry on disk is looked up
 * by the key PackageNameKey makes of its relative name. Folders need only be folders, while files
 * must match the manifest's size and the digest that unpacking recorded. Walk marks each manifest
 * item it meets, and AllSeen then reports any item the disk lacked. Walk must therefore run to the
 * end before AllSeen.
 */
#include "staging_check.h"

#include "archive/package_items.h"
#include "common/file_names.h"
#include "common/scoped_handle.h"

#include <windows.h>

#include <map>
#include <set>

namespace {

class StagingWalk {
public:
    StagingWalk(const PackageManifest& manifest, const std::vector<UnpackedFile>& written)
        : m_manifest(manifest)
    {
        for (size_t i = 0; i < manifest.items.size(); ++i)
            m_listed.emplace(PackageNameKey(manifest.items[i].name), i);
        for (const UnpackedFile& file : written)
            m_digests[PackageNameKey(file.name)] = file.digest;  // the later write is on disk
    }

    // Every entry below the folder; stops at the first that is not listed
    // as it is.
    bool Walk(const std::wstring& folder, const std::wstring& prefix, std::string& reason)
    {
        WIN32_FIND_DATAW found;
        ScopedFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &found));
        // Even an empty folder yields its dot entries, so failure here means the folder, top or
        // nested, cannot be listed.
        if (!search) {
            reason = "staging folder cannot be read";
            return false;
        }
        do {
            if (IsDotEntry(found.cFileName))
                continue;
            const std::wstring name = found.cFileName;
            const std::wstring relative = prefix + name;
            const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // For example, high 1 and low 0 give 4294967296 bytes.
            const uint64_t size = static_cast<uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
            // The entry is matched before its folder is entered, so an unlisted folder fails
            // without walking its contents. Nested names are built with backslashes.
            if (!Matches(relative, isFolder, size, reason) ||
                (isFolder && !Walk(folder + L"\\" + name, relative + L"\\", reason)))
                return false;
        } while (FindNextFileW(search.Get(), &found));
        return true;
    }

    bool AllSeen(std::string& reason) const
    {
        for (size_t i = 0; i < m_manifest.items.size(); ++i) {
            if (m_seen.count(i) == 0) {
                reason = "manifest: " + NameForLog(m_manifest.items[i].name) + " is missing";
                return false;
            }
        }
        return true;
    }

private:
    bool Matches(const std::wstring& relative, bool isFolder, uint64_t size, std::string& reason)
    {
        const std::wstring key = PackageNameKey(relative);
        const auto listed = m_listed.find(key);
        if (listed == m_listed.end()) {
            reason = "manifest: " + NameForLog(relative) + " is not in it";
            return false;
        }
        const ManifestItem& item = m_manifest.items[listed->second];
        const auto digest = m_digests.find(key);
        // A file the unpacking never reported has no digest and therefore differs, even when its
        // size is right.
        const bool same = item.folder ? isFolder
                                      : !isFolder && item.size == size &&
                                            digest != m_digests.end() && digest->second == item.digest;
        if (!same) {
            reason = "manifest: " + NameForLog(relative) + " differs";
            return false;
        }
        m_seen.insert(listed->second);
        return true;
    }

    const PackageManifest& m_manifest;
    std::map<std::wstring, size_t> m_listed;
    std::map<std::wstring, Sha256Digest> m_digests;
    std::set<size_t> m_seen;
};

}  // namespace

bool StagingMatchesManifest(const std::wstring& folder, const PackageManifest& manifest,
                            const std::vector<UnpackedFile>& written, std::string& reason)
{
    StagingWalk walk(manifest, written);
    // The reason holds the first failure, whether from the walk or from the missing-item check.
    return walk.Walk(folder, L"", reason) && walk.AllSeen(reason);
}
