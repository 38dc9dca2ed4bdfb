#include "product_replace.h"

#include "common/scoped_handle.h"
#include "folder_tree.h"

#include <windows.h>
#include <zlib.h>

#include <set>
#include <utility>

namespace {

const wchar_t kBackupFolderName[] = L"update.backup";
constexpr DWORD kCheckBufferBytes = 1024 * 1024;

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameName(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring FileNameOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring TopName(const std::wstring& name)
{
    return name.substr(0, name.find(L'\\'));
}

// Every level of a folder path below an existing base: "a", "a\b", "a\b\c".
std::vector<std::wstring> FolderLevels(const std::wstring& folder)
{
    std::vector<std::wstring> levels;
    for (size_t at = folder.find(L'\\'); at != std::wstring::npos; at = folder.find(L'\\', at + 1))
        levels.push_back(folder.substr(0, at));
    if (!folder.empty())
        levels.push_back(folder);
    return levels;
}

// A file that kept a read-only mark would refuse to be replaced or deleted.
bool ClearAttributes(const std::wstring& path)
{
    return !Exists(path) || SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

bool RemoveFileIfThere(const std::wstring& path)
{
    return !Exists(path) || (ClearAttributes(path) && DeleteFileW(path.c_str()));
}

bool HasSizeAndCrc(const std::wstring& path, uint64_t size, uint32_t crc,
                   std::vector<unsigned char>& buffer)
{
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER length = {};
    if (!file || !GetFileSizeEx(file.Get(), &length) ||
        static_cast<uint64_t>(length.QuadPart) != size)
        return false;
    uLong sum = crc32(0L, Z_NULL, 0);
    DWORD got = 0;
    while (ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
           got > 0)
        sum = crc32(sum, buffer.data(), got);
    return static_cast<uint32_t>(sum) == crc;
}

}  // namespace

std::wstring UpdaterLeftover(const std::wstring& updaterPath)
{
    return updaterPath + L".old";
}

void RemoveUpdaterLeftover(const std::wstring& updaterPath)
{
    if (!updaterPath.empty())
        RemoveFileIfThere(UpdaterLeftover(updaterPath));
}

CProductReplace::CProductReplace(std::wstring programFolder, std::vector<PackageItem> package,
                                 std::wstring updaterPath)
    : m_folder(std::move(programFolder)), m_package(std::move(package)),
      m_updater(std::move(updaterPath))
{
}

bool CProductReplace::Prepare()
{
    m_backup = ChooseBackupFolder();
    ListAddedFolders();
    if (!FreeUpdaterFile()) {
        m_outcome = Restore();
        return false;
    }
    for (const PackageItem& item : m_package) {
        if (item.folder)
            continue;
        const DWORD attributes = GetFileAttributesW(InProduct(item.name).c_str());
        bool ready = true;
        if (attributes == INVALID_FILE_ATTRIBUTES)
            m_addedFiles.push_back(item.name);
        else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            ready = false;  // a folder the copy cannot write a file over
        else
            ready = MoveAside(item.name);
        if (!ready) {
            m_outcome = Restore();
            return false;
        }
    }
    return true;
}

// A name neither the program folder nor the package uses, so the copy can
// never write into the backup.
std::wstring CProductReplace::ChooseBackupFolder() const
{
    std::set<std::wstring> taken;
    for (const PackageItem& item : m_package)
        taken.insert(TopName(item.name));
    for (int n = 0;; ++n) {
        std::wstring name = kBackupFolderName;
        if (n > 0)
            name += L"." + std::to_wstring(n);
        bool used = Exists(InProduct(name));
        for (const std::wstring& top : taken)
            used = used || SameName(top, name);
        if (!used)
            return InProduct(name);
    }
}

// The running updater's image cannot be overwritten, but it can be renamed.
bool CProductReplace::FreeUpdaterFile()
{
    if (m_updater.empty() || !SameName(FolderOf(m_updater), m_folder))
        return true;
    bool brought = false;
    for (const PackageItem& item : m_package)
        brought = brought || (!item.folder && SameName(item.name, FileNameOf(m_updater)));
    if (!brought || !Exists(m_updater))
        return true;
    if (!MoveFileExW(m_updater.c_str(), UpdaterLeftover(m_updater).c_str(),
                     MOVEFILE_REPLACE_EXISTING))
        return false;
    m_updaterRenamed = true;
    return true;
}

void CProductReplace::ListAddedFolders()
{
    std::set<std::wstring> seen;
    for (const PackageItem& item : m_package) {
        const std::wstring folder = item.folder ? item.name : FolderOf(item.name);
        for (const std::wstring& level : FolderLevels(folder)) {
            if (seen.insert(level).second && !Exists(InProduct(level)))
                m_addedFolders.push_back(level);
        }
    }
}

// Each level once: thousands of files share a few folders.
bool CProductReplace::MakeBackupFolder(const std::wstring& folder)
{
    if (m_backupFolders.count(folder) != 0)
        return true;
    if (!folder.empty() && !MakeBackupFolder(FolderOf(folder)))
        return false;
    const std::wstring path = folder.empty() ? m_backup : InBackup(folder);
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    m_backupFolders.insert(folder);
    return true;
}

bool CProductReplace::MoveAside(const std::wstring& name)
{
    if (!MakeBackupFolder(FolderOf(name)))
        return false;
    // No copy allowed: on the same volume a move is a rename, and it fails
    // at once for a file another program holds open.
    if (!MoveFileExW(InProduct(name).c_str(), InBackup(name).c_str(), 0))
        return false;
    m_movedAside.push_back(name);
    return true;
}

ReplaceOutcome CProductReplace::Finish(bool copySucceeded)
{
    if (copySucceeded && CopyIsWhole()) {
        RemoveFolderTree(m_backup);  // an old image still running stays until it ends
        m_outcome = ReplaceOutcome::Replaced;
    } else {
        m_outcome = Restore();
    }
    return m_outcome;
}

bool CProductReplace::CopyIsWhole() const
{
    std::vector<unsigned char> buffer(kCheckBufferBytes);
    for (const PackageItem& item : m_package) {
        const std::wstring path = InProduct(item.name);
        if (item.folder ? !IsFolder(path) : !HasSizeAndCrc(path, item.size, item.crc, buffer))
            return false;
    }
    return true;
}

// Every step is tried even after one fails, so as much as possible is back.
ReplaceOutcome CProductReplace::Restore()
{
    bool whole = true;
    for (const std::wstring& name : m_addedFiles)
        whole = RemoveFileIfThere(InProduct(name)) && whole;
    for (auto it = m_movedAside.rbegin(); it != m_movedAside.rend(); ++it) {
        const std::wstring target = InProduct(*it);
        whole = ClearAttributes(target) &&
                MoveFileExW(InBackup(*it).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) &&
                whole;
    }
    for (auto it = m_addedFolders.rbegin(); it != m_addedFolders.rend(); ++it) {
        const std::wstring folder = InProduct(*it);
        whole = (!Exists(folder) || RemoveDirectoryW(folder.c_str())) && whole;
    }
    if (m_updaterRenamed) {
        whole = RemoveFileIfThere(m_updater) &&
                MoveFileExW(UpdaterLeftover(m_updater).c_str(), m_updater.c_str(), 0) && whole;
    }
    m_addedFiles.clear();
    m_movedAside.clear();
    m_addedFolders.clear();
    m_updaterRenamed = false;
    if (!whole)
        return ReplaceOutcome::RestoreFailed;
    RemoveFolderTree(m_backup);
    return ReplaceOutcome::Restored;
}
