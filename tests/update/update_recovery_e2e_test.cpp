// An update whose updater ended half-way, with the real programs under Wine:
// the updater killed while it moved files aside, or while its copy ran (the
// copy going on without it), and two updaters started in one folder. The
// next start of update.exe, or install.exe from the kit, finds the product
// whole, and the next update installs.
#include "../install/installer_session.h"
#include "child_process.h"
#include "common/scoped_handle.h"
#include "http_test_server.h"
#include "kit_fixture.h"
#include "msaa_client.h"
#include "update_package.h"
#include "updater_window.h"
#include "zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const wchar_t kStatus[] = L"ID_TextDownLoadShow";
const wchar_t kButton[] = L"ID_BtnInstallUpdate";
constexpr DWORD kWait = kStepWaitMs;
// The updater waits up to a minute for a copy its predecessor left running.
constexpr DWORD kRecoveryWait = 120000;
constexpr int kBulkFiles = 300;
// A window that answers at all does so well within this on a loaded
// machine; one whose thread is held does not.
constexpr UINT kAnswerMs = 10000;

// What only a replace under way leaves in the product folder.
const wchar_t* const kReplaceLeftovers[] = {L"update.backup", L"update.backup.1", L"skin",
                                            L"update.journal", L"update.journal.new",
                                            L"update.exe.new"};

ZipEntryPlan ZipFile(const std::string& name, const std::string& data)
{
    ZipEntryPlan entry;
    entry.name = name;
    entry.data = data;
    return entry;
}

// Files that hold no state of the product: the download, the address, the
// lock an updater holds while it runs, and what the updater and the stand-in
// product log.
bool IsMachineFile(const std::wstring& relative)
{
    return relative == L"update.zip" || relative == L"tallmere.cnf" || relative == L"update.lock" ||
           relative == L"update.log" || relative == L"Morvane.log";
}

