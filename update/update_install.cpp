// The button's steps after a download: install, download again, or run the
// new version; and the install animation.
#include "update_install.h"

#include "common/command_runner.h"
#include "common/file_version.h"
#include "common/program_folder.h"
#include "common/text_conversion.h"
#include "common/uninstall_entry.h"
#include "common/window_frame.h"
#include "folder_tree.h"
#include "package_verification.h"
#include "running_product.h"
#include "staging_check.h"
#include "staging_folder.h"
#include "update_log.h"
#include "update_window.h"

#include <shellapi.h>

#include <utility>

namespace {

constexpr UINT_PTR kInstallTimer = 1;
constexpr UINT kInstallTimerPeriodMs = 200;
constexpr int32_t kInstallStep = 5;
constexpr DWORD kProductStopMs = 10000;

}  // namespace

std::string BuildXcopyCommand(const std::string& unpackFolder, const std::string& programFolder)
{
    return std::string("Xcopy ") + "\"" + unpackFolder + "\"" + "  " + "\"" + programFolder +
           "\"" + "  " + "/e /i /h /y";
}

int CUpdateMain::OnBtnInstallUpdate(BOOL* pbHandled)
{
    if (m_strStep == "download")
        InstallPackage();
    else if (m_strStep == "downloadzip")
        DownloadAgain();
    else if (m_strStep == "runnewvision")
        RunNewVersion();
    *pbHandled = TRUE;
    return 0;
}

// The files' hashes are needed only to hold them against a signed manifest.
bool CUpdateMain::UnzipPackage(const std::wstring& folder, const std::wstring& archive)
{
    return m_unpacker.UnzipPackage(folder, archive, m_updateKey.has_value());
}

void CUpdateMain::InstallPackage()
{
    std::wstring folder;
    AnsiToWide(m_strAppDir, folder);
    const std::wstring unpackFolder = folder + L"\\skin";
    if (!EndPendingReplace())
        return;
    // A replace left half-done (one whose restore could not complete) is
    // finished or undone before a new one may start.
    if (RecoverInterruptedReplace(folder, GetProgramPathW()) == Recovery::Incomplete) {
        ShowReplaceFailure(ReplaceOutcome::RestoreFailed);
        return;
    }
    ScopedHandle held;
    std::vector<PackageItem> package;
    std::string reason;
    if (!StagePackage(folder, held, package, reason)) {
        RemoveFolderTree(unpackFolder);
        AppendUpdateLog(folder, "install", "refused", reason);
        ShowBrokenPackage();
        return;
    }
    held.Reset();
    if (!StartReplace(folder, unpackFolder, std::move(package))) {
        AppendUpdateLog(folder, "install", "failed", "a file of the product cannot be moved aside");
        ShowReplaceFailure(m_replace->Outcome());
        m_replace.reset();
        return;
    }
    XShapeText_SetText(m_hTextDownLoadShow, L"正在安装更新....");
    XBtn_SetText(m_hBtnInstallUpdate, L"安装更新中...");
    XProgBar_SetPos(m_hProgressBar, 0);
    XEle_RedrawEle(m_hEleUpdateMain, FALSE);
    SetTimer(XWnd_GetHWND(g_hWindow), kInstallTimer, kInstallTimerPeriodMs, ForwardTimerTick);
}

