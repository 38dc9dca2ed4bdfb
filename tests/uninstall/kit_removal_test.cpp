// The whole life of an installation, with the real programs and the kit's
// real removal script: install.exe installs from a copy of the kit to the
// default route and starts the product; the user adds files of their own; the
// installed uninstall.exe is taken through to say-goodbye. Afterwards every
// file the kit installed and the desktop shortcut are gone, the product was
// stopped, and the user's files are still there; also after the installed
// update.exe has installed an update that the kit's packer made.
#include "installer_session.h"
#include "uninstaller_session.h"

#include "common/kit_settings.h"
#include "common/uninstall_entry.h"
#include "http_test_server.h"
#include "msaa_client.h"
#include "updater_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace {

const wchar_t kDefaultRoute[] = L"C:\\Program Files (x86)";
const DWORD kStepTimeoutMs = kStepWaitMs;

bool WaitVisible(HWND window, const wchar_t* idName, DWORD timeoutMs = kStepTimeoutMs)
{
    return msaa::WaitForElement(window, idName, [](const msaa::Element& e) { return e.Visible(); },
                                timeoutMs);
}

// Quick install with the default route, to the last page's button, which
// makes the desktop shortcut and starts the product through it.
void InstallWithTheKit(InstallerSession& installer, const std::wstring& installed)
{
    ASSERT_TRUE(installer.Start());
    double secondsToWindow = 0;
    HWND window = installer.WaitForWindow(kStepTimeoutMs, secondsToWindow);
    ASSERT_NE(window, nullptr) << "no installer window";
    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_BtnCekAccept"));
    ASSERT_TRUE(msaa::WaitForElement(window, L"ID_BtnQuickInstall",
                                     [](const msaa::Element& e) { return e.Enabled(); }, kStepTimeoutMs));
    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_BtnQuickInstall"));
    ASSERT_TRUE(WaitVisible(window, L"ID_BtnTryRightnow"));
    std::vector<std::wstring> kitFiles = FilesBelow(installer.Kit().Product());
    ASSERT_TRUE(WaitUntil([&] { return FilesBelow(installed) == kitFiles; }, kStepTimeoutMs))
        << "the copy did not complete";
    ASSERT_TRUE(msaa::ClickThatEnds(window, L"ID_BtnTryRightnow"));
    ASSERT_TRUE(installer.Process().WaitForExit(kStepTimeoutMs));
    ASSERT_TRUE(WaitUntil([&] { return !LogLines(installed + L"\\Morvane.log").empty(); },
                          kStepTimeoutMs))
        << "the product did not start";
}

// The installed uninstaller, started from its folder, to say-goodbye, then
// until the removal script it starts has deleted itself. It posts to the
// service's address, which does not resolve here.
void UninstallToTheEnd(const std::wstring& installed, const std::wstring& spyLog)
{
    ChildProcess uninstaller;
    ChildProcess::Options options;
    options.workingFolder = installed;
    options.environment.push_back(L"KIT_SPY_LOG=" + spyLog);
    ASSERT_TRUE(uninstaller.Start(installed + L"\\uninstall.exe", L"", options));
    HWND window = WaitForUninstallerWindow(uninstaller.Id(), kStepTimeoutMs);
    ASSERT_NE(window, nullptr) << "no uninstaller window";
    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_BtnGiveup"));
    ASSERT_TRUE(WaitVisible(window, L"ID_EleUninstallPage3"));
    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_CekRepeatMore"));
    ASSERT_TRUE(msaa::TypeText(window, L"ID_EditOtherReason", L"暂时不需要了"));
    DWORD pressed = GetTickCount();
    ASSERT_TRUE(msaa::ClickThatEnds(window, L"ID_BtnSayGoodbye"));
    ASSERT_TRUE(uninstaller.WaitForExit(kStepTimeoutMs)) << "the uninstaller did not close";
    std::printf("say-goodbye to the uninstaller's end, posting to an address that does not "
                "resolve: %lu ms\n", static_cast<unsigned long>(GetTickCount() - pressed));
    // The script deletes itself last.
    ASSERT_TRUE(WaitUntil([&] { return !FileExists(installed + L"\\Uninstall.bat"); }, kStepWaitMs))
        << "the removal script did not finish";
}


std::string Today()
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    char text[16] = {};
    std::snprintf(text, sizeof text, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

// Installed with the kit, quick install to the default route, before each
// test; whatever the install left is removed after it.
class KitRemoval : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_installDay = Today();
        InstallWithTheKit(m_installer, m_installed);
    }

    InstallLeftovers m_leftovers{kDefaultRoute};
    const std::wstring m_installed = m_leftovers.ProductFolder();
    InstallerSession m_installer;
    std::string m_installDay;  // the day the install began
};

}  // namespace

