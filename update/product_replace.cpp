#include "product_replace.h"

#include "common/file_names.h"
#include "common/scoped_handle.h"
#include "replace_files.h"
#include "replace_recovery.h"

#include <windows.h>
#include <zlib.h>

#include <set>
#include <utility>

namespace {

const wchar_t kBackupFolderName[] = L"update.backup";
constexpr DWORD kCheckBufferBytes = 1024 * 1024;
constexpr int kMostAsideNames = 100;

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

CProductReplace::CProductReplace(std::wstring programFolder, std::wstring stagingFolder,
                                 std::vector<PackageItem> package, std::wstring updaterPath,
                                 ReplaceSeam seam)
    : m_folder(std::move(programFolder)), m_package(std::move(package)),
      m_updater(std::move(updaterPath)), m_seam(std::move(seam))
{
    m_journal.staging = FileNameOf(stagingFolder);
}

bool CProductReplace::Prepare()
{
    m_journal.backup = FileNameOf(ChooseBackupFolder());
    // Nothing has changed yet when the plan or its journal fails.
    if (!Plan() || !WriteJournal(m_folder, m_journal)) {
        m_outcome = ReplaceOutcome::Restored;
        return false;
    }
    if (!Reached(ReplaceStep::JournalWritten))
        return Interrupt();
    if (!m_journal.updater.empty()) {
        if (!CopyUpdater())
            return Fail();
        if (!Reached(ReplaceStep::UpdaterCopied))
            return Interrupt();
        if (!PutUpdaterCopyInPlace())
            return Fail();
        if (!Reached(ReplaceStep::UpdaterReplaced))
            return Interrupt();
    }
    for (const std::wstring& name : m_journal.moved) {
        if (!MoveAside(name))
            return Fail();
        if (!Reached(ReplaceStep::FileMovedAside))
            return Interrupt();
    }
    return true;
}

// Which files go aside and which the package adds, and the updater's own
// file, which stays in place throughout: a copy of it takes its name.
bool CProductReplace::Plan()
{
    if (BringsUpdater()) {
        m_journal.updater = FileNameOf(m_updater);
        m_journal.updaterAside = FreeAsideName();
        if (m_journal.updaterAside.empty())
            return false;
    }
    ListAddedFolders();
    for (const PackageItem& item : m_package) {
        if (item.folder || (!m_journal.updater.empty() && SameName(item.name, m_journal.updater)))
            continue;
        const DWORD attributes = GetFileAttributesW(InProduct(item.name).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            m_journal.added.push_back(item.name);
        else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return false;  // a folder the copy cannot write a file over
        else
            m_journal.moved.push_back(item.name);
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
        bool used = PathExists(InProduct(name));
        for (const std::wstring& top : taken)
            used = used || SameName(top, name);
        if (!used)
            return InProduct(name);
    }
}

// An earlier replace of this same run has renamed the running image to
// "update.exe.old", which cannot be replaced while it runs: the updater the
// package brought then goes aside under a number.
std::wstring CProductReplace::FreeAsideName() const
{
    for (int n = 0; n < kMostAsideNames; ++n) {
        std::wstring name = FileNameOf(UpdaterLeftover(m_updater));
        if (n > 0)
            name += L"." + std::to_wstring(n);
        if (RemoveFileIfThere(InProduct(name)))
            return name;
    }
    return std::wstring();
}

bool CProductReplace::BringsUpdater() const
{
    if (m_updater.empty() || !SameName(FolderOf(m_updater), m_folder) || !PathExists(m_updater))
        return false;
    for (const PackageItem& item : m_package) {
        if (!item.folder && SameName(item.name, FileNameOf(m_updater)))
            return true;
    }
    return false;
}

void CProductReplace::ListAddedFolders()
{
    std::set<std::wstring> seen;
    for (const PackageItem& item : m_package) {
        const std::wstring folder = item.folder ? item.name : FolderOf(item.name);
        for (const std::wstring& level : FolderLevels(folder)) {
            if (seen.insert(level).second && !PathExists(InProduct(level)))
                m_journal.addedFolders.push_back(level);
        }
    }
}

// The running updater's image cannot be overwritten, but it can be renamed.
// A whole copy of it is made first and renamed into its place right after,
// so the folder never lacks a startable updater; the copy then writes the
// package's one over that copy.
bool CProductReplace::CopyUpdater()
{
    return CopyFileW(m_updater.c_str(), UpdaterCopy(m_updater).c_str(), FALSE) != FALSE;
}

bool CProductReplace::PutUpdaterCopyInPlace()
{
    return MoveFileExW(m_updater.c_str(), InProduct(m_journal.updaterAside).c_str(), 0) &&
           MoveFileExW(UpdaterCopy(m_updater).c_str(), m_updater.c_str(), 0);
}

// Each level once: thousands of files share a few folders.
bool CProductReplace::MakeBackupFolder(const std::wstring& folder)
{
    if (m_backupFolders.count(folder) != 0)
        return true;
    if (!folder.empty() && !MakeBackupFolder(FolderOf(folder)))
        return false;
    const std::wstring path = folder.empty() ? InProduct(m_journal.backup) : InBackup(folder);
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    m_backupFolders.insert(folder);
    return true;
}

bool CProductReplace::MoveAside(const std::wstring& name)
{
    // No copy allowed: on the same volume a move is a rename, and it fails
    // at once for a file another program holds open.
    return MakeBackupFolder(FolderOf(name)) &&
           MoveFileExW(InProduct(name).c_str(), InBackup(name).c_str(), 0);
}

ReplaceOutcome CProductReplace::Finish(bool copySucceeded)
{
    if (!copySucceeded || !CopyIsWhole()) {
        m_outcome = Restore();
        return m_outcome;
    }
    // Unless the journal says the copy is whole, a recovery would take the
    // old version back: the backup may go only once it does.
    m_journal.verified = true;
    if (!WriteJournal(m_folder, m_journal)) {
        m_journal.verified = false;
        m_outcome = Restore();
        return m_outcome;
    }
    if (!Reached(ReplaceStep::CopyVerified)) {
        m_outcome = ReplaceOutcome::Interrupted;
        return m_outcome;
    }
    // What cannot be removed now (an old image still running) the next
    // start removes; the new version is whole either way.
    bool stopped = false;
    RemoveReplaceLeftovers(m_folder, m_journal, m_updater, [this, &stopped](ReplaceStep step) {
        stopped = stopped || !Reached(step);
        return !stopped;
    });
    m_outcome = stopped ? ReplaceOutcome::Interrupted : ReplaceOutcome::Replaced;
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

bool CProductReplace::Fail()
{
    m_outcome = Restore();
    return false;
}

bool CProductReplace::Interrupt()
{
    m_outcome = ReplaceOutcome::Interrupted;
    return false;
}

// A restore that cannot complete keeps backup and journal: the next start
// tries again, and the backup may hold the only copy of a file.
ReplaceOutcome CProductReplace::Restore()
{
    if (!RollBackReplace(m_folder, m_journal, m_updater))
        return ReplaceOutcome::RestoreFailed;
    RemoveReplaceLeftovers(m_folder, m_journal, m_updater);
    return ReplaceOutcome::Restored;
}
