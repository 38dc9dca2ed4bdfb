#include "update_install.h"

#include "common/command_runner.h"
#include "common/file_version.h"
#include "common/program_folder.h"
#include "common/text_conversion.h"
#include "common/uninstall_entry.h"
#include "folder_tree.h"
#include "package_verification.h"
#include "replace_recovery.h"
#include "running_product.h"
#include "staging_check.h"
#include "staging_folder.h"
#include "update_log.h"

#include <utility>

namespace {

constexpr DWORD kProductStopMs = 10000;

std::wstring StagingFolderOf(const std::wstring& folder)
{
    return folder + L"\\skin";
}

}  // namespace

std::string BuildXcopyCommand(const std::string& unpackFolder, const std::string& programFolder)
{
    return std::string("Xcopy ") + "\"" + unpackFolder + "\"" + "  " + "\"" + programFolder +
           "\"" + "  " + "/e /i /h /y";
}

UpdateInstall::UpdateInstall(const ProductLock* lock, ReplaceSeam seam)
    : m_lock(lock), m_seam(std::move(seam))
{
}

std::optional<UpdateInstall::CheckedPackage> UpdateInstall::Checked(const std::wstring& folder,
                                                                    const UpdatePublicKey& key,
                                                                    std::string& reason)
{
    CheckedPackage checked{folder, OpenPackageUnchangeable(folder + L"\\update.zip"), {}};
    if (!checked.held) {
        reason = "the package cannot be opened";
        return std::nullopt;
    }
    if (!VerifyPackage(checked.held.Get(), key, InstalledRelease(), checked.manifest, reason))
        return std::nullopt;
    return checked;
}

void UpdateInstall::CheckPackage(const std::wstring& folder, const UpdatePublicKey& key)
{
    std::string reason;
    m_checked = Checked(folder, key, reason);
}

InstallStart UpdateInstall::Start(const std::wstring& folder,
                                  const std::optional<UpdatePublicKey>& key)
{
    // Two replaces never overlap: the one started before is checked first.
    if (m_replace && Finish() != ReplaceOutcome::Replaced)
        return InstallStart::EarlierFailed;
    m_folder = folder;
    // A replace left half-done (one whose restore could not complete) is
    // finished or undone before a new one may start.
    if (RecoverInterruptedReplace(folder, GetProgramPathW()) == Recovery::Incomplete)
        return InstallStart::FolderNotWhole;
    std::vector<PackageItem> package;
    std::string reason;
    if (!StagePackage(key, package, reason)) {
        RemoveFolderTree(StagingFolderOf(folder));
        AppendUpdateLog(folder, "install", "refused", reason);
        return InstallStart::Refused;
    }
    if (!StartReplace(std::move(package))) {
        AppendUpdateLog(folder, "install", "failed", "a file of the product cannot be moved aside");
        m_outcome = m_replace->Outcome();
        m_replace.reset();
        return InstallStart::NotMovedAside;
    }
    return InstallStart::CopyStarted;
}

// Unpacks the package into an emptied "skin" and checks it, each step only
// after the one before passed. With a key the package is kept open from its
// check to its unpacking, so nothing can change it in between, and what was
// unpacked must be what its signed manifest lists.
bool UpdateInstall::StagePackage(const std::optional<UpdatePublicKey>& key,
                                 std::vector<PackageItem>& package, std::string& reason)
{
    const std::wstring archive = m_folder + L"\\update.zip";
    const std::wstring unpackFolder = StagingFolderOf(m_folder);
    m_packageRelease = 0;
    // Only this package's files may be copied, not what an earlier unpack left.
    if (!EmptyStagingFolder(unpackFolder, reason))
        return false;
    // Checked when its download ended, or now; either way held open until
    // this start has unpacked it. An install from the kit meanwhile may have
    // raised the installed release.
    std::optional<CheckedPackage> checked = std::exchange(m_checked, std::nullopt);
    if (key) {
        if (!checked || checked->folder != m_folder)
            checked = Checked(m_folder, *key, reason);
        if (!checked || !ReleaseNotOlder(checked->manifest.release, InstalledRelease(), reason))
            return false;
    }
    const PackageManifest manifest = checked ? std::move(checked->manifest) : PackageManifest();
    // The files' hashes are needed only to hold them against a signed manifest.
    if (!m_unpacker.UnzipPackage(unpackFolder, archive, key.has_value())) {
        reason = "unpacking failed, archive reader result " +
                 std::to_string(m_unpacker.m_nArchiveResult);
        return false;
    }
    if (key && !StagingMatchesManifest(unpackFolder, manifest, m_unpacker.Written(), reason))
        return false;
    if (ListPackageItems(archive, package) != ArcOk) {
        reason = "the package's entries cannot be listed";
        return false;
    }
    if (PackageIsOlder(key)) {
        reason = "its Morvane.exe is older than the installed one";
        return false;
    }
    m_packageRelease = manifest.release;
    return true;
}

// An older signed package, replayed, must not take a fix back.
bool UpdateInstall::PackageIsOlder(const std::optional<UpdatePublicKey>& key) const
{
    return key && IsOlderVersion(StagingFolderOf(m_folder) + L"\\Morvane.exe",
                                 m_folder + L"\\Morvane.exe");
}

// The user asked for the new version, so the old one is stopped: its image
// must be free to be replaced. Whatever the copy will overwrite is moved
// aside first, then the copy starts.
bool UpdateInstall::StartReplace(std::vector<PackageItem> package)
{
    const std::wstring unpackFolder = StagingFolderOf(m_folder);
    StopProduct(m_folder, kProductStopMs);
    m_replace.emplace(m_folder, unpackFolder, std::move(package), GetProgramPathW(), m_seam);
    if (!m_replace->Prepare())
        return false;
    std::string skin, folder;
    WideToAnsi(unpackFolder, skin);
    WideToAnsi(m_folder, folder);
    // Xcopy from the system folder, never a planted one beside the updater.
    // Its process is kept: the copy is checked, and "delskin.bat" may run,
    // only once it has ended.
    // A copy that outlives this updater holds the folder's lock, so the
    // next updater waits until it has ended.
    m_copy = StartCommand(BuildXcopyCommand(skin, folder), L"xcopy.exe",
                          m_lock ? m_lock->Handle() : nullptr);
    return true;
}

ReplaceOutcome UpdateInstall::Finish()
{
    DWORD exitCode = 1;
    const bool copied = m_copy && GetExitCodeProcess(m_copy.Get(), &exitCode) && exitCode == 0;
    m_copy.Reset();
    m_outcome = m_replace ? m_replace->Finish(copied) : ReplaceOutcome::Replaced;
    m_replace.reset();
    if (m_outcome == ReplaceOutcome::Replaced) {
        RemoveFolderTree(StagingFolderOf(m_folder));
        // The list of installed programs shows the new version and size,
        // and no older package installs after this one.
        RefreshUninstallEntry(m_folder);
        if (m_packageRelease != 0)
            RecordInstalledRelease(m_packageRelease);
    }
    AppendUpdateLog(m_folder, "install",
                    m_outcome == ReplaceOutcome::Replaced   ? "done"
                    : m_outcome == ReplaceOutcome::Restored ? "failed, the old version restored"
                                                            : "failed, restoring failed too: the backup stays",
                    m_packageRelease != 0 ? "release " + std::to_string(m_packageRelease) : "");
    return m_outcome;
}

bool UpdateInstall::CopyRunning() const
{
    return m_copy && WaitForSingleObject(m_copy.Get(), 0) == WAIT_TIMEOUT;
}
