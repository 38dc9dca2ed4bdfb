/*
 * Implements InstallView on the skinned window and passes its events to InstallFlow. InitWindow
 * asks the flow first, then loads the skin, finds the elements and binds their events, and only
 * then shows the window. Handlers call the flow and redraw; the flow in turn calls back here to
 * set texts, switch pages, run the percentage timer, show message boxes and the folder dialog, and
 * close the window.
 */
#include "install_window.h"

#include "common/com_apartment.h"
#include "frame/window_frame.h"

#include <shlobj.h>

#include <utility>
#include <vector>

namespace {

// At 50 ms a tick, counting 1 to 100 takes at least about 5 seconds, longer while the count is
// held at 99.
constexpr UINT_PTR kPercentTimer = 10;
constexpr UINT kPercentPeriodMs = 50;
// The box is read whole: a route cut short would install somewhere else.
constexpr int kRouteBoxUnits = 32768;

}  // namespace

// m_flow is declared after m_programFolder, so it is given the folder already moved in; swapping
// the two declarations would hand it an empty string.
CInstall::CInstall(std::string programFolder)
    : m_programFolder(std::move(programFolder)), m_flow(m_programFolder, *this)
{
}

void CInstall::InitWindow()
{
    // On a refusal the skin is never loaded and no window is shown.
    if (!m_flow.Begin())
        return;
    if (!LoadSkinWindow(BuildSkinPaths(m_programFolder, "InstallSkin", "ClickInstall.xml")))
        return;
    InitElements();
    // Bound before Start, but ticks only arrive once StartTicks runs the timer.
    KIT_BIND_WND(g_hWindow, kTimerTickMessage, &CInstall::OnTimeBegin);
    m_flow.Start();
    ShowProgramWindow(L"安装程序");
}

void CInstall::InitElements()
{
    m_hBtnQuickInstall = FindElement(L"ID_BtnQuickInstall");
    KIT_BIND_ELE(m_hBtnQuickInstall, XE_BNCLICK, &CInstall::OnBtnClick);
    m_hBtnCekAccept = FindElement(L"ID_BtnCekAccept");
    KIT_BIND_ELE(m_hBtnCekAccept, XE_BUTTON_CHECK, &CInstall::OnBtnCekClick);
    m_hUserInstall = FindElement(L"ID_UserInstall");
    KIT_BIND_ELE(m_hUserInstall, XE_BNCLICK, &CInstall::OnBtnClick);
    m_hBtnChangeRoute = FindElement(L"ID_BtnChangeRoute");
    KIT_BIND_ELE(m_hBtnChangeRoute, XE_BNCLICK, &CInstall::OnBtnClick);
    m_hBtnQuickStat = FindElement(L"ID_BtnQuickStat");
    // This box uses the same handler, but only the accept box enables or disables the install
    // buttons; for this one it just redraws.
    KIT_BIND_ELE(m_hBtnQuickStat, XE_BUTTON_CHECK, &CInstall::OnBtnCekClick);
    m_hBtnQuick2 = FindElement(L"ID_BtnQuick2");
    KIT_BIND_ELE(m_hBtnQuick2, XE_BNCLICK, &CInstall::OnBtnClick);
    m_hBtnTryRightnow = FindElement(L"ID_BtnTryRightnow");
    KIT_BIND_ELE(m_hBtnTryRightnow, XE_BNCLICK, &CInstall::OnBtnClick);

    m_hEleFirstPage = FindElement(L"ID_EleFirstPage");
    m_hElePage2 = FindElement(L"ID_ElePage2");
    m_hElePage3 = FindElement(L"ID_ElePage3");
    m_hEleTextPercentContent = FindElement(L"ID_EleTextPercentContent");

    m_hEditRoute = FindElement(L"ID_EditRoute");
    // Filled before its change event is on: the default is no user's edit.
    XRichEdit_SetText(m_hEditRoute, kDefaultRoute);
    XRichEdit_EnableEvent_XE_RICHEDIT_CHANGE(m_hEditRoute, TRUE);
    KIT_BIND_ELE(m_hEditRoute, XE_RICHEDIT_CHANGE, &CInstall::OnRichEditChange);

    m_hTextPercent = FindElement(L"ID_TextPercent");
    m_hTextLeave = FindElement(L"ID_TextLeave");
    m_hTextLocation = FindElement(L"ID_TextLocation");
}

