#include "install_window.h"

#include "copy_verification.h"
#include "install_check.h"
#include "install_location.h"
#include "product_folder.h"
#include "product_registration.h"
#include "windows_version.h"

#include "common/command_runner.h"
#include "common/install_time.h"
#include "common/program_folder.h"
#include "common/scoped_handle.h"
#include "common/text_conversion.h"
#include "frame/window_frame.h"
#include "update/updater_start.h"

#include <shellapi.h>

#include <string>

namespace {

constexpr UINT_PTR kPercentTimer = 10;
constexpr UINT kPercentPeriodMs = 50;

const wchar_t kRefusalText[] = L"非常抱歉，当前版本不支持Windows XP系统！请使用win7及以上系统";
const wchar_t kRefusalTitle[] = L"提示框";
const wchar_t kUnknownCharactersText[] = L"安装路径含有系统无法识别的字符，请选择其他安装位置。";

std::wstring LowSpaceText(const SpaceCheck& space, const std::wstring& driveLetter)
{
    return L"磁盘空间不足：安装需要 " + std::to_wstring(MegabytesUp(space.neededBytes)) + L" MB，" +
           driveLetter + L" 盘仅剩 " + std::to_wstring(MegabytesDown(space.freeBytes)) + L" MB。";
}

// Why the product folder is not taken, or empty when it is.
std::wstring ProductFolderRefusal(const ProductFolderResult& result, const std::wstring& folder)
{
    switch (result.outcome) {
    case ProductFolderOutcome::Created:
    case ProductFolderOutcome::Secured:
        return std::wstring();
    case ProductFolderOutcome::ReparsePoint:
        return L"安装位置不安全：" + folder + L" 是一个链接（重解析点），不是真正的文件夹，请选择其他安装位置。";
    case ProductFolderOutcome::NotAdministrators:
        return L"安装位置不安全：" + folder + L" 不是由管理员创建的，请选择其他安装位置。";
    case ProductFolderOutcome::NotAFolder:
        return L"安装位置不可用：" + folder + L" 是一个文件，不是文件夹，请选择其他安装位置。";
    case ProductFolderOutcome::CannotCreate:
        return L"安装位置不可用：无法创建文件夹 " + folder + L"，请选择其他安装位置。";
    case ProductFolderOutcome::CannotSecure:
        break;
    }
    return L"安装位置不可用：无法设置 " + folder + L" 的访问权限，请选择其他安装位置。";
}

std::wstring CopyFailedText(const std::wstring& productFolder)
{
    return L"安装失败：无法复制文件到 " + productFolder +
           L"。请关闭正在运行的 Morvane，或选择其他安装位置后重试。";
}

// A message over the installer's window, which stays disabled until OK.
void ShowNotice(const std::wstring& text)
{
    MessageBoxW(XWnd_GetHWND(g_hWindow), text.c_str(), kRefusalTitle, MB_OK);
}

std::wstring KitProductFolder()
{
    std::wstring folder;
    AnsiToWide(GetProgramFolder() + "\\Vemora", folder);
    return folder;
}

void ShowPages(HELE first, HELE second, HELE third, int shown)
{
    XEle_ShowEle(first, shown == 1);
    XEle_ShowEle(second, shown == 2);
    XEle_ShowEle(third, shown == 3);
}

// Opens the new shortcut, which starts the installed product with "-a a" in
// its own folder; without a shortcut, the product itself, the same way.
void LaunchProduct(const std::wstring& shortcut, const std::wstring& productFolder)
{
    const std::wstring program = productFolder + L"\\Morvane.exe";
    SHELLEXECUTEINFOW launch = {};
    static_assert(sizeof(void*) != 4 || sizeof launch == 60, "the 32-bit layout");
    launch.cbSize = sizeof launch;
    launch.fMask = SEE_MASK_NOCLOSEPROCESS;
    launch.lpVerb = L"open";
    launch.lpFile = shortcut.empty() ? program.c_str() : shortcut.c_str();
    launch.lpParameters = L"-a a";
    launch.lpDirectory = shortcut.empty() ? productFolder.c_str() : nullptr;
    launch.nShow = SW_SHOW;
    ShellExecuteExW(&launch);
    ScopedHandle started(launch.hProcess);  // never waited for
}

}  // namespace

void CInstall::InitWindow()
{
    KillProcessByName("Morvane.exe");
    if (IsWindowsXP()) {
        int answer = MessageBoxW(nullptr, kRefusalText, kRefusalTitle, 0);
        if (answer == IDOK || answer == IDCANCEL)
            return;
    }
    SkinPaths paths = BuildSkinPaths(GetProgramFolder(), "InstallSkin", "ClickInstall.xml");
    if (!LoadSkinWindow(paths))
        return;
    InitElements();
    KIT_BIND_WND(g_hWindow, kTimerTickMessage, &CInstall::OnTimeBegin);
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
    XRichEdit_SetText(m_hEditRoute, m_strRoute.c_str());
    XRichEdit_EnableEvent_XE_RICHEDIT_CHANGE(m_hEditRoute, TRUE);
    KIT_BIND_ELE(m_hEditRoute, XE_RICHEDIT_CHANGE, &CInstall::OnRichEditChange);

    m_hTextPercent = FindElement(L"ID_TextPercent");
    m_hTextLeave = FindElement(L"ID_TextLeave");
    // At start the space shown is drive C:'s, whatever the route.
    XShapeText_SetText(m_hTextLeave, FormatFreeSpace(L"C:").c_str());
    m_hTextLocation = FindElement(L"ID_TextLocation");
}

