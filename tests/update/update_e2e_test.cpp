// The real update.exe under Wine, operated through its accessibility tree:
// download from a local HTTP server, unpack, Xcopy over the product folder,
// the install animation, delskin.bat and the start of the new version; and
// the ways a download goes wrong.
#include "http_test_server.h"
#include "msaa_client.h"
#include "screen_recorder.h"
#include "update_package.h"
#include "updater_session.h"
#include "updater_window.h"
#include "zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>

namespace {

const wchar_t kStatus[] = L"ID_TextDownLoadShow";
const wchar_t kButton[] = L"ID_BtnInstallUpdate";
const wchar_t kBar[] = L"ID_ProgressBar";
// Each step starts Wine processes (the updater, Xcopy and Wine's own xcopy,
// cmd), which a loaded machine may take many times as long to start.
constexpr DWORD kWait = kStepWaitMs;

ZipEntryPlan ZipFile(const std::string& name, const std::string& data)
{
    ZipEntryPlan entry;
    entry.name = name;
    entry.data = data;
    return entry;
}

std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

// The updater's log beside it, each line without its time
// ("yyyy-mm-dd hh:mm:ss ").
std::vector<std::wstring> UpdateLog(const UpdaterSession& session)
{
    std::vector<std::wstring> lines;
    for (const std::wstring& line : LogLines(session.InProduct(L"update.log")))
        lines.push_back(line.size() > 20 ? line.substr(20) : line);
    return lines;
}

class UpdaterEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Start()); }

    bool StartUpdater()
    {
        if (!m_session.Start())
            return false;
        m_window = std::make_unique<UpdaterWindow>(m_session.Window());
        return true;
    }
    UpdaterWindow& Window() { return *m_window; }

    void ServePackage(const std::string& package)
    {
        m_server.ServeBytes("/update.zip", package);
        m_session.WriteConfig(m_server.Url("/update.zip"));
    }

    // After a good download, with the old version running and a file an
    // earlier unpack left in "skin": install, animation, relaunch, the exit.
    void InstallAndRelaunch()
    {
        const std::wstring P = m_session.Product();
        ChildProcess oldVersion;
        ASSERT_TRUE(oldVersion.Start(m_session.InProduct(L"Morvane.exe"), L""));
        ASSERT_TRUE(WaitUntil(
            [&] { return LogLines(m_session.InProduct(L"Morvane.log")).size() == 1; }, kWait));
        CreateFolders(m_session.InProduct(L"skin"));
        ASSERT_TRUE(WriteFileBytes(m_session.InProduct(L"skin\\leftover.txt"), "old unpack"));
        ASSERT_TRUE(Window().WaitForText(kStatus, L"等待安装...", kWait));
        ASSERT_TRUE(Window().Click(kButton));
        ASSERT_TRUE(Window().WaitForText(kButton, L"安装更新中...", kWait));

        // The animation, 5 % a tick, to the finish. How many ticks a poll
        // from here catches depends on the machine's load; the whole sequence
        // ("下载完成！" for one tick at 100 included) is the step tests'.
        // Whatever was caught is a multiple of 5, and the bar ends full.
        std::set<int> positions;
        EXPECT_TRUE(WaitUntil(
            [&] {
                positions.insert(Window().Position(kBar));
                return Window().Text(kButton) == L"运行新版本";
            },
            kWait, 10));
        EXPECT_EQ(Window().Text(kStatus), L"安装完成");
        EXPECT_EQ(Window().Position(kBar), 100);
        for (int position : positions)
            EXPECT_EQ(position % 5, 0) << position;

        // The running version stopped, then exactly one Xcopy, of the
        // staging folder over the product folder; checked, so the new files
        // are in place, and neither staging folder nor backup is left.
        EXPECT_TRUE(oldVersion.WaitForExit(0));
        std::vector<std::wstring> commands = m_session.SpyLines();
        std::sort(commands.begin(), commands.end());
        EXPECT_EQ(commands, (std::vector<std::wstring>{
                                L"taskkill|taskkill /f /t /im Morvane.exe",
                                L"xcopy|Xcopy " + Quoted(P + L"\\skin") + L"  " + Quoted(P) +
                                    L"  /e /i /h /y"}));
        EXPECT_EQ(ReadFileBytes(m_session.InProduct(L"Morvane.exe")),
                  ReadFileBytes(BinFile(L"Morvane_v2.exe")));
        EXPECT_EQ(ReadFileBytes(m_session.InProduct(L"data\\notes.txt")), "version 2\r\n");
        EXPECT_FALSE(FileExists(m_session.InProduct(L"leftover.txt")));
        EXPECT_FALSE(FolderExists(m_session.InProduct(L"skin")));
        EXPECT_FALSE(FolderExists(m_session.InProduct(L"update.backup")));

        // delskin.bat twice (quoted full path, then bare name), the new
        // version from the product folder, and the updater gone.
        ASSERT_TRUE(Window().Click(kButton));
        EXPECT_TRUE(m_session.Process().WaitForExit(kWait));
        ASSERT_TRUE(WaitUntil(
            [&] { return LogLines(m_session.InProduct(L"Morvane.log")).size() == 2; }, kWait));
        EXPECT_EQ(LogLines(m_session.InProduct(L"Morvane.log")),
                  (std::vector<std::wstring>{L"version=1.0.0 args=", L"version=2.0.0 args="}));
        EXPECT_TRUE(WaitUntil([&] { return m_session.DelskinRuns().size() == 2; }, kWait));
        // Both runs are started without waiting, so they may record in
        // either order; the order they are started in is a step test's.
        std::vector<std::wstring> runs = m_session.DelskinRuns();
        std::sort(runs.begin(), runs.end());
        std::vector<std::wstring> expected{Quoted(P + L"\\delskin.bat"), L"delskin.bat"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(runs, expected);
        EXPECT_TRUE(WaitUntil([&] { return !FileExists(m_session.InProduct(L"update.zip")); }, kWait));
        EXPECT_FALSE(FolderExists(m_session.InProduct(L"skin")));
    }

    HttpTestServer m_server;
    UpdaterSession m_session;
    std::unique_ptr<UpdaterWindow> m_window;
};

}  // namespace

