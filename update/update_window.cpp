// Building the updater's window and its first download.
#include "update_window.h"

#include "common/program_folder.h"
#include "common/text_conversion.h"
#include "frame/window_frame.h"
#include "update_log.h"

void CUpdateMain::InitWindow()
{
    const std::string folder = GetProgramFolder();
    std::wstring wideFolder;
    AnsiToWide(folder, wideFolder);
    if (m_updateKey)
        AppendUpdateLog(wideFolder, "start", "signed packages only");
    else
        AppendUpdateLog(wideFolder, "start", "UNSIGNED",
                        "built with KIT_UPDATE_UNSIGNED=1: any package installs");
    if (!LoadSkinWindow(BuildSkinPaths(folder, "mainSkin", "Update.xml")))
        return;
    BindWindowMessages();
    ReadConfig();
    InitElements();
    // Shown already, the window may answer before the first transfer starts:
    // a click then must not install whatever lies in the folder.
    XEle_Enable(m_hBtnInstallUpdate, FALSE);
    ShowProgramWindow(L"更新程序");
    // A folder an earlier update left half-done, and that could not be put
    // right, is not updated further; the next start tries again.
    if (m_state.startRecovery == Recovery::Incomplete) {
        ShowReplaceFailure(ReplaceOutcome::RestoreFailed);
        return;
    }
    // Returns at once: the transfer runs beside the message loop.
    DownloadPackage(m_strDownloadPath);
}

void CUpdateMain::BindWindowMessages()
{
    KIT_BIND_WND(g_hWindow, kTimerTickMessage, &CUpdateMain::OnProgress);
    KIT_BIND_WND(g_hWindow, kDownloadProgressMessage, &CUpdateMain::OnDownloadProgress);
    KIT_BIND_WND(g_hWindow, kDownloadEndedMessage, &CUpdateMain::OnDownloadEnded);
    KIT_BIND_WND(g_hWindow, kInstallStartedMessage, &CUpdateMain::OnInstallStarted);
    KIT_BIND_WND(g_hWindow, kInstallCheckedMessage, &CUpdateMain::OnInstallChecked);
    KIT_BIND_WND(g_hWindow, kPackageCheckedMessage, &CUpdateMain::OnPackageChecked);
}

void CUpdateMain::InitElements()
{
    m_hProgressBar = FindElement(L"ID_ProgressBar");
    KIT_BIND_ELE(m_hProgressBar, XE_PROGRESSBAR_CHANGE, &CUpdateMain::OnProgressBarChange);
    XProgBar_SetPos(m_hProgressBar, 0);
    XProgBar_SetSpaceTwo(m_hProgressBar, 19, 19);
    XProgBar_SetRange(m_hProgressBar, 100);
    m_hTextDownLoadShow = FindElement(L"ID_TextDownLoadShow");
    m_hEleUpdateMain = FindElement(L"ID_EleUpdateMain");
    m_hBtnInstallUpdate = FindElement(L"ID_BtnInstallUpdate");
    KIT_BIND_ELE(m_hBtnInstallUpdate, XE_BNCLICK, &CUpdateMain::OnBtnInstallUpdate);
}