TEST_F(KitRemoval, InstallThenUninstallLeavesOnlyTheUsersFiles)
{
    ASSERT_TRUE(FileExists(InstallLeftovers::DesktopLink()));
    ASSERT_FALSE(ProcessIdsNamed(L"Morvane.exe").empty());
    const std::vector<std::wstring> kitFiles = FilesBelow(m_installed);
    ASSERT_TRUE(std::find(kitFiles.begin(), kitFiles.end(), L"Uninstall.bat") != kitFiles.end());

    // The user's own things, beside and inside the kit's folders.
    const std::wstring notes = L"我的配置 (备份).txt";
    const std::wstring ownFile = L"Exports\\2024 报表.csv";
    const std::wstring inSkin = L"InstallSkin\\my theme.xml";
    CreateFolders(m_installed + L"\\Exports");
    ASSERT_TRUE(WriteFileBytes(m_installed + L"\\" + notes, "mine"));
    ASSERT_TRUE(WriteFileBytes(m_installed + L"\\" + ownFile, "a,b\r\n"));
    ASSERT_TRUE(WriteFileBytes(m_installed + L"\\" + inSkin, "<theme/>"));

    UninstallToTheEnd(m_installed, m_installer.SpyLog());
    if (HasFatalFailure())
        return;

    EXPECT_FALSE(FileExists(InstallLeftovers::DesktopLink()));
    EXPECT_TRUE(ProcessIdsNamed(L"Morvane.exe").empty());
    std::vector<std::wstring> spy = m_installer.SpyLines();
    EXPECT_TRUE(std::any_of(spy.begin(), spy.end(), [](const std::wstring& line) {
        return line.find(L"taskkill.exe\" /f /im Morvane.exe") != std::wstring::npos;
    })) << "the script did not stop the product";

    // What is left: the user's files, and the log the product wrote itself.
    std::vector<std::wstring> expected = {notes, ownFile, inSkin, L"Morvane.log"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesBelow(m_installed), expected);
    for (const auto& file : kitFiles) {
        if (file != L"Morvane.log") {
            EXPECT_FALSE(FileExists(m_installed + L"\\" + file)) << ToUtf8(file);
        }
    }
    EXPECT_FALSE(FolderExists(m_installed + L"\\mainSkin"));
    EXPECT_TRUE(FolderExists(kDefaultRoute));
}

namespace {

std::wstring SystemFolderFile(const std::wstring& name)
{
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\" + name;
}

std::string RunTool(const std::wstring& tool, const std::wstring& arguments)
{
    ChildProcess child;
    ChildProcess::Options options;
    options.captureOutput = true;
    EXPECT_TRUE(child.Start(SystemFolderFile(tool), arguments, options));
    EXPECT_TRUE(child.WaitForExit(kStepTimeoutMs));
    return child.Output();
}

// "name" -> "TYPE value" of the product's entry, as reg.exe reads it.
std::map<std::string, std::string> EntryValues()
{
    std::map<std::string, std::string> values;
    const std::string output = RunTool(
        L"reg.exe",
        L"query \"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvane\" /reg:32");
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? output.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // "    DisplayName    REG_SZ    Morvane"
        if (line.compare(0, 4, "    ") != 0)
            continue;
        const size_t nameEnd = line.find("    ", 4);
        if (nameEnd == std::string::npos)
            continue;
        values[line.substr(4, nameEnd - 4)] = line.substr(nameEnd + 4);
    }
    return values;
}

// Wine's own list of installed programs: "key|||display name" a line.
bool WineListsMorvane()
{
    return RunTool(L"uninstaller.exe", L"--list").find("Morvane|||Morvane") != std::string::npos;
}

std::string Ascii(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}


}  // namespace