TEST_F(UpdaterEndToEnd, DownloadsInstallsAndStartsTheNewVersion)
{
    const std::string package = NewVersionPackage();
    m_server.ServeBytes("/update.zip", package);
    m_session.WriteConfig(m_server.Url("/update.zip"));
    ASSERT_TRUE(StartUpdater());

    EXPECT_TRUE(Window().WaitForText(kStatus, L"等待安装...", kWait));
    EXPECT_EQ(Window().Text(kButton), L"安装更新");
    EXPECT_EQ(Window().Position(kBar), 100);
    EXPECT_EQ(ReadFileBytes(m_session.InProduct(L"update.zip")), package);
    ASSERT_EQ(m_server.RequestCount(), 1u);
    EXPECT_EQ(m_server.Requests()[0].target, "/update.zip");

    InstallAndRelaunch();
    // Built as with KIT_UPDATE_UNSIGNED=ON: every start says so.
    const std::vector<std::wstring> log = UpdateLog(m_session);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], L"start UNSIGNED: built with KIT_UPDATE_UNSIGNED=1: any package installs");
}

// What the bar shows while the bytes arrive, read off the screen: the
// pixels the user sees, not the value the bar holds.
TEST_F(UpdaterEndToEnd, BarFillsOnScreenWhileTheBytesArrive)
{
    HttpAnswer slow;
    slow.body = BuildZip({ZipFile("data/noise.bin", NoiseBytes(24000, 5))});
    slow.fault = HttpFault::Drip;
    slow.intervalMs = 0;
    slow.holdAtByte = slow.body.size() / 2;
    m_server.SetAnswer("/update.zip", slow);
    m_session.WriteConfig(m_server.Url("/update.zip"));
    ASSERT_TRUE(StartUpdater());

    // Held at half the package until the screen shows the bar part filled,
    // however long a busy machine takes to paint it; then the rest.
    ScreenRecorder recorder(m_session.Window());
    ASSERT_TRUE(m_server.WaitUntilHeld(kWait));
    ScreenRecorder::Frame halfway;
    EXPECT_TRUE(WaitUntil(
        [&] {
            halfway = recorder.Capture();
            return ShowsPartlyFilledBar(halfway);
        },
        kWait))
        << "the bar never showed the half that had arrived";
    m_server.ReleaseHeld();
    ASSERT_TRUE(Window().WaitForText(kStatus, L"等待安装...", kWait));
    std::vector<ScreenRecorder::Frame> frames = recorder.Stop();
    msaa::Tree tree;
    ASSERT_TRUE(msaa::Snapshot(m_session.Window(), tree));
    const msaa::Element* bar = tree.Find(kBar);
    ASSERT_NE(bar, nullptr);

    // The fill runs 19 pixels in from both ends of the bar.
    std::vector<double> filled;
    for (const auto& frame : frames)
        filled.push_back(FilledShare(frame, bar->location, 19));
    const double half = FilledShare(halfway, bar->location, 19);
    EXPECT_GT(half, 0.1);
    EXPECT_LT(half, 0.9);
    // It only grows (give or take the anti-aliased pixel at its end).
    for (size_t i = 1; i < filled.size(); ++i)
        EXPECT_GE(filled[i], filled[i - 1] - 0.01) << ::testing::PrintToString(filled);
    EXPECT_GT(FilledShare(recorder.Capture(), bar->location, 19), 0.97);
}

