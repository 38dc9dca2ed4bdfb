/*
 * CMainDlg is the uninstaller's window. InitWindow loads the skin, looks up and sets up the
 * elements, and binds the clicks and the timer message, then lets the flow fill in the day count
 * before the window appears. Button clicks and timer ticks go to UninstallFlow. The flow calls
 * back through the UninstallView methods here to switch pages, move the bar, start or stop the
 * timer and close.
 */
#include "uninstall_window.h"

#include "frame/window_frame.h"

#include <utility>

namespace {

constexpr UINT_PTR kProgressTimer = 10;
constexpr UINT kProgressPeriodMs = 100;

}  // namespace

// m_flow copies m_programFolder, so that member must be declared before m_flow in the class for
// the flow to receive a built string.
CMainDlg::CMainDlg(std::string programFolder)
    : m_programFolder(std::move(programFolder)), m_flow(m_programFolder, *this)
{
}

void CMainDlg::InitWindow()
{
    // Without the skin nothing is found, bound or shown, and the window never appears.
    if (!LoadSkinWindow(BuildSkinPaths(m_programFolder, "InstallSkin", "ClickUninstall.xml")))
        return;
    InitElements();
    KIT_BIND_WND(g_hWindow, kTimerTickMessage, &CMainDlg::OnTimeBegin);
    // The day text is set before the window is shown, so when a record exists the placeholder is
    // never seen.
    m_flow.Start();
    ShowProgramWindow(L"卸载程序");
}

int CMainDlg::InitElements()
{
    // All four buttons share OnBtnClick, which tells them apart by their handles.
    m_hBtnSayGoodbye = FindElement(L"ID_BtnSayGoodbye");
    KIT_BIND_ELE(m_hBtnSayGoodbye, XE_BNCLICK, &CMainDlg::OnBtnClick);
    m_hBtnGiveup = FindElement(L"ID_BtnGiveup");
    KIT_BIND_ELE(m_hBtnGiveup, XE_BNCLICK, &CMainDlg::OnBtnClick);
    m_hBtnGiveChance = FindElement(L"ID_BtnGiveChance");
    KIT_BIND_ELE(m_hBtnGiveChance, XE_BNCLICK, &CMainDlg::OnBtnClick);
    m_hBtnClose = FindElement(L"ID_BtnClose");
    KIT_BIND_ELE(m_hBtnClose, XE_BNCLICK, &CMainDlg::OnBtnClick);

    m_hCekChangeError = FindElement(L"ID_CekChangeError");
    KIT_BIND_ELE(m_hCekChangeError, XE_BUTTON_CHECK, &CMainDlg::OnCekClick);
    m_hCekRepeatMore = FindElement(L"ID_CekRepeatMore");
    KIT_BIND_ELE(m_hCekRepeatMore, XE_BUTTON_CHECK, &CMainDlg::OnCekClick);
    m_hCekUnchangedIP = FindElement(L"ID_CekUnchangedIP");
    KIT_BIND_ELE(m_hCekUnchangedIP, XE_BUTTON_CHECK, &CMainDlg::OnCekClick);

    m_hEditOtherReason = FindElement(L"ID_EditOtherReason");
    XRichEdit_SetDefaultText(m_hEditOtherReason, L"其他理由");
    XRichEdit_SetDefaultTextColor(m_hEditOtherReason, 0xDB8A4A, 255);
    XRichEdit_EnableMultiLine(m_hEditOtherReason, TRUE);
    XRichEdit_EnableAutoWrap(m_hEditOtherReason, TRUE);
    XSView_ShowSBarV(m_hEditOtherReason, FALSE);

    m_hEditConectedWay = FindElement(L"ID_EditConectedWay");
    XRichEdit_SetDefaultText(m_hEditConectedWay, L"QQ/手机/邮箱/我们会帮您解决问题");
    XRichEdit_SetDefaultTextColor(m_hEditConectedWay, 0xFDD698, 255);

    m_hEleUninstallPage1 = FindElement(L"ID_EleUninstallPage1");
    m_hEleUninstallPage2 = FindElement(L"ID_EleUninstallPage2");
    m_hEleUninstallPage3 = FindElement(L"ID_EleUninstallPage3");

    m_hUninstallProgress = FindElement(L"ID_UninstallProgress");
    // The bar starts where the flow's first tick puts it, on a range of 100 that matches the
    // flow's last position.
    XProgBar_SetPos(m_hUninstallProgress, kFirstProgressPosition);
    XProgBar_SetSpaceTwo(m_hUninstallProgress, 19, 19);
    XProgBar_SetRange(m_hUninstallProgress, 100);

    m_hTextShowDay = FindElement(L"ID_TextShowDay");
    XShapeText_SetText(m_hTextShowDay, L"很多");
    return 0;
}

int CMainDlg::OnBtnClick(HELE hEle, BOOL* pbHandled)
{
    // Giveup opens the animation through GoOn and GiveChance keeps the product. A click from any
    // other element is still marked handled.
    if (hEle == m_hBtnSayGoodbye)
        m_flow.SayGoodbye();
    else if (hEle == m_hBtnClose)
        m_flow.Close();
    else if (hEle == m_hBtnGiveup)
        m_flow.GoOn();
    else if (hEle == m_hBtnGiveChance)
        m_flow.Keep();
    *pbHandled = TRUE;
    return 0;
}

// The check boxes keep their own state; the form reads it when it is sent.
int CMainDlg::OnCekClick(HELE, BOOL, BOOL* pbHandled)
{
    *pbHandled = TRUE;
    return 0;
}

int CMainDlg::OnTimeBegin(WPARAM, LPARAM, BOOL* pbHandled)
{
    m_flow.Tick();
    *pbHandled = TRUE;
    return 0;
}

void CMainDlg::ShowPage(int page)
{
    // Exactly one page is visible for a page number from 1 to 3; any other number hides all three.
    XEle_ShowEle(m_hEleUninstallPage1, page == 1);
    XEle_ShowEle(m_hEleUninstallPage2, page == 2);
    XEle_ShowEle(m_hEleUninstallPage3, page == 3);
    XWnd_RedrawWnd(g_hWindow, FALSE);
}

void CMainDlg::ShowDays(const std::wstring& days)
{
    XShapeText_SetText(m_hTextShowDay, days.c_str());
}

void CMainDlg::ShowProgress(int position)
{
    XProgBar_SetPos(m_hUninstallProgress, position);
    XWnd_RedrawWnd(g_hWindow, FALSE);
}

void CMainDlg::StartTicks()
{
    // At 100 ms a tick, the bar's 20 steps plus the switch to the form page take about 2.1
    // seconds.
    StartTimerTicks(kProgressTimer, kProgressPeriodMs);
}

void CMainDlg::StopTicks()
{
    StopTimerTicks(kProgressTimer);
}

void CMainDlg::Close()
{
    XWnd_CloseWindow(g_hWindow);
}