// What a Windows user finds of the installed product, read by clients of
// Windows' own: the registry through reg.exe, the list of installed programs
// through Wine's uninstaller, the Start-menu shortcut through IShellLinkW.
// Wine's uninstaller then removes the product the way Apps & features does:
// it starts the entry's uninstall.exe.
TEST_F(KitRemoval, TheProductIsListedAmongInstalledProgramsAndRemovedFromThere)
{
    CoInitialize(nullptr);  // for reading the shortcut back

    std::map<std::string, std::string> values = EntryValues();
    // Today's date, or the day before when the install went past midnight.
    const std::string date = values["InstallDate"];
    EXPECT_TRUE(date == "REG_SZ    " + m_installDay || date == "REG_SZ    " + Today()) << date;
    values.erase("InstallDate");
    const std::string folder = Ascii(m_installed);
    char size[16] = {};
    std::snprintf(size, sizeof size, "0x%x", FolderSizeKb(m_installer.Kit().Product()));
    const std::map<std::string, std::string> expected = {
        {"DisplayName", "REG_SZ    Morvane"},
        {"DisplayVersion", "REG_SZ    1.0.0.0"},
        {"Publisher", "REG_SZ    " + Ascii(kKitPublisher)},
        {"DisplayIcon", "REG_SZ    " + folder + "\\Morvane.exe,0"},
        {"InstallLocation", "REG_SZ    " + folder},
        {"UninstallString", "REG_SZ    \"" + folder + "\\uninstall.exe\""},
        {"EstimatedSize", std::string("REG_DWORD    ") + size},
        {"NoModify", "REG_DWORD    0x1"},
        {"NoRepair", "REG_DWORD    0x1"},
        {"Release", "REG_DWORD    0x1"},  // the kit's release number
    };
    EXPECT_EQ(values, expected);
    LinkInfo link;
    ASSERT_TRUE(ReadShortcut(InstallLeftovers::StartMenuLink(), link)) << "no Start-menu shortcut";
    EXPECT_EQ(link.target, m_installed + L"\\Morvane.exe");
    EXPECT_TRUE(WineListsMorvane());

    // "Uninstall" in the list: Wine's uninstaller starts the entry's
    // uninstall.exe, which is driven to its end.
    ChildProcess remover;
    ASSERT_TRUE(remover.Start(SystemFolderFile(L"uninstaller.exe"), L"--remove Morvane"));
    DWORD uninstallerId = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<DWORD> ids = ProcessIdsNamed(L"uninstall.exe");
        uninstallerId = ids.empty() ? 0 : ids[0];
        return uninstallerId != 0;
    }, kStepTimeoutMs)) << "uninstall.exe was not started";
    HWND window = WaitForUninstallerWindow(uninstallerId, kStepTimeoutMs);
    ASSERT_NE(window, nullptr) << "no uninstaller window";
    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_BtnGiveup"));
    ASSERT_TRUE(WaitVisible(window, L"ID_EleUninstallPage3"));
    ASSERT_TRUE(msaa::ClickThatEnds(window, L"ID_BtnClose"));
    ASSERT_TRUE(WaitUntil([&] { return !FileExists(m_installed + L"\\Uninstall.bat"); }, kStepWaitMs))
        << "the removal script did not finish";

    EXPECT_TRUE(EntryValues().empty());
    EXPECT_FALSE(WineListsMorvane());
    const std::wstring startMenu = InstallLeftovers::StartMenuLink();
    EXPECT_FALSE(FileExists(startMenu));
    EXPECT_FALSE(FolderExists(startMenu.substr(0, startMenu.find_last_of(L'\\'))));
    EXPECT_FALSE(FileExists(m_installed + L"\\uninstall.exe"));
}

namespace {

// The installed update.exe, pointed at a local server serving the package,
// through install and relaunch to its end.
void UpdateToTheEnd(const std::wstring& installed, const std::string& package)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.ServeBytes("/update.zip", package);
    ASSERT_TRUE(WriteFileBytes(installed + L"\\tallmere.cnf",
                               "download_path " + server.Url("/update.zip") + "\r\n"));
    ChildProcess updater;
    ChildProcess::Options options;
    options.workingFolder = installed;
    ASSERT_TRUE(updater.Start(installed + L"\\update.exe", L"", options));
    HWND handle = msaa::WaitForTopWindow({updater.Id(), L"更新程序"}, kStepTimeoutMs);
    ASSERT_NE(handle, nullptr) << "no updater window";
    UpdaterWindow window(handle);
    ASSERT_TRUE(window.WaitForText(L"ID_TextDownLoadShow", L"等待安装...", kStepTimeoutMs));
    ASSERT_TRUE(window.Click(L"ID_BtnInstallUpdate"));
    ASSERT_TRUE(window.WaitForText(L"ID_BtnInstallUpdate", L"运行新版本", kStepWaitMs));
    ASSERT_TRUE(window.Click(L"ID_BtnInstallUpdate"));
    ASSERT_TRUE(updater.WaitForExit(kStepTimeoutMs)) << "the updater did not close";
}

}  // namespace

// A package made by the kit's packer adds files and a folder; its
// Uninstall.bat lists them beside what the kit installed, so a removal after
// the update takes both and leaves the user's files.
TEST_F(KitRemoval, AfterAnUpdateThatAddsFilesOnlyTheUsersFilesRemain)
{
    const std::wstring mine = L"我的配置.txt";
    ASSERT_TRUE(WriteFileBytes(m_installed + L"\\" + mine, "mine"));

    const std::string package = ReadFileBytes(BinFile(L"kit-update.zip"));
    ASSERT_FALSE(package.empty()) << "kit-update.zip";
    UpdateToTheEnd(m_installed, package);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(ReadFileBytes(m_installed + L"\\plugins\\routes.dat"), "routes of version 2\r\n");
    ASSERT_EQ(ReadFileBytes(m_installed + L"\\Morvane.exe"), ReadFileBytes(BinFile(L"Morvane_v2.exe")));
    // The package's signed release number, below which nothing installs now.
    EXPECT_EQ(EntryValues()["Release"], "REG_DWORD    0x2");

    UninstallToTheEnd(m_installed, m_installer.SpyLog());
    if (HasFatalFailure())
        return;
    std::vector<std::wstring> expected = {mine, L"Morvane.log"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesBelow(m_installed), expected);
    EXPECT_FALSE(FolderExists(m_installed + L"\\plugins"));
}