// Each way a download goes wrong ends with the failure text and the offer of
// a new download; the product is untouched until a package unpacks whole,
// and the next click downloads again.
TEST_F(UpdaterEndToEnd, FailedDownloadsOfferANewDownloadAndLeaveTheProductAlone)
{
    enum class Fault { NoConfig, NotFound, CutShort, Corrupted };
    for (Fault fault : {Fault::NoConfig, Fault::NotFound, Fault::CutShort, Fault::Corrupted}) {
        SCOPED_TRACE(static_cast<int>(fault));
        HttpTestServer server;
        ASSERT_TRUE(server.Start());
        UpdaterSession session;
        const auto before = session.ProductState();
        switch (fault) {
        case Fault::NoConfig:
            session.RemoveConfig();
            break;
        case Fault::NotFound:
            server.SetAnswer("/update.zip", HttpAnswer{404, "<html>not found</html>"});
            break;
        case Fault::CutShort: {
            HttpAnswer cut;
            cut.body = NewVersionPackage();
            cut.fault = HttpFault::CutShort;
            cut.cutAfterBytes = 1000;
            server.SetAnswer("/update.zip", cut);
            break;
        }
        case Fault::Corrupted:
            server.ServeBytes("/update.zip", CorruptedPackage());
            break;
        }
        if (fault != Fault::NoConfig)
            session.WriteConfig(server.Url("/update.zip"));
        ASSERT_TRUE(session.Start());
        UpdaterWindow window(session.Window());
        if (fault != Fault::NoConfig) {
            ASSERT_TRUE(server.WaitForRequests(1, kWait));
        }

        // Wine reports a 404 and a transfer cut short as complete (S_OK), so
        // the invitation to install may come; either way the button takes
        // clicks again once the transfer has ended, and the click unpacks
        // whatever arrived, or finds nothing.
        ASSERT_TRUE(WaitUntil([&] { return window.IsEnabled(kButton); }, kWait));
        ASSERT_TRUE(window.Click(kButton));
        ASSERT_TRUE(window.WaitForText(kButton, L"下载安装包", kWait));
        EXPECT_EQ(window.Text(kStatus), L"安装包加载失败，请重新下载....");
        // The click's handler has returned: a command it started would be
        // in the updater's job by now.
        EXPECT_EQ(session.Process().ProcessesEverRun(), 1u) << "a command ran";
        EXPECT_EQ(session.ProductState(), before);

        // Put things right; the next click reads the configuration again and
        // downloads again, and the package then installs.
        server.ServeBytes("/update.zip", NewVersionPackage());
        session.WriteConfig(server.Url("/update.zip"));
        const size_t requests = server.RequestCount();
        ASSERT_TRUE(window.Click(kButton));
        ASSERT_TRUE(window.WaitForText(kStatus, L"等待安装...", kWait));
        EXPECT_EQ(window.Text(kButton), L"安装更新");
        EXPECT_EQ(server.RequestCount(), requests + 1);
        EXPECT_EQ(session.ProductState(), before);
        ASSERT_TRUE(window.Click(kButton));
        ASSERT_TRUE(window.WaitForText(kButton, L"运行新版本", kWait))
            << ToUtf8(window.Text(kStatus)) << " / " << ToUtf8(window.Text(kButton));
        const std::string v2 = ReadFileBytes(BinFile(L"Morvane_v2.exe"));
        EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(session.InProduct(L"Morvane.exe")) == v2; },
                              kWait));
    }
}

