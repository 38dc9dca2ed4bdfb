#include "install_flow.h"

#include "copy_verification.h"
#include "install_check.h"
#include "install_location.h"
#include "install_log.h"
#include "product_folder.h"
#include "product_registration.h"
#include "windows_version.h"

#include "common/command_runner.h"
#include "common/install_time.h"
#include "common/program_folder.h"
#include "common/scoped_handle.h"
#include "common/text_conversion.h"
#include "update/updater_start.h"

#include <shellapi.h>

#include <utility>

namespace {

const wchar_t kRefusalText[] = L"非常抱歉，当前版本不支持Windows XP系统！请使用win7及以上系统";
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

InstallFlow::InstallFlow(std::string programFolder, InstallView& view)
    : m_programFolder(std::move(programFolder)), m_view(view)
{
}

bool InstallFlow::Begin()
{
    KillProcessByName("Morvane.exe");
    if (!IsWindowsXP())
        return true;
    m_view.Notice(kRefusalText);
    return false;
}

void InstallFlow::Start()
{
    m_view.ShowFreeSpace(FormatFreeSpace(L"C:"));
}

void InstallFlow::ShowDriveInfo(const std::wstring& route)
{
    const std::wstring drive = DrivePartOf(route);
    m_view.ShowFreeSpace(FormatFreeSpace(drive));
    m_view.ShowDriveLabel(DriveLetterOf(drive) + L"盘可用空间：");
}

void InstallFlow::RouteTyped(const std::wstring& route)
{
    ShowDriveInfo(route);
}

bool InstallFlow::PickRoute()
{
    const std::optional<std::wstring> picked = m_view.PickFolder();
    if (!picked)
        return false;
    // The labels follow what was picked, even an item without a folder;
    // the box then gets the default route.
    ShowDriveInfo(*picked);
    m_strRoute = picked->empty() ? kDefaultRoute : *picked;
    m_view.ShowRoute(m_strRoute);
    return true;
}

std::wstring InstallFlow::KitProductFolder() const
{
    std::wstring folder;
    AnsiToWide(m_programFolder + "\\Vemora", folder);
    return folder;
}

// A route refused is told, and the user stays where the click was: nothing is
// copied and no record is written. A route taken has its product folder made
// or secured.
bool InstallFlow::RouteRefused(const std::wstring& route, std::string& ansiRoute)
{
    // The copy command is ANSI text: a character the code page lacks would
    // send the copy to another folder, or nowhere.
    if (!WideToAnsiExact(route, ansiRoute)) {
        m_view.Notice(kUnknownCharactersText);
        return true;
    }
    SpaceCheck space = CheckSpaceFor(KitProductFolder(), route);
    if (!space.enough) {
        m_view.Notice(LowSpaceText(space, DriveLetterOf(DrivePartOf(route))));
        return true;
    }
    // Made or secured only now that nothing else refuses the route: the
    // copy then goes into a folder only administrators can change.
    const std::wstring productFolder = route + L"\\Vemora";
    const std::wstring refusal = ProductFolderRefusal(PrepareProductFolder(productFolder), productFolder);
    if (!refusal.empty()) {
        m_view.Notice(refusal);
        return true;
    }
    return false;
}

void InstallFlow::StartInstallJob()
{
    const std::wstring route = m_view.ReadRoute();
    std::string ansiRoute;
    if (RouteRefused(route, ansiRoute))
        return;
    m_strRoute = route;
    // An update that ended half-way there is finished or undone first: the
    // copy then meets a whole product, and no later recovery takes it back.
    RecoverProductFolder(ProductFolder(), GetProgramPathW());
    m_view.ShowPage(3);
    // The record goes into the folder the copy reads: it must be complete
    // before the copy starts, or the installed product may lack it.
    WriteInstallTime(m_programFolder);
    m_job.Start(m_programFolder, ansiRoute);
    m_view.StartTicks();
}

// The setup script's exit code is not looked at: the script is the
// product's own step.
bool InstallFlow::ProductInstalled() const
{
    return m_job.CopySucceeded() && ProductCopiedWhole(KitProductFolder(), ProductFolder());
}

// Files the copy left stay: they may be the user's earlier installation.
// The accept box stays ticked, so the next click tries again.
void InstallFlow::ReturnAfterFailedCopy()
{
    // Stopped first: the message's own loop would deliver ticks meanwhile.
    m_view.StopTicks();
    m_nPercent = 1;
    m_view.Notice(CopyFailedText(ProductFolder()));
    m_view.ShowPage(1);
    // The next install's page starts from the layout's 0 %, not this one's 99 %.
    m_view.ShowPercent(L"0%");
}

// The start's recovery may have left a cut-off update it could not undo;
// the whole copy now takes its place. What could not be registered is
// logged beside the product; the install finishes all the same.
void InstallFlow::FinishInstalledProduct()
{
    const std::wstring productFolder = ProductFolder();
    SupersedeInterruptedReplace(productFolder, GetProgramPathW());
    for (const StepFailure& failure : RegisterInstalledProduct(productFolder))
        AppendInstallLog(productFolder, failure);
}

void InstallFlow::Tick()
{
    if (m_nPercent > 100) {
        m_view.ShowStartButton();
        m_view.StopTicks();
        m_nPercent = 1;
    } else if (m_nPercent == 100 && !m_job.Ended()) {
        // Held at 99 % while the copy or the setup script still runs.
    } else if (m_nPercent == 100 && !ProductInstalled()) {
        ReturnAfterFailedCopy();
    } else {
        // Checked whole: now Windows may list it, and its Start menu show it.
        if (m_nPercent == 100)
            FinishInstalledProduct();
        m_view.ShowPercent(IntToWide(m_nPercent) + L"%");
        ++m_nPercent;
    }
}

void InstallFlow::TryNow()
{
    const std::wstring productFolder = ProductFolder();
    LaunchProduct(CreateDesktopShortcut(productFolder), productFolder);
    m_view.Close();
}
