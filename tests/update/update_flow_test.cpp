// The updater's flow with a view that keeps what it is asked to show, in a
// product folder of its own: the texts of every step, the install
// animation, and the commands and processes the steps start for real. The
// transfer and the install's steps post their ends to the view's window;
// the test runs those messages as the updater's loop does.
#include "common/scoped_handle.h"
#include "common/text_conversion.h"
#include "common/uninstall_entry.h"
#include "child_process.h"
#include "kit_fixture.h"
#include "step_wait.h"
#include "test_files.h"
#include "update/archive/archive_result.h"
#include "update/update_flow.h"
#include "update/update_key.h"
#include "update_package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// "<DisplayVersion> <EstimatedSize>" of the product's entry in the list of
// installed programs.
std::wstring ListedVersionAndSize()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                      &key) != ERROR_SUCCESS)
        return L"<no entry>";
    wchar_t version[64] = {};
    DWORD versionBytes = sizeof version - sizeof(wchar_t), size = 0, sizeBytes = sizeof size;
    RegQueryValueExW(key, L"DisplayVersion", nullptr, nullptr, reinterpret_cast<BYTE*>(version),
                     &versionBytes);
    RegQueryValueExW(key, L"EstimatedSize", nullptr, nullptr, reinterpret_cast<BYTE*>(&size),
                     &sizeBytes);
    RegCloseKey(key);
    return std::wstring(version) + L" " + std::to_wstring(size);
}

// What the window would show, kept; its posted messages go to the flow as
// the window's handlers send them, and the bar's change event follows each
// position as the toolkit raises it.
class RecordingView : public UpdateView {
public:
    RecordingView()
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = Deliver;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"UpdateFlowTestView";
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   windowClass.hInstance, nullptr);
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~RecordingView() { DestroyWindow(m_window); }
    RecordingView(const RecordingView&) = delete;
    RecordingView& operator=(const RecordingView&) = delete;

    void Attach(UpdateFlow* flow) { m_flow = flow; }

    void ShowTexts(const std::wstring& shownStatus, const std::wstring& shownButton) override
    {
        ShowStatus(shownStatus);
        button = shownButton;
    }
    void ShowStatus(const std::wstring& shown) override
    {
        status = shown;
        statuses.push_back(shown);
    }
    void EnableButton(bool enable) override { enabled = enable; }
    void ShowBar(int position) override
    {
        bar = position;
        m_flow->BarChanged(position);
        if (onBar)
            onBar();
    }
    void StartTicks() override { ticking = true; }
    void StopTicks() override { ticking = false; }
    HWND PostTarget() override { return m_window; }
    void Close() override { closed = true; }

    // A click: nothing happens while the button is disabled.
    bool Click()
    {
        if (!enabled)
            return false;
        m_flow->ButtonClicked();
        return true;
    }

    // Runs the messages the download and the install's steps post until one
    // has posted its end and the button takes clicks again; false when that
    // did not come within the watchdog.
    bool RunUntilTheButtonTakesClicks()
    {
        const ULONGLONG deadline = GetTickCount64() + kStepWaitMs;
        for (;;) {
            MSG message;
            while (PeekMessageW(&message, m_window, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            if (enabled)
                return true;
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_POSTMESSAGE);
        }
    }

    std::wstring status;
    std::wstring button;
    std::vector<std::wstring> statuses;  // every status text, in order
    bool enabled = true;
    int bar = 0;
    bool ticking = false;
    bool closed = false;
    std::function<void()> onBar;  // after each position, for instance to click meanwhile

private:
    static LRESULT CALLBACK Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* view = reinterpret_cast<RecordingView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (view == nullptr || view->m_flow == nullptr)
            return DefWindowProcW(window, message, wParam, lParam);
        UpdateFlow& flow = *view->m_flow;
        switch (message) {
        case kDownloadProgressMessage:
            flow.DownloadProgressed(static_cast<int>(wParam));
            return 0;
        case kDownloadEndedMessage:
            flow.DownloadEnded(static_cast<DownloadOutcome>(wParam), static_cast<HRESULT>(lParam));
            return 0;
        case kInstallStartedMessage:
            flow.InstallStarted(static_cast<InstallStart>(wParam));
            return 0;
        case kInstallCheckedMessage:
            flow.InstallChecked(static_cast<ReplaceOutcome>(wParam));
            return 0;
        case kPackageCheckedMessage:
            flow.PackageChecked();
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
        }
    }

    HWND m_window = nullptr;
    UpdateFlow* m_flow = nullptr;
};