// A package made from an installed product folder brings update.exe too: the
// running updater's file is renamed out of the copy's way, the package
// installs whole, and the next start of the updater removes the leftover.
TEST_F(UpdaterEndToEnd, APackageHoldingTheUpdaterInstallsWhole)
{
    const std::string newUpdater = ReadFileBytes(m_session.InProduct(L"update.exe")) + "new updater";
    ZipEntryPlan updater = ZipFile("update.exe", newUpdater);
    updater.deflate = true;
    std::vector<ZipEntryPlan> entries = NewVersionEntries();
    entries.insert(entries.begin() + 1, updater);
    ServePackage(BuildZip(entries));
    ASSERT_TRUE(StartUpdater());
    ASSERT_TRUE(Window().WaitForText(kStatus, L"等待安装...", kWait));
    ASSERT_TRUE(Window().Click(kButton));
    ASSERT_TRUE(Window().WaitForText(kButton, L"运行新版本", kWait)) << ToUtf8(Window().Text(kStatus));
    EXPECT_EQ(Window().Text(kStatus), L"安装完成");
    EXPECT_EQ(ReadFileBytes(m_session.InProduct(L"update.exe")), newUpdater);
    EXPECT_EQ(ReadFileBytes(m_session.InProduct(L"Morvane.exe")), ReadFileBytes(BinFile(L"Morvane_v2.exe")));
    EXPECT_EQ(ReadFileBytes(m_session.InProduct(L"data\\notes.txt")), "version 2\r\n");
    EXPECT_TRUE(FileExists(m_session.InProduct(L"update.exe.old")));
    ASSERT_TRUE(Window().Click(kButton));
    ASSERT_TRUE(m_session.Process().WaitForExit(kWait));

    ASSERT_TRUE(StartUpdater());  // the new updater
    EXPECT_FALSE(FileExists(m_session.InProduct(L"update.exe.old")));
}

