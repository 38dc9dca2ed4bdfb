// The button's steps after a download: install, download again, or run the
// new version; and the install animation. The install's own work runs off
// the window's thread (update_install.h); here it is started and shown.
#include "common/command_runner.h"
#include "common/text_conversion.h"
#include "frame/window_frame.h"
#include "update_window.h"

#include <shellapi.h>

#include <utility>

namespace {

constexpr UINT_PTR kInstallTimer = 1;
constexpr UINT kInstallTimerPeriodMs = 200;
constexpr int32_t kInstallStep = 5;

}  // namespace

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

// A click during the animation starts the install anew once the copy has
// ended: the running replace is checked first, so two never overlap. While
// the copy or a step still runs the click is not taken; the window's thread
// never waits for them.
void CUpdateMain::InstallPackage()
{
    if (m_installStep.Running() || m_install.CopyRunning())
        return;
    // An animation still running ends with its replace; the new one starts its own.
    KillTimer(XWnd_GetHWND(g_hWindow), kInstallTimer);
    XShapeText_SetText(m_hTextDownLoadShow, L"正在安装更新....");
    XBtn_SetText(m_hBtnInstallUpdate, L"安装更新中...");
    XEle_RedrawEle(m_hEleUpdateMain, FALSE);
    std::wstring folder;
    AnsiToWide(m_strAppDir, folder);
    RunInstallStep(kInstallStartedMessage, [this, folder, key = m_updateKey] {
        return static_cast<WPARAM>(m_install.Start(folder, key));
    });
}

// The button takes no click until the step has said how it ended.
void CUpdateMain::RunInstallStep(UINT doneMessage, std::function<WPARAM()> step)
{
    XEle_Enable(m_hBtnInstallUpdate, FALSE);
    m_installStep.Start(XWnd_GetHWND(g_hWindow), doneMessage, std::move(step));
}

int CUpdateMain::OnInstallStarted(WPARAM start, LPARAM, BOOL* pbHandled)
{
    m_installStep.Collect();
    XEle_Enable(m_hBtnInstallUpdate, TRUE);
    switch (static_cast<InstallStart>(start)) {
    case InstallStart::CopyStarted:
        XProgBar_SetPos(m_hProgressBar, 0);
        XEle_RedrawEle(m_hEleUpdateMain, FALSE);
        SetTimer(XWnd_GetHWND(g_hWindow), kInstallTimer, kInstallTimerPeriodMs, ForwardTimerTick);
        break;
    case InstallStart::Refused:
        ShowBrokenPackage();
        break;
    case InstallStart::FolderNotWhole:
        ShowReplaceFailure(ReplaceOutcome::RestoreFailed);
        break;
    case InstallStart::EarlierFailed:
    case InstallStart::NotMovedAside:
        ShowReplaceFailure(m_install.Outcome());
        break;
    }
    *pbHandled = TRUE;
    return 0;
}

// A copy that outlasts the animation holds the bar at 100 until it ends;
// then the copy is checked, and only a whole one offers the new version.
int CUpdateMain::OnProgress(WPARAM, LPARAM, BOOL* pbHandled)
{
    *pbHandled = TRUE;
    if (m_installStep.Running())
        return 0;
    const bool finished = m_nInstallPos >= 100 && !m_install.CopyRunning();
    if (m_nInstallPos < 100)
        m_nInstallPos += kInstallStep;
    XProgBar_SetPos(m_hProgressBar, m_nInstallPos);
    XEle_RedrawEle(m_hProgressBar, FALSE);
    if (finished) {
        KillTimer(XWnd_GetHWND(g_hWindow), kInstallTimer);
        RunInstallStep(kInstallCheckedMessage,
                       [this] { return static_cast<WPARAM>(m_install.Finish()); });
    }
    return 0;
}

// Comes after the bar's last change: at 100 its change event puts
// "下载完成！" up, which the finish texts must follow, not precede.
int CUpdateMain::OnInstallChecked(WPARAM outcome, LPARAM, BOOL* pbHandled)
{
    m_installStep.Collect();
    XEle_Enable(m_hBtnInstallUpdate, TRUE);
    if (static_cast<ReplaceOutcome>(outcome) == ReplaceOutcome::Replaced)
        ShowInstallFinish();
    else
        ShowReplaceFailure(static_cast<ReplaceOutcome>(outcome));
    *pbHandled = TRUE;
    return 0;
}

void CUpdateMain::ShowBrokenPackage()
{
    XShapeText_SetText(m_hTextDownLoadShow, L"安装包加载失败，请重新下载....");
    XBtn_SetText(m_hBtnInstallUpdate, L"下载安装包");
    XEle_RedrawEle(m_hEleUpdateMain, FALSE);
    m_strStep = "downloadzip";
}

void CUpdateMain::ShowReplaceFailure(ReplaceOutcome outcome)
{
    // After a failed replace the next one counts from 0 again: from 100 the
    // bar would jump to the end, and say "下载完成！", while its copy runs.
    m_nInstallPos = 0;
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