class InterruptedUpdate : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Start()); }
    void TearDown() override { StopProcessesNamed(L"Morvane.exe"); }

    // The product in that folder gets the updater given, the address of the
    // package, and the user's own file. The package brings the new product
    // and hundreds of files, and the updater's own skin, the uninstaller and
    // the updater again, first, so they are the first moved aside.
    void PrepareProduct(const std::wstring& folder, const std::wstring& updater)
    {
        m_product = folder;
        ASSERT_TRUE(CopyFileTo(BinFile(updater), In(L"update.exe")));
        ASSERT_TRUE(WriteFileBytes(In(L"my notes.txt"), "the user's"));
        std::vector<ZipEntryPlan> entries;
        for (const std::wstring& name : FilesBelow(In(L"mainSkin")))
            entries.push_back(ZipFile("mainSkin/" + ToUtf8(name), ReadFileBytes(In(L"mainSkin\\" + name))));
        entries.push_back(ZipFile("uninstall.exe", ReadFileBytes(In(L"uninstall.exe"))));
        entries.push_back(ZipFile("update.exe", ReadFileBytes(BinFile(L"update_unsigned.exe"))));
        for (const ZipEntryPlan& entry : NewVersionEntries())
            entries.push_back(entry);
        for (int i = 0; i < kBulkFiles; ++i)
            entries.push_back(ZipFile("data/bulk/file" + std::to_string(i) + ".txt",
                                      "bulk file " + std::to_string(i)));
        m_movedFirst = static_cast<int>(FilesBelow(In(L"mainSkin")).size()) + 1;
        m_server.ServeBytes("/update.zip", BuildZip(entries));
        ASSERT_TRUE(WriteFileBytes(In(L"tallmere.cnf"),
                                   "download_path " + m_server.Url("/update.zip") + "\r\n"));
        m_before = State();
    }

    std::wstring In(const std::wstring& name) const { return m_product + L"\\" + name; }
    std::vector<std::wstring> State() const { return FolderState(m_product, IsMachineFile); }

    bool Launch(ChildProcess& updater, std::vector<std::wstring> environment = {})
    {
        ChildProcess::Options options;
        environment.push_back(L"KIT_SPY_LOG=" + (m_logs / L"spy.log"));
        options.environment = environment;
        options.workingFolder = m_product;
        return updater.Start(In(L"update.exe"), L"", options);
    }

    // Clicked once the download is there; the replace then stops at the
    // n-th file moved aside and the updater is ended there.
    void KillWhileMovingAside()
    {
        const std::wstring mark = m_logs / L"stopped";
        ChildProcess first;
        ASSERT_TRUE(Launch(first, {L"KIT_STOP_AT=FileMovedAside:" + std::to_wstring(m_movedFirst),
                                   L"KIT_STOP_MARK=" + mark}));
        HWND window = msaa::WaitForTopWindow({first.Id(), L"更新程序"}, kWait);
        ASSERT_NE(window, nullptr);
        UpdaterWindow updater(window);
        ASSERT_TRUE(updater.WaitForText(kStatus, L"等待安装...", kWait));
        // The replace runs, and stops, beside the window's thread, which goes
        // on answering (it waited through the whole stop once, two minutes).
        ASSERT_TRUE(updater.Click(kButton));
        ASSERT_TRUE(WaitUntil([&] { return FileExists(mark); }, kWait));
        DWORD_PTR result = 0;
        EXPECT_NE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerMs, &result), 0);
        EXPECT_EQ(updater.Text(kStatus), L"正在安装更新....");
        EXPECT_FALSE(updater.IsEnabled(kButton));
        // As the fault left it: the updater's skin and the uninstaller gone
        // aside; but there is an updater to start.
        EXPECT_FALSE(FileExists(In(L"mainSkin\\Update.xml")));
        EXPECT_FALSE(FileExists(In(L"uninstall.exe")));
        EXPECT_TRUE(FileExists(In(L"update.exe")));
        first.Kill();
        ASSERT_TRUE(first.WaitForAllToEnd(kWait));
    }

    void ExpectNothingOfTheReplaceLeft()
    {
        for (const wchar_t* name : kReplaceLeftovers)
            EXPECT_FALSE(FileExists(In(name)) || FolderExists(In(name))) << ToUtf8(name);
    }

    // The updater started again shows its window over the old version,
    // whole, and installs the update.
    void ExpectRecoveredAndUpdatable(ChildProcess& updater)
    {
        HWND window = msaa::WaitForTopWindow({updater.Id(), L"更新程序"}, kRecoveryWait);
        ASSERT_NE(window, nullptr) << "the updater showed no window";
        UpdaterWindow shown(window);
        ASSERT_TRUE(shown.WaitForText(kStatus, L"等待安装...", kWait)) << ToUtf8(shown.Text(kStatus));
        EXPECT_EQ(State(), m_before);
        ExpectNothingOfTheReplaceLeft();
        ExpectNewVersionInstalled(window);
    }

    // What the updater shows and logged, for a step that did not come.
    std::string Told(HWND shown, UpdaterWindow& window) const
    {
        return "window " + std::string(IsWindow(shown) ? "open" : "gone") + ", status \"" +
               ToUtf8(window.Text(kStatus)) + "\"; update.log:\n" + ReadFileBytes(In(L"update.log"));
    }

    void ExpectNewVersionInstalled(HWND shown)
    {
        UpdaterWindow window(shown);
        ASSERT_TRUE(window.Click(kButton)) << Told(shown, window);
        ASSERT_TRUE(window.WaitForText(kButton, L"运行新版本", kWait)) << Told(shown, window);
        EXPECT_EQ(window.Text(kStatus), L"安装完成");
        EXPECT_EQ(ReadFileBytes(In(L"Morvane.exe")), ReadFileBytes(BinFile(L"Morvane_v2.exe")));
        EXPECT_EQ(ReadFileBytes(In(L"update.exe")), ReadFileBytes(BinFile(L"update_unsigned.exe")));
        EXPECT_EQ(FilesBelow(In(L"data\\bulk")).size(), static_cast<size_t>(kBulkFiles));
        EXPECT_EQ(ReadFileBytes(In(L"my notes.txt")), "the user's");
        ExpectNothingOfTheReplaceLeft();
    }

    HttpTestServer m_server;
    ScopedTempFolder m_logs{L"recovery-logs"};
    KitCopy m_kit;
    std::wstring m_product;
    int m_movedFirst = 0;
    std::vector<std::wstring> m_before;
};

}  // namespace

TEST_F(InterruptedUpdate, KilledWhileMovingFilesAsideTheNextStartPutsTheOldVersionBack)
{
    PrepareProduct(m_kit.Product(), L"update_stoppable.exe");
    KillWhileMovingAside();
    ChildProcess again;
    ASSERT_TRUE(Launch(again));
    ExpectRecoveredAndUpdatable(again);
}

