/*
 * Drives a copy of the built kit's install.exe for the install tests and reads what it shows and
 * leaves. InstallerSession keeps a temporary log folder, the kit copy and the child process: files
 * are planted and environment entries added first, then Start passes the three log paths through
 * the environment and notes the start time that window timings are measured from. The free
 * functions work on the installer's window through msaa and on its message boxes through plain
 * window enumeration. InstallLeftovers removes the product folder, shortcuts, uninstall entry and
 * running product both on construction and on destruction.
 */
#include "installer_session.h"

#include "common/uninstall_entry.h"
#include "msaa_client.h"

#include <shlobj.h>
#include <shobjidl.h>

namespace {

// Queries the counter frequency on every call, so a result is only meaningful for two readings
// taken with QueryPerformanceCounter.
double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Runs once per descendant of the box through EnumChildWindows; returning TRUE every time keeps
// the walk going to the last control.
BOOL CALLBACK CollectControl(HWND child, LPARAM context)
{
    auto* seen = reinterpret_cast<MessageBoxSeen*>(context);
    // Hidden controls are skipped, so the lists hold only what a user would see.
    if (!IsWindowVisible(child))
        return TRUE;
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    if (lstrcmpiW(className, L"Button") == 0) {
        seen->buttons.push_back(child);
    } else if (lstrcmpiW(className, L"Static") == 0) {
        // A Static with the icon style counts only when STM_GETICON returns a handle; one with no
        // icon set adds nothing to icons and nothing to texts.
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            if (SendMessageW(child, STM_GETICON, 0, 0) != 0)
                ++seen->icons;
        } else {
            seen->texts.push_back(msaa::WindowText(child));
        }
    }
    return TRUE;
}

}  // namespace

InstallerSession::InstallerSession(const std::wstring& kitFolderName)
    : m_logs(L"installer-logs"), m_kit(kitFolderName)
{
}

// Reads the whole spy log again on every poll and needs an exact match of a full line, not a
// substring.
bool InstallerSession::WaitForSpyLine(const std::wstring& line, DWORD timeoutMs) const
{
    return WaitUntil([&] {
        for (const auto& logged : SpyLines()) {
            if (logged == line)
                return true;
        }
        return false;
    }, timeoutMs);
}

// The script appends its own %0 to the file named by KIT_SETUP_LOG, which Start sets to
// SetupLog().
void InstallerSession::RecordSetupScript()
{
    WriteFileBytes(m_kit / L"Install\\setup.bat",
                   "@echo off\r\necho %0>>\"%KIT_SETUP_LOG%\"\r\n");
}

void InstallerSession::PlantHijackers()
{
    std::wstring root = m_kit.Root();
    // The blank is searched after the last backslash, so only the kit folder's own name matters.
    // For a root "C:\t\my kit" this gives "C:\t\my" and the copy "C:\t\my.exe"; with no blank,
    // find returns npos and the whole root plus ".exe" is used.
    std::wstring beforeBlank = root.substr(0, root.find(L' ', root.find_last_of(L'\\')));
    for (const std::wstring& path : {m_kit / L"xcopy.exe", m_kit / L"taskkill.exe", beforeBlank + L".exe"})
        CopyFileTo(BinFile(L"record_command.exe"), path);
}

bool InstallerSession::Start()
{
    ChildProcess::Options options;
    // The three log variables come first and the entries from AddEnvironment follow, so
    // AddEnvironment must run before Start to reach the installer.
    options.environment.push_back(L"KIT_SPY_LOG=" + SpyLog());
    options.environment.push_back(L"KIT_SETUP_LOG=" + SetupLog());
    options.environment.push_back(L"KIT_RECORD_FILE=" + PlantedLog());
    options.environment.insert(options.environment.end(), m_environment.begin(), m_environment.end());
    options.workingFolder = m_kit.Root();
    // The time is noted before the process is created, so SecondsSinceStart also counts process
    // start-up.
    QueryPerformanceCounter(&m_started);
    return m_installer.Start(m_kit / L"install.exe", L"", options);
}

double InstallerSession::SecondsSinceStart() const
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return Seconds(m_started, now);
}