int CInstall::OnBtnClick(HELE hEle, BOOL* pbHandled)
{
    if (hEle == m_hUserInstall) {
        ShowPages(m_hEleFirstPage, m_hElePage2, m_hElePage3, 2);
    } else if (hEle == m_hBtnQuickInstall || hEle == m_hBtnQuick2) {
        StartInstall();
    } else if (hEle == m_hBtnChangeRoute) {
        if (!PickRouteInDialog())
            return 0;
    } else if (hEle == m_hBtnTryRightnow) {
        LaunchProduct(CreateDesktopShortcut(), m_strRoute + L"\\Vemora");
        XWnd_CloseWindow(g_hWindow);
        return 0;
    }
    XWnd_RedrawWnd(g_hWindow, FALSE);
    *pbHandled = TRUE;
    return 0;
}

// A route refused is told, and the user stays where the click was: nothing is
// copied and no record is written. A route taken has its product folder made
// or secured.
bool CInstall::RouteRefused(const std::wstring& route, std::string& ansiRoute)
{
    // The copy command is ANSI text: a character the code page lacks would
    // send the copy to another folder, or nowhere.
    if (!WideToAnsiExact(route, ansiRoute)) {
        ShowNotice(kUnknownCharactersText);
        return true;
    }
    SpaceCheck space = CheckSpaceFor(KitProductFolder(), route);
    if (!space.enough) {
        ShowNotice(LowSpaceText(space, DriveLetterOf(DrivePartOf(route))));
        return true;
    }
    // Made or secured only now that nothing else refuses the route: the
    // copy then goes into a folder only administrators can change.
    const std::wstring productFolder = route + L"\\Vemora";
    const std::wstring refusal = ProductFolderRefusal(PrepareProductFolder(productFolder), productFolder);
    if (!refusal.empty()) {
        ShowNotice(refusal);
        return true;
    }
    return false;
}

void CInstall::StartInstall()
{
    std::wstring route = ReadRouteBox();
    std::string ansiRoute;
    if (RouteRefused(route, ansiRoute))
        return;
    m_strRoute = route;
    // An update that ended half-way there is finished or undone first: the
    // copy then meets a whole product, and no later recovery takes it back.
    RecoverProductFolder(route + L"\\Vemora", GetProgramPathW());
    ShowPages(m_hEleFirstPage, m_hElePage2, m_hElePage3, 3);
    // The record goes into the folder the copy reads: it must be complete
    // before the copy starts, or the installed product may lack it.
    WriteInstallTime(GetProgramFolder());
    m_job.Start(GetProgramFolder(), ansiRoute);
    SetTimer(XWnd_GetHWND(g_hWindow), kPercentTimer, kPercentPeriodMs, ForwardTimerTick);
}

// The setup script's exit code is not looked at: the script is the
// product's own step.
bool CInstall::ProductInstalled() const
{
    return m_job.CopySucceeded() && ProductCopiedWhole(KitProductFolder(), m_strRoute + L"\\Vemora");
}

// Files the copy left stay: they may be the user's earlier installation.
// The accept box stays ticked, so the next click tries again.
void CInstall::ReturnAfterFailedCopy()
{
    // Stopped first: the message's own loop would deliver ticks meanwhile.
    KillTimer(XWnd_GetHWND(g_hWindow), kPercentTimer);
    m_nPercent = 1;
    ShowNotice(CopyFailedText(m_strRoute + L"\\Vemora"));
    ShowPages(m_hEleFirstPage, m_hElePage2, m_hElePage3, 1);
}

// The start's recovery may have left a cut-off update it could not undo;
// the whole copy now takes its place. What could not be registered is
// logged beside the product; the install finishes all the same.
void CInstall::FinishInstalledProduct(const std::wstring& productFolder)
{
    SupersedeInterruptedReplace(productFolder, GetProgramPathW());
    for (const StepFailure& failure : RegisterInstalledProduct(productFolder))
        AppendInstallLog(productFolder, failure);
}

int CInstall::OnBtnCekClick(HELE hEle, BOOL /*bCheck*/, BOOL* pbHandled)
{
    if (hEle == m_hBtnCekAccept) {
        BOOL accepted = XBtn_IsCheck(hEle);
        XEle_Enable(m_hBtnQuickInstall, accepted);
        XEle_Enable(m_hUserInstall, accepted);
    }
    XWnd_RedrawWnd(g_hWindow, FALSE);
    *pbHandled = TRUE;
    return 0;
}

int CInstall::OnTimeBegin(WPARAM /*wParam*/, LPARAM /*lParam*/, BOOL* pbHandled)
{
    if (m_nPercent > 100) {
        XEle_ShowEle(m_hEleTextPercentContent, FALSE);
        XEle_ShowEle(m_hBtnTryRightnow, TRUE);
        KillTimer(XWnd_GetHWND(g_hWindow), kPercentTimer);
        m_nPercent = 1;
    } else if (m_nPercent == 100 && !m_job.Ended()) {
        // Held at 99 % while the copy or the setup script still runs.
    } else if (m_nPercent == 100 && !ProductInstalled()) {
        ReturnAfterFailedCopy();
    } else {
        // Checked whole: now Windows may list it, and its Start menu show it.
        if (m_nPercent == 100)
            FinishInstalledProduct(m_strRoute + L"\\Vemora");
        XShapeText_SetText(m_hTextPercent, (IntToWide(m_nPercent) + L"%").c_str());
        ++m_nPercent;
    }
    XWnd_RedrawWnd(g_hWindow, FALSE);
    *pbHandled = TRUE;
    return 0;
}