// A file of the product held open by another program cannot be replaced:
// nothing is copied, the product folder stays byte for byte as it was, and
// once the file is free the next click installs.
TEST_F(UpdaterEndToEnd, AFileHeldOpenFailsTheUpdateAndLeavesTheProductAsItWas)
{
    std::vector<ZipEntryPlan> entries = NewVersionEntries();
    entries.insert(entries.begin() + 3, ZipFile("Uninstall.bat", "@rem the new removal script\r\n"));
    ServePackage(BuildZip(entries));
    const auto before = m_session.ProductState();
    ASSERT_TRUE(StartUpdater());
    ASSERT_TRUE(Window().WaitForText(kStatus, L"等待安装...", kWait));
    {
        HANDLE held = CreateFileW(m_session.InProduct(L"Uninstall.bat").c_str(), GENERIC_READ, 0,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(Window().Click(kButton));
        EXPECT_TRUE(Window().WaitForText(kButton, L"重新安装", kWait));
        CloseHandle(held);
    }
    EXPECT_EQ(Window().Text(kStatus), L"更新失败，已恢复原版本");
    EXPECT_EQ(m_session.ProductState(), before);

    ASSERT_TRUE(Window().Click(kButton));
    ASSERT_TRUE(Window().WaitForText(kButton, L"运行新版本", kWait)) << ToUtf8(Window().Text(kStatus));
    EXPECT_EQ(ReadFileBytes(m_session.InProduct(L"Uninstall.bat")), "@rem the new removal script\r\n");
    EXPECT_EQ(ReadFileBytes(m_session.InProduct(L"Morvane.exe")), ReadFileBytes(BinFile(L"Morvane_v2.exe")));
}

namespace {

// Held after the head and a few bytes of the package, until the server stops.
HttpAnswer HeldAfterTheHead()
{
    HttpAnswer held{200, NewVersionPackage()};
    held.fault = HttpFault::Drip;
    held.intervalMs = 0;
    held.holdAtByte = 400;
    return held;
}

// The updater's log lines of its downloads.
std::vector<std::wstring> DownloadsLogged(const UpdaterSession& session)
{
    std::vector<std::wstring> downloads;
    for (const std::wstring& line : UpdateLog(session)) {
        if (line.compare(0, 9, L"download ") == 0)
            downloads.push_back(line);
    }
    return downloads;
}

bool NoPackageFiles(const UpdaterSession& session)
{
    return !FileExists(session.InProduct(L"update.zip")) &&
           !FileExists(session.InProduct(L"update.zip.part"));
}

}  // namespace

// While the server holds the transfer the window answers every ping at once
// and its status over MSAA every second; its close button ends the program
// while the server still holds, and no package file is left.
TEST_F(UpdaterEndToEnd, TheWindowAnswersThroughoutAHeldTransferAndClosesAtOnce)
{
    m_server.SetAnswer("/update.zip", HeldAfterTheHead());
    m_session.WriteConfig(m_server.Url("/update.zip"));
    ASSERT_TRUE(StartUpdater());
    ASSERT_TRUE(m_server.WaitUntilHeld(kWait));

    const HWND window = m_session.Window();
    // Pings every 100 ms on a thread of their own, so a slow status read
    // holds none of them up.
    std::atomic<bool> reading{true};
    std::atomic<int> pings{0}, unanswered{0};
    std::thread pinger([&] {
        while (reading) {
            DWORD_PTR result = 0;
            if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 100, &result) == 0)
                ++unanswered;
            ++pings;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        }
    });
    int reads = 0;
    for (ULONGLONG start = GetTickCount64(), next = start; GetTickCount64() - start < 20000;
         next += 1000) {
        while (GetTickCount64() < next)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(next - GetTickCount64()),
                                      QS_ALLINPUT);
        // A whole tree read is many calls into the window, which a loaded
        // machine makes slow; a window that does not answer never ends one.
        msaa::Tree tree;
        const bool read = msaa::Snapshot(window, tree, kWait);
        const msaa::Element* status = read ? tree.Find(kStatus) : nullptr;
        EXPECT_TRUE(status != nullptr && status->name == L"正在下载更新...") << "status read " << reads;
        ++reads;
    }
    reading = false;
    pinger.join();
    std::printf("  %d pings (%d unanswered within 100 ms) and %d status reads\n", pings.load(),
                unanswered.load(), reads);
    EXPECT_EQ(unanswered, 0);
    EXPECT_FALSE(Window().IsEnabled(kButton));

    msaa::Tree tree;
    ASSERT_TRUE(msaa::Snapshot(window, tree));
    const auto close = std::find_if(tree.elements.begin(), tree.elements.end(),
                                    [](const msaa::Element& e) { return e.name == L"关闭"; });
    ASSERT_NE(close, tree.elements.end());
    const ULONGLONG clicked = GetTickCount64();
    msaa::PostClick(window, close->location);
    // The server holds the transfer until the test ends: the program may not
    // wait for it.
    ASSERT_TRUE(m_session.Process().WaitForExit(kWait));
    std::printf("  ended %llu ms after the close button\n", GetTickCount64() - clicked);
    EXPECT_TRUE(NoPackageFiles(m_session));
    EXPECT_EQ(DownloadsLogged(m_session), std::vector<std::wstring>{});
}

