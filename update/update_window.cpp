/*
 * Implements UpdateView on XCGUI elements and routes every click, timer tick, bar change and
 * posted message to m_flow, which decides what happens. InitWindow must run first: it loads the
 * skin, binds messages and elements, starts the flow, then shows the window.
 */
#include "update_window.h"

#include "frame/window_frame.h"

#include <utility>

namespace {

constexpr UINT_PTR kInstallTimer = 1;
constexpr UINT kInstallTimerPeriodMs = 200;

}  // namespace

// m_programFolder is declared before m_flow, so it is already set when the flow is built from it.
CUpdateMain::CUpdateMain(std::string programFolder, std::optional<UpdatePublicKey> updateKey,
                         UpdaterState state)
    : m_programFolder(std::move(programFolder)),
      m_flow(m_programFolder, updateKey, std::move(state), *this)
{
}

void CUpdateMain::InitWindow()
{
    // Without the skin, nothing is bound, the flow never starts and no window shows.
    if (!LoadSkinWindow(BuildSkinPaths(m_programFolder, "mainSkin", "Update.xml")))
        return;
    BindWindowMessages();
    InitElements();
    // Before the window shows: the button takes no click until the first
    // transfer has ended, and what the transfer posts comes through the loop.
    m_flow.Start();
    ShowProgramWindow(L"更新程序");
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
    // Bound before the position is set, so, as ShowBar notes, this first SetPos raises the change
    // event and already reaches BarChanged.
    KIT_BIND_ELE(m_hProgressBar, XE_PROGRESSBAR_CHANGE, &CUpdateMain::OnProgressBarChange);
    XProgBar_SetPos(m_hProgressBar, 0);
    XProgBar_SetSpaceTwo(m_hProgressBar, 19, 19);
    // Positions run from 0 to 100.
    XProgBar_SetRange(m_hProgressBar, 100);
    m_hTextDownLoadShow = FindElement(L"ID_TextDownLoadShow");
    m_hEleUpdateMain = FindElement(L"ID_EleUpdateMain");
    m_hBtnInstallUpdate = FindElement(L"ID_BtnInstallUpdate");
    KIT_BIND_ELE(m_hBtnInstallUpdate, XE_BNCLICK, &CUpdateMain::OnBtnInstallUpdate);
}

int CUpdateMain::OnBtnInstallUpdate(BOOL* pbHandled)
{
    m_flow.ButtonClicked();
    *pbHandled = TRUE;
    return 0;
}

int CUpdateMain::OnProgress(WPARAM, LPARAM, BOOL* pbHandled)
{
    m_flow.Tick();
    *pbHandled = TRUE;
    return 0;
}

int CUpdateMain::OnProgressBarChange(int position, BOOL* pbHandled)
{
    m_flow.BarChanged(position);
    *pbHandled = TRUE;
    return 0;
}

int CUpdateMain::OnDownloadProgress(WPARAM position, LPARAM, BOOL* pbHandled)
{
    // WPARAM carries the bar position the transfer posted.
    m_flow.DownloadProgressed(static_cast<int>(position));
    *pbHandled = TRUE;
    return 0;
}

int CUpdateMain::OnDownloadEnded(WPARAM outcome, LPARAM code, BOOL* pbHandled)
{
    // WPARAM holds the DownloadOutcome and LPARAM an HRESULT; both are cast back unchanged.
    m_flow.DownloadEnded(static_cast<DownloadOutcome>(outcome), static_cast<HRESULT>(code));
    *pbHandled = TRUE;
    return 0;
}

int CUpdateMain::OnPackageChecked(WPARAM, LPARAM, BOOL* pbHandled)
{
    m_flow.PackageChecked();
    *pbHandled = TRUE;
    return 0;
}

int CUpdateMain::OnInstallStarted(WPARAM start, LPARAM, BOOL* pbHandled)
{
    // WPARAM holds the InstallStart value the install step returned.
    m_flow.InstallStarted(static_cast<InstallStart>(start));
    *pbHandled = TRUE;
    return 0;
}

int CUpdateMain::OnInstallChecked(WPARAM outcome, LPARAM, BOOL* pbHandled)
{
    // WPARAM holds the ReplaceOutcome the finish step returned.
    m_flow.InstallChecked(static_cast<ReplaceOutcome>(outcome));
    *pbHandled = TRUE;
    return 0;
}

void CUpdateMain::ShowTexts(const std::wstring& status, const std::wstring& button)
{
    XShapeText_SetText(m_hTextDownLoadShow, status.c_str());
    XBtn_SetText(m_hBtnInstallUpdate, button.c_str());
    XEle_RedrawEle(m_hEleUpdateMain, FALSE);
}

void CUpdateMain::ShowStatus(const std::wstring& status)
{
    // Unlike ShowTexts, this redraws nothing itself.
    XShapeText_SetText(m_hTextDownLoadShow, status.c_str());
}

void CUpdateMain::EnableButton(bool enabled)
{
    XEle_Enable(m_hBtnInstallUpdate, enabled);
}

// Setting the position raises the bar's change event (OnProgressBarChange).
void CUpdateMain::ShowBar(int position)
{
    XProgBar_SetPos(m_hProgressBar, position);
    XEle_RedrawEle(m_hProgressBar, FALSE);
}

void CUpdateMain::StartTicks()
{
    // Ticks every 200 ms under id kInstallTimer, and StopTicks stops the same id.
    StartTimerTicks(kInstallTimer, kInstallTimerPeriodMs);
}

void CUpdateMain::StopTicks()
{
    StopTimerTicks(kInstallTimer);
}

HWND CUpdateMain::PostTarget()
{
    // The flow's transfer and steps post their messages here, to the handlers BindWindowMessages
    // registered.
    return XWnd_GetHWND(g_hWindow);
}

void CUpdateMain::Close()
{
    XWnd_CloseWindow(g_hWindow);
}