int CInstall::OnBtnClick(HELE hEle, BOOL* pbHandled)
{
    if (hEle == m_hUserInstall) {
        // The custom page is switched here directly; the flow has no part in it.
        ShowPage(2);
    } else if (hEle == m_hBtnQuickInstall || hEle == m_hBtnQuick2) {
        m_flow.StartInstallJob();
    } else if (hEle == m_hBtnChangeRoute) {
        // A cancelled dialog returns without redraw and without marking the event handled.
        if (!m_flow.PickRoute())
            return 0;
    } else if (hEle == m_hBtnTryRightnow) {
        // TryNow closes the window, so nothing is redrawn after it.
        m_flow.TryNow();
        return 0;
    }
    XWnd_RedrawWnd(g_hWindow, FALSE);
    *pbHandled = TRUE;
    return 0;
}

int CInstall::OnBtnCekClick(HELE hEle, BOOL /*bCheck*/, BOOL* pbHandled)
{
    // The box's own state counts, not the event's argument.
    if (hEle == m_hBtnCekAccept) {
        BOOL accepted = XBtn_IsCheck(hEle);
        XEle_Enable(m_hBtnQuickInstall, accepted);
        XEle_Enable(m_hUserInstall, accepted);
    }
    XWnd_RedrawWnd(g_hWindow, FALSE);
    *pbHandled = TRUE;
    return 0;
}

int CInstall::OnRichEditChange(BOOL* pbHandled)
{
    // Each change reads the whole box again, so the drive labels follow every keystroke.
    m_flow.RouteTyped(ReadRoute());
    XEle_RedrawEle(m_hElePage2, TRUE);
    *pbHandled = TRUE;
    return 0;
}

int CInstall::OnTimeBegin(WPARAM /*wParam*/, LPARAM /*lParam*/, BOOL* pbHandled)
{
    m_flow.Tick();
    XWnd_RedrawWnd(g_hWindow, FALSE);
    *pbHandled = TRUE;
    return 0;
}

std::wstring CInstall::ReadRoute()
{
    // 32768 units hold any Windows path; the last one is set to zero again, so the text always
    // ends even when the box fills the buffer.
    std::vector<wchar_t> buffer(kRouteBoxUnits, L'\0');
    XRichEdit_GetText(m_hEditRoute, buffer.data(), kRouteBoxUnits);
    buffer.back() = L'\0';
    return buffer.data();
}

void CInstall::ShowRoute(const std::wstring& route)
{
    XRichEdit_SetText(m_hEditRoute, route.c_str());
}

void CInstall::ShowFreeSpace(const std::wstring& text)
{
    XShapeText_SetText(m_hTextLeave, text.c_str());
}

void CInstall::ShowDriveLabel(const std::wstring& text)
{
    XShapeText_SetText(m_hTextLocation, text.c_str());
}

void CInstall::ShowPage(int page)
{
    XEle_ShowEle(m_hEleFirstPage, page == 1);
    XEle_ShowEle(m_hElePage2, page == 2);
    XEle_ShowEle(m_hElePage3, page == 3);
}

void CInstall::ShowPercent(const std::wstring& text)
{
    XShapeText_SetText(m_hTextPercent, text.c_str());
}

void CInstall::ShowStartButton()
{
    XEle_ShowEle(m_hEleTextPercentContent, FALSE);
    XEle_ShowEle(m_hBtnTryRightnow, TRUE);
}

void CInstall::StartTicks()
{
    StartTimerTicks(kPercentTimer, kPercentPeriodMs);
}

void CInstall::StopTicks()
{
    StopTimerTicks(kPercentTimer);
}

// Over the installer's window, which stays disabled until OK; before the
// window exists, on its own.
void CInstall::Notice(const std::wstring& text)
{
    // MessageBoxW is modal: it returns only when OK is pressed.
    MessageBoxW(XWnd_GetHWND(g_hWindow), text.c_str(), L"提示框", MB_OK);
}

std::optional<std::wstring> CInstall::PickFolder()
{
    // The apartment lasts only for this call, around the dialog.
    ComApartment com;  // the shell's folder dialog needs COM on this thread
    wchar_t displayName[MAX_PATH] = {};
    BROWSEINFOW dialog = {};
    dialog.pszDisplayName = displayName;
    dialog.lpszTitle = L"从下面选择文件或文件夹:";
    // BIF_BROWSEINCLUDEFILES lets a file be picked too; such an item, or one with no file-system
    // path, fails SHGetPathFromIDListW and comes back as an empty string, which the flow turns
    // into the default route.
    dialog.ulFlags = BIF_BROWSEINCLUDEFILES;
    const CoTaskMemRef<ITEMIDLIST_ABSOLUTE> item(SHBrowseForFolderW(&dialog));
    if (!item)
        return std::nullopt;
    wchar_t path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(item.get(), path))
        path[0] = L'\0';
    return std::wstring(path);
}

void CInstall::Close()
{
    XWnd_CloseWindow(g_hWindow);
}