// Ended from the task manager while Xcopy runs: the copy goes on without
// it (held here until the next updater has started), and the next updater
// waits for it before it puts the old version back.
TEST_F(InterruptedUpdate, KilledMidCopyTheCopyLeftRunningIsWaitedForAndUndone)
{
    PrepareProduct(m_kit.Product(), L"update_unsigned.exe");
    const std::wstring release = m_logs / L"release copy";
    const std::vector<std::wstring> holdCopy = {L"KIT_XCOPY_RELEASE_FILE=" + release};
    ChildProcess first;
    ASSERT_TRUE(Launch(first, holdCopy));
    HWND window = msaa::WaitForTopWindow({first.Id(), L"更新程序"}, kWait);
    ASSERT_NE(window, nullptr);
    UpdaterWindow updater(window);
    ASSERT_TRUE(updater.WaitForText(kStatus, L"等待安装...", kWait));
    ASSERT_TRUE(updater.Click(kButton));
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const std::wstring& line : LogLines(m_logs / L"spy.log")) {
                if (line.compare(0, 6, L"xcopy|") == 0)
                    return true;
            }
            return false;
        },
        kWait));
    ASSERT_TRUE(TerminateProcess(first.Handle(), 1));
    ASSERT_TRUE(first.WaitForExit(kWait));
    ASSERT_FALSE(first.WaitForAllToEnd(0)) << "the copy did not outlive the updater";
    // The copy holds the folder's lock its updater handed it.
    {
        ScopedHandle lock(CreateFileW(In(L"update.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(lock.IsValid()) << "the lock is free while the copy runs";
    }

    ChildProcess again;
    ASSERT_TRUE(Launch(again, holdCopy));
    ASSERT_TRUE(WriteFileBytes(release, ""));
    ExpectRecoveredAndUpdatable(again);
    // Its window came only after the copy had ended.
    EXPECT_TRUE(first.WaitForAllToEnd(0));
}

// The kit's installer, reached for after the same fault, acts on no journal
// in a folder it does not trust: Wine reports every existing folder as the
// Unix user's, so the installer refuses it, as it refuses any folder not
// made by administrators, and leaves the replace for the updater to finish.
// (The recovery it would run is the updater's, tested above.)
TEST_F(InterruptedUpdate, KilledWhileMovingFilesAsideTheInstallerTouchesNoFolderItDoesNotTrust)
{
    CoInitialize(nullptr);
    InstallerSession installer;
    ScopedTempFolder routeParent(L"recovery-route");
    const std::wstring route = routeParent / L"Morvane route";
    InstallLeftovers leftovers(route);
    CreateFolders(route + L"\\Vemora");
    CopyTree(installer.Kit().Product(), route + L"\\Vemora");
    PrepareProduct(route + L"\\Vemora", L"update_stoppable.exe");
    KillWhileMovingAside();
    const std::vector<std::wstring> afterTheKill = FilesBelow(route + L"\\Vemora");

    ASSERT_TRUE(installer.Start());
    double seconds = 0;
    HWND window = installer.WaitForWindow(kWait, seconds);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(AcceptLicence(window));
    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_UserInstall"));
    ASSERT_TRUE(msaa::WaitForElement(window, L"ID_ElePage2", [](const msaa::Element& e) { return e.Visible(); }, kWait));
    ASSERT_TRUE(TypeRoute(window, route));
    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_BtnQuick2"));
    MessageBoxSeen box;
    ASSERT_TRUE(WaitForMessageBox(installer.Process().Id(), L"提示框", kWait, box));
    const std::wstring refusal =
        L"安装位置不安全：" + route + L"\\Vemora 不是由管理员创建的，请选择其他安装位置。";
    EXPECT_NE(std::find(box.texts.begin(), box.texts.end(), refusal), box.texts.end());
    EXPECT_EQ(FilesBelow(route + L"\\Vemora"), afterTheKill);
    EXPECT_TRUE(FileExists(In(L"update.journal")));
    installer.Process().Kill();
    CoUninitialize();
}

// Two updaters started together in one folder: the second finds the first
// at work, brings its window to the front and ends without a word; the
// first installs the update alone. A third, started while the first shows
// "安装完成", does the same.
TEST_F(InterruptedUpdate, TwoUpdatersInOneFolderMakeOneUpdate)
{
    PrepareProduct(m_kit.Product(), L"update_unsigned.exe");
    ChildProcess a, b;
    ASSERT_TRUE(Launch(a));
    ASSERT_TRUE(Launch(b));
    ASSERT_TRUE(WaitUntil([&] { return !a.IsRunning() || !b.IsRunning(); }, kWait))
        << "both updaters run in one folder";
    ChildProcess& gone = a.IsRunning() ? b : a;
    ChildProcess& working = a.IsRunning() ? a : b;
    EXPECT_EQ(gone.ExitCode(), 0u);
    EXPECT_EQ(gone.ProcessesEverRun(), 1u) << "the second updater started a program";
    HWND window = msaa::WaitForTopWindow({working.Id(), L"更新程序"}, kWait);
    ASSERT_NE(window, nullptr);
    UpdaterWindow shown(window);
    ASSERT_TRUE(shown.WaitForText(kStatus, L"等待安装...", kWait));
    ExpectNewVersionInstalled(window);

    ChildProcess third;
    ASSERT_TRUE(Launch(third));
    EXPECT_TRUE(third.WaitForExit(kWait));
    EXPECT_EQ(third.ProcessesEverRun(), 1u);
    EXPECT_TRUE(working.IsRunning());
    EXPECT_EQ(shown.Text(kStatus), L"安装完成");
}