// The flow working in a product folder of its own; xcopy reports its
// command lines to the spy log.
class UpdaterSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No release number an earlier test recorded decides this one.
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY, 0);
        ASSERT_TRUE(CopyFileTo(BinFile(L"Morvane.exe"), m_product / L"Morvane.exe"));
        ASSERT_TRUE(CopyFileTo(BinFile(L"record_command.exe"), m_product / L"record_command.exe"));
        SetEnvironmentVariableW(L"KIT_SPY_LOG", m_spyLog.c_str());
        SetEnvironmentVariableW(L"KIT_RECORD_FILE", m_delskinLog.c_str());
        MakeFlow(std::nullopt);
    }
    void TearDown() override
    {
        m_flow.reset();
        SetEnvironmentVariableW(L"KIT_SPY_LOG", nullptr);
        SetEnvironmentVariableW(L"KIT_RECORD_FILE", nullptr);
        StopProcessesNamed(L"Morvane.exe");
        StopProcessesNamed(L"xcopy.exe");
    }

    // The flow as the updater's start leaves it, before any click.
    void MakeFlow(std::optional<UpdatePublicKey> key)
    {
        m_flow.reset();
        m_flow.emplace(Ansi(m_product.Path()), key,
                       UpdaterState{Recovery::NothingPending, nullptr,
                                    [this](ReplaceStep step) { return !m_seam || m_seam(step); }},
                       m_view);
        m_view.Attach(&*m_flow);
    }
    UpdateFlow& Flow() { return *m_flow; }

    std::vector<std::wstring> ToolLines(const std::wstring& tool)
    {
        std::vector<std::wstring> lines;
        for (const std::wstring& line : LogLines(m_spyLog)) {
            if (line.compare(0, tool.size() + 1, tool + L"|") == 0)
                lines.push_back(line);
        }
        return lines;
    }
    std::vector<std::wstring> XcopyLines() { return ToolLines(L"xcopy"); }
    // A click on the button, and the end of the step it starts.
    bool ClickInstall() { return m_view.Click() && m_view.RunUntilTheButtonTakesClicks(); }
    HANDLE Copy() { return Flow().CopyProcess(); }
    // The copy is started by the click and kept by the updater until checked.
    bool WaitForTheCopy(DWORD timeoutMs = kStepWaitMs)
    {
        return Copy() != nullptr && WaitForSingleObject(Copy(), timeoutMs) == WAIT_OBJECT_0;
    }
    // The tools' lines and the copy's state, for a copy that did not come.
    std::string ToldOfTheCopy()
    {
        DWORD code = 0;
        const bool known = Copy() != nullptr && GetExitCodeProcess(Copy(), &code);
        std::string told = "copy " + (known ? (code == STILL_ACTIVE ? std::string("running")
                                                                    : "ended " + std::to_string(code))
                                            : std::string("none"));
        for (const std::wstring& line : LogLines(m_spyLog))
            told += "\n  " + Ansi(line);
        return told;
    }
    // Each tick, and the copy's check that the last one may start.
    void Tick(int times)
    {
        for (int i = 0; i < times; ++i) {
            Flow().Tick();
            EXPECT_TRUE(m_view.RunUntilTheButtonTakesClicks());
        }
    }
    // A download of this package has just ended: as the transfer's end
    // reaches the flow (the signed package's check included).
    void PackageArrived(const std::string& package)
    {
        ASSERT_TRUE(WriteFileBytes(m_product / L"update.zip", package));
        Flow().DownloadEnded(DownloadOutcome::Done, S_OK);
        ASSERT_TRUE(m_view.RunUntilTheButtonTakesClicks());
        ASSERT_EQ(m_view.status, L"等待安装...");
    }
    // Installs the new version up to the end of its copy, then something
    // else writes to one of its files before the check; the old Morvane.exe
    // comes back.
    std::string InstallWithASpoiltCopy()
    {
        const std::string v1 = ReadFileBytes(m_product / L"Morvane.exe");
        EXPECT_TRUE(WriteFileBytes(m_product / L"update.zip", NewVersionPackage()));
        EXPECT_TRUE(ClickInstall());
        EXPECT_TRUE(WaitForTheCopy());
        EXPECT_TRUE(WriteFileBytes(m_product / L"data\\notes.txt", "version 3\r\n"));
        return v1;
    }
    // Clicks install with a copy that holds until the returned file is
    // written; empty when the copy did not start.
    std::wstring StartAHeldCopy()
    {
        const std::wstring release = m_logs / L"release";
        if (!WriteFileBytes(m_product / L"update.zip", NewVersionPackage()))
            return L"";
        SetEnvironmentVariableW(L"KIT_XCOPY_RELEASE_FILE", release.c_str());
        EXPECT_TRUE(ClickInstall());
        SetEnvironmentVariableW(L"KIT_XCOPY_RELEASE_FILE", nullptr);
        return WaitUntil([&] { return !XcopyLines().empty(); }, kStepWaitMs) ? release : L"";
    }
    ScopedTempFolder m_product{L"product"};
    ScopedTempFolder m_logs{L"logs"};
    std::wstring m_spyLog = m_logs / L"spy.log";
    std::wstring m_delskinLog = m_logs / L"delskin.log";  // record_command's lines
    ReplaceSeam m_seam;  // a test's own, set before its click
    RecordingView m_view;
    std::optional<UpdateFlow> m_flow;
};

}  // namespace

TEST_F(UpdaterSteps, InstallWithoutPackageOffersANewDownload)
{
    EXPECT_TRUE(ClickInstall());
    EXPECT_EQ(m_view.status, L"安装包加载失败，请重新下载....");
    EXPECT_EQ(m_view.button, L"下载安装包");
    EXPECT_EQ(Flow().Step(), "downloadzip");
    EXPECT_TRUE(m_view.enabled);
    EXPECT_EQ(Copy(), nullptr);
}