// With a 1 MiB size bound (a test build): a server that sends for ever is
// stopped, nothing of it stays beside the updater, and the click that
// follows finds no package.
TEST_F(UpdaterEndToEnd, AServerThatSendsForEverIsStoppedAtTheSizeBound)
{
    ASSERT_TRUE(m_session.UseUpdater(BinFile(L"update_bounded.exe")));
    HttpAnswer endless{200, std::string(65536, 'x')};
    endless.contentLength = false;
    endless.fault = HttpFault::Endless;
    endless.intervalMs = 10;
    m_server.SetAnswer("/update.zip", endless);
    m_session.WriteConfig(m_server.Url("/update.zip"));
    ASSERT_TRUE(StartUpdater());

    ASSERT_TRUE(WaitUntil([&] { return Window().IsEnabled(kButton); }, kWait));
    EXPECT_EQ(DownloadsLogged(m_session),
              std::vector<std::wstring>{L"download failed, larger than the size bound: 0x80004004"});
    EXPECT_TRUE(NoPackageFiles(m_session));
    EXPECT_EQ(Window().Text(kStatus), L"正在下载更新...");
    ASSERT_TRUE(Window().Click(kButton));
    ASSERT_TRUE(Window().WaitForText(kButton, L"下载安装包", kWait));
    EXPECT_EQ(Window().Text(kStatus), L"安装包加载失败，请重新下载....");
}

// With a 4 s stall bound (a test build; update.exe's is 30 s): a transfer
// that receives nothing more fails, the click finds no package, and the
// download asked for then works.
TEST_F(UpdaterEndToEnd, AStalledTransferFailsAndTheNextDownloadWorks)
{
    ASSERT_TRUE(m_session.UseUpdater(BinFile(L"update_bounded.exe")));
    m_server.SetAnswer("/update.zip", HeldAfterTheHead());
    m_session.WriteConfig(m_server.Url("/update.zip"));
    ASSERT_TRUE(StartUpdater());
    ASSERT_TRUE(m_server.WaitUntilHeld(kWait));

    ASSERT_TRUE(WaitUntil([&] { return Window().IsEnabled(kButton); }, kWait));
    EXPECT_EQ(DownloadsLogged(m_session),
              std::vector<std::wstring>{L"download failed, nothing arrived within the stall bound: 0x80004004"});
    EXPECT_TRUE(NoPackageFiles(m_session));
    ASSERT_TRUE(Window().Click(kButton));
    ASSERT_TRUE(Window().WaitForText(kButton, L"下载安装包", kWait));
    EXPECT_EQ(Window().Text(kStatus), L"安装包加载失败，请重新下载....");

    const std::string package = NewVersionPackage();
    m_server.ServeBytes("/update.zip", package);
    ASSERT_TRUE(Window().Click(kButton));
    ASSERT_TRUE(Window().WaitForText(kStatus, L"等待安装...", kWait));
    EXPECT_EQ(Window().Text(kButton), L"安装更新");
    EXPECT_EQ(ReadFileBytes(m_session.InProduct(L"update.zip")), package);
    EXPECT_FALSE(FileExists(m_session.InProduct(L"update.zip.part")));
}

// A transfer that fails leaves no package of an earlier one behind for the
// next click to install.
TEST_F(UpdaterEndToEnd, AFailedTransferLeavesNoOlderPackage)
{
    ServePackage(NewVersionPackage());
    ASSERT_TRUE(StartUpdater());
    ASSERT_TRUE(Window().WaitForText(kStatus, L"等待安装...", kWait));
    ASSERT_TRUE(FileExists(m_session.InProduct(L"update.zip")));
    const auto before = m_session.ProductState();

    m_session.WriteConfig("http://127.0.0.1:1/update.zip");  // nobody listens there
    ASSERT_TRUE(StartUpdater());
    ASSERT_TRUE(WaitUntil([&] { return Window().IsEnabled(kButton); }, kWait));
    EXPECT_FALSE(FileExists(m_session.InProduct(L"update.zip")));
    ASSERT_TRUE(Window().Click(kButton));
    ASSERT_TRUE(Window().WaitForText(kButton, L"下载安装包", kWait));
    EXPECT_EQ(Window().Text(kStatus), L"安装包加载失败，请重新下载....");
    EXPECT_EQ(m_session.ProductState(), before);
}