// Unpacks the package into an emptied "skin" and checks it, each step only
// after the one before passed. With a key the package is kept open from its
// check to its unpacking, so nothing can change it in between, and what was
// unpacked must be what its signed manifest lists.
bool CUpdateMain::StagePackage(const std::wstring& folder, ScopedHandle& held,
                               std::vector<PackageItem>& package, std::string& reason)
{
    const std::wstring archive = folder + L"\\update.zip";
    const std::wstring unpackFolder = folder + L"\\skin";
    m_nPackageRelease = 0;
    // Only this package's files may be copied, not what an earlier unpack left.
    if (!EmptyStagingFolder(unpackFolder, reason))
        return false;
    PackageManifest manifest;
    if (m_updateKey) {
        held = OpenPackageUnchangeable(archive);
        if (!held) {
            reason = "the package cannot be opened";
            return false;
        }
        if (!VerifyPackage(held.Get(), *m_updateKey, InstalledRelease(), manifest, reason))
            return false;
    }
    if (!UnzipPackage(unpackFolder, archive)) {
        reason = "unpacking failed, archive reader result " +
                 std::to_string(m_unpacker.m_nArchiveResult);
        return false;
    }
    if (m_updateKey && !StagingMatchesManifest(unpackFolder, manifest, m_unpacker.Written(), reason))
        return false;
    if (ListPackageItems(archive, package) != ArcOk) {
        reason = "the package's entries cannot be listed";
        return false;
    }
    if (PackageIsOlder(folder, unpackFolder)) {
        reason = "its Morvane.exe is older than the installed one";
        return false;
    }
    m_nPackageRelease = manifest.release;
    return true;
}

// An older signed package, replayed, must not take a fix back.
bool CUpdateMain::PackageIsOlder(const std::wstring& folder, const std::wstring& unpackFolder) const
{
    return m_updateKey &&
           IsOlderVersion(unpackFolder + L"\\Morvane.exe", folder + L"\\Morvane.exe");
}

void CUpdateMain::ShowBrokenPackage()
{
    XShapeText_SetText(m_hTextDownLoadShow, L"安装包加载失败，请重新下载....");
    XBtn_SetText(m_hBtnInstallUpdate, L"下载安装包");
    XEle_RedrawEle(m_hEleUpdateMain, FALSE);
    m_strStep = "downloadzip";
}

// The user asked for the new version, so the old one is stopped: its image
// must be free to be replaced. Whatever the copy will overwrite is moved
// aside first, then the copy starts.
bool CUpdateMain::StartReplace(const std::wstring& folder, const std::wstring& unpackFolder,
                               std::vector<PackageItem> package)
{
    StopProduct(folder, kProductStopMs);
    m_replace.emplace(folder, unpackFolder, std::move(package), GetProgramPathW(),
                      m_state.replaceSeam);
    if (!m_replace->Prepare())
        return false;
    std::string skin;
    WideToAnsi(unpackFolder, skin);
    // Xcopy from the system folder, never a planted one beside the updater.
    // Its process is kept: the copy is checked, and "delskin.bat" may run,
    // only once it has ended.
    // A copy that outlives this updater holds the folder's lock, so the
    // next updater waits until it has ended.
    m_hCopyProcess = StartCommand(BuildXcopyCommand(skin, m_strAppDir), L"xcopy.exe",
                                  m_state.lock ? m_state.lock->Handle() : nullptr);
    return true;
}

// A click during the animation starts the install anew once the copy has
// ended: the running replace is checked first, so two never overlap. While
// the copy still runs the click is not taken; the window's thread never
// waits for it, and the animation's tick finishes it.
bool CUpdateMain::EndPendingReplace()
{
    if (!m_replace)
        return true;
    if (CopyRunning())
        return false;
    // Its animation ends with it; the new install starts its own.
    KillTimer(XWnd_GetHWND(g_hWindow), kInstallTimer);
    ReplaceOutcome outcome = FinishReplace();
    if (outcome != ReplaceOutcome::Replaced)
        ShowReplaceFailure(outcome);
    return outcome == ReplaceOutcome::Replaced;
}