TEST_F(UpdaterSteps, CorruptedPackageIsNeverCopiedOverTheProduct)
{
    ASSERT_TRUE(WriteFileBytes(m_product / L"update.zip", CorruptedPackage()));
    std::string before = ReadFileBytes(m_product / L"Morvane.exe");
    EXPECT_TRUE(ClickInstall());
    EXPECT_EQ(Flow().Step(), "downloadzip");
    EXPECT_EQ(m_view.status, L"安装包加载失败，请重新下载....");
    EXPECT_NE(ReadFileBytes(m_product / L"update.log")
                  .find("install refused: unpacking failed, archive reader result " + std::to_string(ArcInflateFailed)),
              std::string::npos);
    EXPECT_EQ(Copy(), nullptr);  // no copy was started
    EXPECT_TRUE(LogLines(m_spyLog).empty());
    EXPECT_EQ(ReadFileBytes(m_product / L"Morvane.exe"), before);
}

TEST_F(UpdaterSteps, InstallAnimationAndRelaunchOfTheNewVersion)
{
    ASSERT_TRUE(WriteFileBytes(m_product / L"update.zip", NewVersionPackage()));
    // Listed among the installed programs, as the installer leaves it.
    ASSERT_TRUE(WriteUninstallEntry(DescribeInstalledProduct(m_product.Path(), L"publisher")));
    EXPECT_TRUE(ClickInstall());

    // Unpacked into "skin", the product stopped, then exactly one Xcopy of
    // the folder over the product.
    EXPECT_EQ(ReadFileBytes(m_product / L"skin\\data\\notes.txt"), "version 2\r\n");
    ASSERT_TRUE(WaitForTheCopy());
    const std::wstring P = m_product.Path();
    EXPECT_EQ(XcopyLines(), std::vector<std::wstring>{L"xcopy|Xcopy \"" + P + L"\\skin\"  \"" + P +
                                                      L"\"  /e /i /h /y"});
    EXPECT_TRUE(WaitUntil([&] { return ToolLines(L"taskkill").size() == 1; }, kStepWaitMs));
    EXPECT_EQ(ToolLines(L"taskkill"),
              std::vector<std::wstring>{L"taskkill|taskkill /f /t /im Morvane.exe"});
    EXPECT_EQ(ReadFileBytes(m_product / L"Morvane.exe"), ReadFileBytes(BinFile(L"Morvane_v2.exe")));
    EXPECT_EQ(m_view.status, L"正在安装更新....");
    EXPECT_EQ(m_view.button, L"安装更新中...");
    EXPECT_EQ(m_view.bar, 0);
    EXPECT_EQ(Flow().Step(), "download");

    // +5 per tick: 100 on the 20th, the finish on the 21st.
    Tick(19);
    EXPECT_EQ(m_view.bar, 95);
    EXPECT_EQ(m_view.status, L"正在安装更新....");
    Tick(1);
    EXPECT_EQ(m_view.bar, 100);
    EXPECT_EQ(m_view.status, L"下载完成！");
    EXPECT_EQ(Flow().Step(), "download");
    Tick(1);
    EXPECT_EQ(m_view.bar, 100);
    EXPECT_EQ(m_view.status, L"安装完成");
    EXPECT_EQ(m_view.button, L"运行新版本");
    EXPECT_EQ(Flow().Step(), "runnewvision");
    // The list shows the new version and size.
    EXPECT_EQ(ListedVersionAndSize(), L"2.0.0.0 " + std::to_wstring(FolderSizeKb(m_product.Path())));
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY, 0);
    // The checked copy leaves neither the staging folder nor a backup.
    std::vector<std::wstring> entries = FolderEntries(P);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"Morvane.exe", L"data", L"delskin.bat",
                                                   L"record_command.exe", L"update.log",
                                                   L"update.zip"}));

    // delskin.bat by its quoted full path (the bare name finds no file beside
    // the test program), then the new version from the product folder.
    EXPECT_TRUE(m_view.Click());
    EXPECT_TRUE(m_view.closed);
    ASSERT_TRUE(WaitUntil([&] { return !LogLines(m_product / L"Morvane.log").empty(); }, kStepWaitMs));
    EXPECT_EQ(LogLines(m_product / L"Morvane.log"), std::vector<std::wstring>{L"version=2.0.0 args="});
    EXPECT_TRUE(WaitUntil([&] { return !FileExists(m_product / L"update.zip"); }, kStepWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return !LogLines(m_delskinLog).empty(); }, kStepWaitMs));
    const std::vector<std::wstring> runs = LogLines(m_delskinLog);
    ASSERT_EQ(runs.size(), 1u);
    const std::wstring quotedPath = L"\"" + P + L"\\delskin.bat\"";
    EXPECT_EQ(runs[0].substr(runs[0].size() - quotedPath.size()), quotedPath);
}