HWND InstallerSession::WaitForWindow(DWORD timeoutMs, double& secondsToWindow)
{
    HWND window = msaa::WaitForTopWindow({m_installer.Id(), L"安装程序"}, timeoutMs, 5);
    // Measured after the wait returns, so on a timeout this is roughly the whole wait.
    secondsToWindow = SecondsSinceStart();
    return window;
}

bool AcceptLicence(HWND window)
{
    // The accept click must succeed before the wait starts; the step only counts as done once the
    // quick-install button reports itself enabled.
    return msaa::DoDefaultAction(window, L"ID_BtnCekAccept") &&
           msaa::WaitForElement(window, L"ID_BtnQuickInstall",
                                [](const msaa::Element& e) { return e.Enabled(); }, kStepWaitMs);
}

bool TypeRoute(HWND window, const std::wstring& route)
{
    // VK_END puts the caret after the existing text so the backspaces below erase from the end.
    if (!msaa::Focus(window, L"ID_EditRoute") || !msaa::PressKey(window, VK_END))
        return false;
    // Sixty-four backspaces clear at most 64 characters; the wait below confirms the box then
    // holds exactly route.
    std::wstring keys(64, L'\b');
    return msaa::TypeText(window, L"ID_EditRoute", keys + route) &&
           msaa::WaitForElement(window, L"ID_EditRoute",
                                [&](const msaa::Element& e) { return e.value == route; }, kStepWaitMs);
}

bool WaitForMessageBox(DWORD processId, const std::wstring& title, DWORD timeoutMs,
                       MessageBoxSeen& seen)
{
    // Cleared before waiting, so on a timeout the caller never sees controls from an earlier box.
    seen = MessageBoxSeen();
    seen.box = msaa::WaitForTopWindow({processId, title}, timeoutMs);
    if (seen.box == nullptr)
        return false;
    seen.owner = GetWindow(seen.box, GW_OWNER);
    EnumChildWindows(seen.box, CollectControl, reinterpret_cast<LPARAM>(&seen));
    return true;
}

void AnswerOk(const MessageBoxSeen& seen)
{
    HWND ok = GetDlgItem(seen.box, IDOK);
    // Posted rather than sent: the call returns at once and the installer handles the click on its
    // own thread, as with a real click.
    PostMessageW(seen.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
}

// m_routeExisted is read before Remove runs, so the destructor deletes the route only when the
// test, not an earlier run, created it.
InstallLeftovers::InstallLeftovers(const std::wstring& route)
    : m_route(route), m_routeExisted(FolderExists(route))
{
    Remove();
}

InstallLeftovers::~InstallLeftovers()
{
    Remove();
    if (!m_routeExisted)
        RemoveTree(m_route);
}

std::wstring InstallLeftovers::StartMenuLink()
{
    wchar_t programs[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs);
    return std::wstring(programs) + L"\\Morvane\\Morvane.lnk";
}

void InstallLeftovers::Remove()
{
    // The product is stopped first so its files are not held open while the tree is removed.
    StopProcessesNamed(L"Morvane.exe");
    // The copy may still be writing when a test gives up: let it end first.
    StopProcessesNamed(L"xcopy.exe");
    RemoveTree(ProductFolder());
    DeleteFileW(DesktopLink().c_str());
    const std::wstring startMenu = StartMenuLink();
    DeleteFileW(startMenu.c_str());
    // RemoveDirectoryW only removes an empty folder, so other links in the Start-menu folder keep
    // it.
    RemoveDirectoryW(startMenu.substr(0, startMenu.find_last_of(L'\\')).c_str());
    // KEY_WOW64_32KEY targets the 32-bit registry view, where the uninstall entry is looked for.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY, 0);
}

bool ReadShortcut(const std::wstring& path, LinkInfo& info)
{
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return false;
    IPersistFile* file = nullptr;
    bool read = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                SUCCEEDED(file->Load(path.c_str(), STGM_READ));
    wchar_t target[MAX_PATH] = {}, folder[MAX_PATH] = {};
    // SLGP_RAWPATH returns the target as stored, without expanding environment variables.
    read = read && SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
           SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH));
    if (file != nullptr)
        file->Release();
    link->Release();
    // Filled even when reading failed, then with whatever text was read before the failure.
    info = LinkInfo{target, folder};
    return read;
}