ReplaceOutcome CUpdateMain::FinishReplace()
{
    DWORD exitCode = 1;
    const bool copied = m_hCopyProcess && GetExitCodeProcess(m_hCopyProcess.Get(), &exitCode) &&
                        exitCode == 0;
    m_hCopyProcess.Reset();
    ReplaceOutcome outcome = m_replace ? m_replace->Finish(copied) : ReplaceOutcome::Replaced;
    m_replace.reset();
    std::wstring folder;
    AnsiToWide(m_strAppDir, folder);
    // After a failed replace the next one counts from 0 again: from 100 the
    // bar would jump to the end, and say "下载完成！", while its copy runs.
    if (outcome != ReplaceOutcome::Replaced)
        m_nInstallPos = 0;
    if (outcome == ReplaceOutcome::Replaced) {
        RemoveFolderTree(folder + L"\\skin");
        // The list of installed programs shows the new version and size,
        // and no older package installs after this one.
        RefreshUninstallEntry(folder);
        if (m_nPackageRelease != 0)
            RecordInstalledRelease(m_nPackageRelease);
    }
    AppendUpdateLog(folder, "install",
                    outcome == ReplaceOutcome::Replaced   ? "done"
                    : outcome == ReplaceOutcome::Restored ? "failed, the old version restored"
                                                          : "failed, restoring failed too: the backup stays",
                    m_nPackageRelease != 0 ? "release " + std::to_string(m_nPackageRelease) : "");
    return outcome;
}

void CUpdateMain::ShowReplaceFailure(ReplaceOutcome outcome)
{
    // The step stays "download": the next click unpacks and tries again.
    XShapeText_SetText(m_hTextDownLoadShow, outcome == ReplaceOutcome::Restored
                                                ? L"更新失败，已恢复原版本"
                                                : L"更新失败，请重新安装 Morvane");
    XBtn_SetText(m_hBtnInstallUpdate, L"重新安装");
    XEle_RedrawEle(m_hEleUpdateMain, FALSE);
}

void CUpdateMain::ShowInstallFinish()
{
    XShapeText_SetText(m_hTextDownLoadShow, L"安装完成");
    XBtn_SetText(m_hBtnInstallUpdate, L"运行新版本");
    XEle_RedrawEle(m_hEleUpdateMain, FALSE);
    m_strStep = "runnewvision";
}

void CUpdateMain::DownloadAgain()
{
    ReadConfig();
    DownloadPackage(m_strDownloadPath);
}

void CUpdateMain::RunNewVersion()
{
    RunCommand("\"" + m_strAppDir + "\\delskin.bat" + "\"");
    RunCommand("delskin.bat");
    // By its full path in the program folder, so the new version starts
    // whatever the updater's own current folder is.
    std::wstring folder;
    AnsiToWide(m_strAppDir, folder);
    const std::wstring product = folder + L"\\Morvane.exe";
    ShellExecuteW(nullptr, L"open", product.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL);
    Sleep(100);
    XWnd_CloseWindow(g_hWindow);
}

bool CUpdateMain::CopyRunning() const
{
    return m_hCopyProcess && WaitForSingleObject(m_hCopyProcess.Get(), 0) == WAIT_TIMEOUT;
}

// A copy that outlasts the animation holds the bar at 100 until it ends;
// then the copy is checked, and only a whole one offers the new version.
int CUpdateMain::OnProgress(WPARAM, LPARAM, BOOL* pbHandled)
{
    const bool finished = m_nInstallPos >= 100 && !CopyRunning();
    if (m_nInstallPos < 100)
        m_nInstallPos += kInstallStep;
    XProgBar_SetPos(m_hProgressBar, m_nInstallPos);
    XEle_RedrawEle(m_hProgressBar, FALSE);
    // The finish texts after the bar: setting the bar raises its change
    // event, which at 100 would put "下载完成！" over "安装完成".
    if (finished) {
        KillTimer(XWnd_GetHWND(g_hWindow), kInstallTimer);
        ReplaceOutcome outcome = FinishReplace();
        if (outcome == ReplaceOutcome::Replaced)
            ShowInstallFinish();
        else
            ShowReplaceFailure(outcome);
    }
    *pbHandled = TRUE;
    return 0;
}