TEST_F(UpdaterSteps, SecondClickDuringTheAnimationCopiesAgainAndEndsSooner)
{
    ASSERT_TRUE(WriteFileBytes(m_product / L"update.zip", NewVersionPackage()));
    EXPECT_TRUE(ClickInstall());
    Tick(10);
    EXPECT_EQ(m_view.bar, 50);
    ASSERT_TRUE(WaitForTheCopy());  // a click while it runs is not taken
    EXPECT_TRUE(ClickInstall());
    EXPECT_EQ(m_view.bar, 0);
    ASSERT_TRUE(WaitUntil([&] { return XcopyLines().size() == 2; }, kStepWaitMs)) << ToldOfTheCopy();
    Tick(1);
    EXPECT_EQ(m_view.bar, 55);  // the counter goes on
    Tick(9);
    EXPECT_EQ(m_view.bar, 100);
    ASSERT_TRUE(WaitForTheCopy());
    Tick(1);
    EXPECT_EQ(Flow().Step(), "runnewvision");
}

// "delskin.bat" removes the folder Xcopy copies from: a copy that outlasts
// the animation holds the bar at 100, and the new version is offered only
// once the copy has ended.
TEST_F(UpdaterSteps, ASlowCopyHoldsTheFinishUntilItEnds)
{
    const std::wstring release = StartAHeldCopy();
    ASSERT_FALSE(release.empty());

    Tick(25);
    EXPECT_EQ(m_view.bar, 100);
    EXPECT_EQ(m_view.button, L"安装更新中...");
    EXPECT_EQ(Flow().Step(), "download");
    ASSERT_NE(Copy(), nullptr);
    EXPECT_EQ(WaitForSingleObject(Copy(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the copy ended too soon to show anything";

    ASSERT_TRUE(WriteFileBytes(release, ""));
    ASSERT_TRUE(WaitForTheCopy());
    EXPECT_EQ(ReadFileBytes(m_product / L"Morvane.exe"), ReadFileBytes(BinFile(L"Morvane_v2.exe")));
    Tick(1);
    EXPECT_EQ(m_view.status, L"安装完成");
    EXPECT_EQ(m_view.button, L"运行新版本");
    EXPECT_EQ(Flow().Step(), "runnewvision");
}

// The install's work runs beside the window's thread: while it is held at
// its first file moved aside the click has returned, the window shows that
// the install runs, and neither a click nor a tick does anything.
TEST_F(UpdaterSteps, TheWindowGoesOnWhileTheInstallWorks)
{
    ScopedHandle reached(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(reached && release);
    m_seam = [&](ReplaceStep step) {
        if (step == ReplaceStep::FileMovedAside) {
            SetEvent(reached.Get());
            WaitForSingleObject(release.Get(), kStepWaitMs);
        }
        return true;
    };
    ASSERT_TRUE(WriteFileBytes(m_product / L"update.zip", NewVersionPackage()));
    EXPECT_TRUE(m_view.Click());
    ASSERT_EQ(WaitForSingleObject(reached.Get(), kStepWaitMs), static_cast<DWORD>(WAIT_OBJECT_0));

    EXPECT_EQ(m_view.status, L"正在安装更新....");
    EXPECT_EQ(m_view.button, L"安装更新中...");
    EXPECT_FALSE(m_view.enabled);
    const std::vector<std::wstring> statuses = m_view.statuses;
    Flow().ButtonClicked();  // one that came before the button was disabled
    Flow().Tick();
    EXPECT_EQ(m_view.statuses, statuses);
    EXPECT_EQ(m_view.bar, 0);
    EXPECT_TRUE(XcopyLines().empty());

    SetEvent(release.Get());
    ASSERT_TRUE(m_view.RunUntilTheButtonTakesClicks());
    ASSERT_TRUE(WaitForTheCopy());
    EXPECT_EQ(XcopyLines().size(), 1u);
    Tick(21);
    EXPECT_EQ(m_view.status, L"安装完成");
    EXPECT_EQ(ReadFileBytes(m_product / L"Morvane.exe"), ReadFileBytes(BinFile(L"Morvane_v2.exe")));
}

// A click while the copy runs is not taken, and returns without waiting
// for the copy: the window's thread goes on answering.
TEST_F(UpdaterSteps, AClickWhileTheCopyRunsIsNotTakenAndDoesNotWait)
{
    const std::wstring release = StartAHeldCopy();
    ASSERT_FALSE(release.empty());
    Tick(3);
    const std::vector<std::wstring> statuses = m_view.statuses;

    EXPECT_TRUE(m_view.Click());
    ASSERT_NE(Copy(), nullptr);
    EXPECT_EQ(WaitForSingleObject(Copy(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the click waited for the copy";
    EXPECT_EQ(m_view.statuses, statuses);
    EXPECT_TRUE(m_view.enabled);
    EXPECT_EQ(m_view.bar, 15);

    ASSERT_TRUE(WriteFileBytes(release, ""));
    ASSERT_TRUE(WaitForTheCopy());
    Tick(18);
    EXPECT_EQ(m_view.status, L"安装完成");
    EXPECT_EQ(XcopyLines().size(), 1u);
}

// A copy that is not whole once it has ended is undone: the failure texts,
// the step stays "download", and the next click installs.
TEST_F(UpdaterSteps, ACopyThatIsNotWholeIsUndoneAndTheNextClickInstalls)
{
    const std::string v1 = InstallWithASpoiltCopy();
    Tick(21);
    EXPECT_EQ(m_view.status, L"更新失败，已恢复原版本");
    EXPECT_EQ(m_view.button, L"重新安装");
    EXPECT_EQ(Flow().Step(), "download");
    EXPECT_EQ(ReadFileBytes(m_product / L"Morvane.exe"), v1);
    EXPECT_FALSE(FolderExists(m_product / L"data"));
    EXPECT_FALSE(FileExists(m_product / L"delskin.bat"));
    EXPECT_FALSE(FolderExists(m_product / L"update.backup"));

    // The new replace counts from 0 again: the bar neither jumps to 100 nor
    // says "下载完成！" while its copy runs.
    EXPECT_TRUE(ClickInstall());
    ASSERT_TRUE(WaitForTheCopy());
    EXPECT_EQ(m_view.bar, 0);
    Tick(1);
    EXPECT_EQ(m_view.bar, 5);
    EXPECT_EQ(m_view.status, L"正在安装更新....");
    Tick(20);
    EXPECT_EQ(m_view.status, L"安装完成");
    EXPECT_EQ(Flow().Step(), "runnewvision");
    EXPECT_EQ(ReadFileBytes(m_product / L"Morvane.exe"), ReadFileBytes(BinFile(L"Morvane_v2.exe")));
}

// When not even the old files can be put back, the user is told to install
// again, and the backup, the only good copy, stays.
TEST_F(UpdaterSteps, ARestoreThatCannotCompleteSaysSoAndKeepsTheBackup)
{
    const std::string v1 = InstallWithASpoiltCopy();
    HANDLE held = CreateFileW((m_product / L"Morvane.exe").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Tick(21);
    CloseHandle(held);
    EXPECT_EQ(m_view.status, L"更新失败，请重新安装 Morvane");
    EXPECT_EQ(m_view.button, L"重新安装");
    EXPECT_EQ(Flow().Step(), "download");
    EXPECT_EQ(ReadFileBytes(m_product / L"update.backup\\Morvane.exe"), v1);
}

// The relaunch starts delskin.bat twice, the two runs overlapping. After
// each of 20 installs and relaunches nothing of the update's staging is
// left, and the two runs removed nothing else.
TEST_F(UpdaterSteps, TwentyInstallsAndRelaunchesLeaveNoStagingBehind)
{
    // The bare name finds the script through the current folder, as it does
    // for the updater started from its own folder.
    std::vector<wchar_t> previous(32768);
    GetCurrentDirectoryW(static_cast<DWORD>(previous.size()), previous.data());
    ASSERT_TRUE(SetCurrentDirectoryW(m_product.Path().c_str()));
    const std::vector<std::wstring> installed = {L"Morvane.exe", L"Morvane.log", L"data",
                                                 L"delskin.bat", L"record_command.exe",
                                                 L"update.log"};
    for (size_t cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE(cycle);
        PackageArrived(NewVersionPackage());
        EXPECT_TRUE(ClickInstall());
        ASSERT_TRUE(WaitForTheCopy());
        Tick(cycle == 0 ? 21 : 1);
        ASSERT_EQ(Flow().Step(), "runnewvision");
        EXPECT_FALSE(FolderExists(m_product / L"skin"));

        EXPECT_TRUE(m_view.Click());
        ASSERT_TRUE(WaitUntil([&] { return LogLines(m_delskinLog).size() == 2 * (cycle + 1); },
                              kStepWaitMs));
        ASSERT_TRUE(WaitUntil([] { return ProcessIdsNamed(L"cmd.exe").empty(); }, kStepWaitMs));
        ASSERT_TRUE(WaitUntil([&] { return FileExists(m_product / L"Morvane.log"); }, kStepWaitMs));
        std::vector<std::wstring> entries = FolderEntries(m_product.Path());
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, installed);
    }
    SetCurrentDirectoryW(previous.data());
}

// The download lands in the program folder, from the address in its
// "tallmere.cnf", read again at each click on "下载安装包".
TEST_F(UpdaterSteps, DownloadShowsItsTextsOnlyWhenTheWholeFileArrived)
{
    const std::wstring target = m_product / L"update.zip";
    EXPECT_TRUE(ClickInstall());  // no package: a new download is offered
    ASSERT_EQ(Flow().Step(), "downloadzip");
    for (const char* address : {"http://127.0.0.1:1/update.zip", ""}) {  // nobody listens there; none
        SCOPED_TRACE(address);
        ASSERT_TRUE(WriteFileBytes(m_product / L"tallmere.cnf", std::string("download_path ") + address + "\r\n"));
        const std::vector<std::wstring> statuses = m_view.statuses;
        EXPECT_TRUE(m_view.Click());
        ASSERT_TRUE(m_view.RunUntilTheButtonTakesClicks());
        EXPECT_EQ(Flow().Step(), "downloadzip");
        EXPECT_EQ(m_view.statuses, statuses);
        EXPECT_EQ(m_view.button, L"下载安装包");
        EXPECT_FALSE(FileExists(target));
    }

    const std::string package = NewVersionPackage();
    const std::wstring source = m_logs / L"published.zip";
    ASSERT_TRUE(WriteFileBytes(source, package));
    ASSERT_TRUE(WriteFileBytes(m_product / L"tallmere.cnf", "download_path file:///" + Ansi(source) + "\r\n"));
    for (int run = 0; run < 2; ++run) {  // a second download overwrites the first
        SCOPED_TRACE(run);
        m_view.statuses.clear();
        EXPECT_TRUE(m_view.Click());
        ASSERT_TRUE(m_view.RunUntilTheButtonTakesClicks());
        EXPECT_EQ(ReadFileBytes(target), package);
        EXPECT_EQ(Flow().Step(), "download");
        EXPECT_EQ(m_view.status, L"等待安装...");
        EXPECT_EQ(m_view.button, L"安装更新");
        EXPECT_EQ(m_view.bar, 100);
        EXPECT_EQ(m_view.statuses, (std::vector<std::wstring>{L"下载完成！", L"等待安装..."}));
        ASSERT_TRUE(WriteFileBytes(m_product / L"update.zip", "not a package"));
        EXPECT_TRUE(ClickInstall());  // refused: the next click downloads again
    }
}

TEST_F(UpdaterSteps, ClicksWhileADownloadRunsAreNotTaken)
{
    const std::wstring source = m_logs / L"published.zip";
    ASSERT_TRUE(WriteFileBytes(source, NewVersionPackage()));
    EXPECT_TRUE(ClickInstall());  // no package: a new download is offered
    ASSERT_TRUE(WriteFileBytes(m_product / L"tallmere.cnf", "download_path file:///" + Ansi(source) + "\r\n"));
    int clicksTaken = 0;
    int positions = 0;
    m_view.onBar = [&] {
        ++positions;
        EXPECT_FALSE(m_view.enabled);
        clicksTaken += m_view.Click();
    };
    // The click starts the download again; clicks during it start nothing.
    EXPECT_TRUE(m_view.Click());
    EXPECT_FALSE(m_view.enabled);
    ASSERT_TRUE(m_view.RunUntilTheButtonTakesClicks());
    m_view.onBar = nullptr;
    EXPECT_GT(positions, 0);
    EXPECT_EQ(clicksTaken, 0);
    EXPECT_TRUE(m_view.enabled);
    EXPECT_EQ(Flow().Step(), "download");
    EXPECT_EQ(std::count(m_view.statuses.begin(), m_view.statuses.end(), L"等待安装..."), 1);
}

namespace {

struct PackageInstall {
    const char* what;
    bool keyPinned;
    const wchar_t* package;
    uint32_t installedRelease;  // recorded in the entry before; 0: no entry
};

const PackageInstall kInstalls[] = {
    {"UnsignedWithoutAKey", false, L"v2-unsigned.zip", 0},
    // A signed package stays an ordinary zip for an updater without a key.
    {"SignedWithoutAKey", false, L"v2.zip", 0},
    {"SignedWithThePinnedKey", true, L"v2.zip", 0},
    {"SignedWithThePinnedKeyOverAnOlderRelease", true, L"v2.zip", 1},
    // The same release again is a repair.
    {"SignedWithThePinnedKeyOverTheSameRelease", true, L"v2.zip", 2},
};

// The product listed among the installed programs with that release
// number, as the installer or an earlier update left it.
void ListInstalledRelease(const std::wstring& product, uint32_t release)
{
    UninstallEntry entry = DescribeInstalledProduct(product, L"publisher");
    entry.release = release;
    ASSERT_TRUE(WriteUninstallEntry(entry));
}

// Lines of the updater's log that tell of a refused install.
std::vector<std::wstring> RefusalsLogged(const std::wstring& product)
{
    std::vector<std::wstring> refusals;
    for (const std::wstring& line : LogLines(product + L"\\update.log")) {
        if (line.find(L" install refused: ") != std::wstring::npos)
            refusals.push_back(line.substr(line.find(L" install refused: ") + 18));
    }
    return refusals;
}

bool IsUpdateLog(const std::wstring& relative)
{
    return relative == L"update.log";
}

class PackageInstalls : public UpdaterSteps, public ::testing::WithParamInterface<PackageInstall> {};

struct PackageRefusal {
    const char* what;
    const wchar_t* package;
    std::function<void(std::string&)> change;
    bool version2Installed;
    uint32_t installedRelease;  // 0: the product is not listed
    const wchar_t* reason;      // as the log gives it
};

const wchar_t kSignatureInvalid[] = L"signature invalid: changed on its way, or signed with another key";

const PackageRefusal kRefusals[] = {
    {"AByteFlippedInTheMiddle", L"v2.zip", [](std::string& zip) { zip[zip.size() / 2] ^= 0x01; },
     false, 0, kSignatureInvalid},
    {"AByteFlippedInTheSignature", L"v2.zip", [](std::string& zip) { zip.back() ^= 0x01; }, false, 0,
     kSignatureInvalid},
    {"SignedWithAnotherKey", L"v2-other-key.zip", nullptr, false, 0, kSignatureInvalid},
    {"NotSigned", L"v2-unsigned.zip", nullptr, false, 0, L"signature missing"},
    {"TheCommentRemoved", L"v2.zip",
     [](std::string& zip) { zip = zip.substr(0, zip.size() - 122) + std::string(2, '\0'); }, false, 0,
     L"signature missing"},
    {"TheCommentReplacedByZipZ", L"v2-zip-z.zip", nullptr, false, 0, L"signature missing"},
    {"TheFilesZippedAgainWithTheSignature", L"v2-rezipped.zip", nullptr, false, 0, kSignatureInvalid},
    {"AnOlderVersionSignedWithThePinnedKey", L"v1.zip", nullptr, true, 0,
     L"its Morvane.exe is older than the installed one"},
    // A product file hides a zip64 directory of another delskin.bat.
    {"AHiddenZip64DirectoryNearTheEnd", L"v2-hidden-zip64.zip", nullptr, false, 0, nullptr},
    {"AnEntryBeyondItsManifest", L"v2-extra-entry.zip", nullptr, false, 0,
     L"manifest: data\\extra.txt is not in it"},
    {"AFileItsManifestListsMissing", L"v2-missing-file.zip", nullptr, false, 0,
     L"manifest: data\\added.txt is missing"},
    {"AFileOfOtherBytesOfTheListedSize", L"v2-other-bytes.zip", nullptr, false, 0,
     L"manifest: data\\notes.txt differs"},
    // Older signed packages replayed.
    {"AnOlderReleaseWithoutMorvaneExe", L"v1-no-exe.zip", nullptr, true, 2,
     L"release 1 is older than the installed 2"},
    {"AnOlderReleaseWithTheSameMorvaneExeAndAnOlderLibrary", L"v1-old-library.zip", nullptr, true, 2,
     L"release 1 is older than the installed 2"},
};

class PackageRefusals : public UpdaterSteps, public ::testing::WithParamInterface<PackageRefusal> {};

}  // namespace

TEST_P(PackageInstalls, InstallsTheNewVersion)
{
    const PackageInstall& c = GetParam();
    if (c.keyPinned)
        MakeFlow(PinnedUpdateKey());
    if (c.installedRelease != 0)
        ListInstalledRelease(m_product.Path(), c.installedRelease);
    ASSERT_TRUE(WriteFileBytes(m_product / L"update.zip", SignedPackage(c.package)));
    EXPECT_TRUE(ClickInstall());
    ASSERT_TRUE(WaitForTheCopy());
    Tick(21);
    EXPECT_EQ(m_view.status, L"安装完成");
    EXPECT_EQ(ReadFileBytes(m_product / L"Morvane.exe"), ReadFileBytes(BinFile(L"Morvane_v2.exe")));
    EXPECT_EQ(ReadFileBytes(m_product / L"data\\added.txt"), "new in version 2\r\n");
    // The manifest is the package's own, never the product's.
    EXPECT_FALSE(FileExists(m_product / L"update.manifest"));
    EXPECT_TRUE(RefusalsLogged(m_product.Path()).empty());
    // The signed release number is recorded where the product is listed;
    // an unsigned package's is not to be trusted.
    if (c.installedRelease != 0) {
        EXPECT_EQ(InstalledRelease(), c.keyPinned ? 2u : c.installedRelease);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PackageInstalls, ::testing::ValuesIn(kInstalls),
                         [](const ::testing::TestParamInfo<PackageInstall>& info) {
                             return std::string(info.param.what);
                         });

// With the key pinned, each of these fails as a broken package does, before
// the product is stopped or anything is unpacked or copied.
TEST_P(PackageRefusals, FailLikeABrokenPackageAndChangeNothing)
{
    ASSERT_TRUE(PinnedUpdateKey().has_value());
    MakeFlow(PinnedUpdateKey());
    const PackageRefusal& c = GetParam();
    if (c.version2Installed) {
        ASSERT_TRUE(CopyFileTo(BinFile(L"Morvane_v2.exe"), m_product / L"Morvane.exe"));
    }
    if (c.installedRelease != 0)
        ListInstalledRelease(m_product.Path(), c.installedRelease);
    std::string package = SignedPackage(c.package);
    if (c.change)
        c.change(package);
    ASSERT_TRUE(WriteFileBytes(m_product / L"update.zip", package));
    const std::vector<std::wstring> before = FolderState(m_product.Path(), IsUpdateLog);

    EXPECT_TRUE(ClickInstall());
    if (c.installedRelease != 0) {
        EXPECT_EQ(InstalledRelease(), c.installedRelease);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY, 0);
    }
    const std::vector<std::wstring> refusals = RefusalsLogged(m_product.Path());
    ASSERT_EQ(refusals.size(), 1u);
    if (c.reason != nullptr)
        EXPECT_EQ(refusals[0], c.reason);
    else
        EXPECT_EQ(refusals[0].find(L"package tail: a zip64 end record at offset "), 0u) << ToUtf8(refusals[0]);
    EXPECT_EQ(m_view.status, L"安装包加载失败，请重新下载....");
    EXPECT_EQ(m_view.button, L"下载安装包");
    EXPECT_EQ(Flow().Step(), "downloadzip");
    EXPECT_EQ(Copy(), nullptr);
    EXPECT_TRUE(LogLines(m_spyLog).empty());  // neither stopped nor copied
    EXPECT_FALSE(FolderExists(m_product / L"skin"));
    EXPECT_EQ(FolderState(m_product.Path(), IsUpdateLog), before);
}

INSTANTIATE_TEST_SUITE_P(Packages, PackageRefusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<PackageRefusal>& info) {
                             return std::string(info.param.what);
                         });

// A signed download is checked as soon as it has arrived, and the button
// takes clicks only then: from that check to the click's unpacking the
// package is held open, so nothing can change or remove what was checked.
TEST_F(UpdaterSteps, ASignedDownloadIsCheckedAndHeldBeforeTheButtonTakesClicks)
{
    const std::wstring target = m_product / L"update.zip";
    const std::wstring source = m_logs / L"published.zip";
    ASSERT_TRUE(WriteFileBytes(source, SignedPackage(L"v2.zip")));
    ASSERT_TRUE(WriteFileBytes(m_product / L"tallmere.cnf", "download_path file:///" + Ansi(source) + "\r\n"));
    MakeFlow(PinnedUpdateKey());
    Flow().Start();  // the first download, as the window's start begins it
    ASSERT_TRUE(m_view.RunUntilTheButtonTakesClicks());
    EXPECT_EQ(m_view.status, L"等待安装...");
    EXPECT_EQ(Flow().Step(), "download");
    EXPECT_FALSE(WriteFileBytes(target, SignedPackage(L"v2-other-bytes.zip")));
    EXPECT_FALSE(DeleteFileW(target.c_str()));
    EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(source));
    // The click's install takes what was checked, and lets it go.
    EXPECT_TRUE(ClickInstall());
    ASSERT_TRUE(WaitForTheCopy());
    Tick(21);
    EXPECT_EQ(m_view.status, L"安装完成");
    EXPECT_TRUE(DeleteFileW(target.c_str()));
}

// The package checked at its download's end installs at the click; one
// whose release the installed product has meanwhile passed (an install from
// the kit in between) is refused all the same.
TEST_F(UpdaterSteps, APackageCheckedBeforeTheClickInstallsUnlessTheInstalledReleasePassedIt)
{
    MakeFlow(PinnedUpdateKey());
    for (const uint32_t installedAtTheClick : {3u, 1u}) {
        SCOPED_TRACE(installedAtTheClick);
        ListInstalledRelease(m_product.Path(), 1);
        PackageArrived(SignedPackage(L"v2.zip"));
        ListInstalledRelease(m_product.Path(), installedAtTheClick);
        EXPECT_TRUE(ClickInstall());
        if (installedAtTheClick == 3) {
            EXPECT_EQ(RefusalsLogged(m_product.Path()),
                      std::vector<std::wstring>{L"release 2 is older than the installed 3"});
            EXPECT_EQ(m_view.status, L"安装包加载失败，请重新下载....");
            EXPECT_EQ(Copy(), nullptr);
            continue;
        }
        ASSERT_TRUE(WaitForTheCopy());
        Tick(21);
        EXPECT_EQ(m_view.status, L"安装完成");
        EXPECT_EQ(ReadFileBytes(m_product / L"Morvane.exe"), ReadFileBytes(BinFile(L"Morvane_v2.exe")));
    }
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY, 0);
}

// A file held open in "skin" keeps the staging folder from being emptied:
// the install is refused before anything is unpacked around it, and nothing
// of it reaches the product.
TEST_F(UpdaterSteps, AStagingFolderThatCannotBeEmptiedRefusesTheInstall)
{
    MakeFlow(PinnedUpdateKey());
    ASSERT_TRUE(WriteFileBytes(m_product / L"update.zip", SignedPackage(L"v2.zip")));
    CreateFolders(m_product / L"skin\\data");
    ASSERT_TRUE(WriteFileBytes(m_product / L"skin\\data\\leftover.txt", "from a refused package"));
    const std::vector<std::wstring> before = FolderState(m_product.Path(), IsUpdateLog);
    {
        ScopedHandle held(CreateFileW((m_product / L"skin\\data\\leftover.txt").c_str(), GENERIC_READ,
                                      0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        EXPECT_TRUE(ClickInstall());
    }
    EXPECT_EQ(m_view.status, L"安装包加载失败，请重新下载....");
    EXPECT_EQ(Flow().Step(), "downloadzip");
    EXPECT_EQ(Copy(), nullptr);
    EXPECT_TRUE(LogLines(m_spyLog).empty());  // neither stopped nor copied
    EXPECT_EQ(RefusalsLogged(m_product.Path()),
              std::vector<std::wstring>{L"staging folder in use: data\\leftover.txt"});
    EXPECT_EQ(FolderState(m_product.Path(), IsUpdateLog), before);
}