// Packages from tools that write UTF-8 names: Python's zipfile (flag bit 11)
// and the kit's own packer (a Unicode Path field). Run once under code page
// 1252 and once under 936 (KIT_EXPECT_ACP names the one of the run).
TEST_F(UpdaterEndToEnd, Utf8NamesInstallUnderEveryCodePage)
{
    wchar_t expected[16] = {};
    if (GetEnvironmentVariableW(L"KIT_EXPECT_ACP", expected, 16) == 0)
        GTEST_SKIP() << "runs under the code pages that KIT_EXPECT_ACP names";
    ASSERT_EQ(GetACP(), static_cast<UINT>(_wtoi(expected)));
    for (const wchar_t* package : {L"utf8-zipfile.zip", L"utf8-packer.zip"}) {
        SCOPED_TRACE(ToUtf8(package));
        UpdaterSession session;
        HttpTestServer server;
        ASSERT_TRUE(server.Start());
        server.ServeBytes("/update.zip", ReadFileBytes(BinFile(package)));
        session.WriteConfig(server.Url("/update.zip"));
        ASSERT_TRUE(session.Start());
        UpdaterWindow window(session.Window());
        ASSERT_TRUE(window.WaitForText(kStatus, L"等待安装...", kWait));
        ASSERT_TRUE(window.Click(kButton));
        ASSERT_TRUE(window.WaitForText(kButton, L"运行新版本", kWait)) << ToUtf8(window.Text(kStatus));
        EXPECT_EQ(ReadFileBytes(session.InProduct(L"说明.txt")), "readme\n");
        EXPECT_EQ(ReadFileBytes(session.InProduct(L"文档\\说明.txt")), "readme\n");
    }
}

// The updater as a vendor who signs builds it (here with the test key): a
// package changed on its way is refused and changes nothing; the genuine
// one, downloaded again, installs.
TEST_F(UpdaterEndToEnd, TheSignedBuildInstallsOnlyTheGenuinePackage)
{
    ASSERT_TRUE(m_session.UseUpdater(BinFile(L"update_signed.exe")));
    const std::string genuine = SignedPackage(L"v2.zip");
    ASSERT_FALSE(genuine.empty());
    std::string changed = genuine;
    changed[changed.size() / 2] ^= 0x01;
    ServePackage(changed);
    const auto before = m_session.ProductState();
    ASSERT_TRUE(StartUpdater());
    ASSERT_TRUE(Window().WaitForText(kStatus, L"等待安装...", kWait));
    ASSERT_TRUE(Window().Click(kButton));
    ASSERT_TRUE(Window().WaitForText(kButton, L"下载安装包", kWait));
    EXPECT_EQ(Window().Text(kStatus), L"安装包加载失败，请重新下载....");
    // The click's handler has returned: a command it started would be in
    // the updater's job by now.
    EXPECT_EQ(m_session.Process().ProcessesEverRun(), 1u) << "a command ran";
    EXPECT_EQ(m_session.ProductState(), before);
    EXPECT_FALSE(FolderExists(m_session.InProduct(L"skin")));

    m_server.ServeBytes("/update.zip", genuine);
    ASSERT_TRUE(Window().Click(kButton));
    ASSERT_TRUE(Window().WaitForText(kStatus, L"等待安装...", kWait));
    ASSERT_TRUE(Window().Click(kButton));
    ASSERT_TRUE(Window().WaitForText(kButton, L"运行新版本", kWait));
    EXPECT_EQ(Window().Text(kStatus), L"安装完成");
    EXPECT_EQ(ReadFileBytes(m_session.InProduct(L"Morvane.exe")),
              ReadFileBytes(BinFile(L"Morvane_v2.exe")));
    EXPECT_EQ(ReadFileBytes(m_session.InProduct(L"data\\added.txt")), "new in version 2\r\n");
    // For support: each step and why the changed package was refused.
    EXPECT_EQ(UpdateLog(m_session),
              (std::vector<std::wstring>{
                  L"start signed packages only", L"download done: 0x00000000",
                  L"install refused: signature invalid: changed on its way, or signed with another key",
                  L"download done: 0x00000000", L"install done: release 2"}));
}
