// The updater's window class on the recording toolkit, in a program folder
// of its own: its skin, bindings and start, and that its events reach the
// flow (update_flow_test) and the flow's texts reach its elements. Also the
// transfer's callback, its progress position and the copy's command line.
#include "common/scoped_handle.h"
#include "common/text_conversion.h"
#include "frame/window_frame.h"
#include "child_process.h"
#include "kit_fixture.h"
#include "recording_toolkit.h"
#include "test_files.h"
#include "update/bind_status_callback.h"
#include "update/posted_download_listener.h"
#include "update/update_install.h"
#include "step_wait.h"
#include "update/update_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

namespace rt = recording_toolkit;

const std::vector<std::wstring> kUpdaterIds = {L"ID_EleUpdateMain", L"ID_ProgressBar",
                                               L"ID_TextDownLoadShow", L"ID_BtnInstallUpdate"};
const wchar_t kBar[] = L"ID_ProgressBar";
const wchar_t kStatus[] = L"ID_TextDownLoadShow";
const wchar_t kButton[] = L"ID_BtnInstallUpdate";

// Runs the messages the download and the install's steps post until one
// has posted its end and the button takes clicks again; false when that
// did not come within the watchdog. The install animation's timer is left
// alone: the tests tick it themselves.
bool RunUntilTheButtonTakesClicks()
{
    const ULONGLONG deadline = GetTickCount64() + kStepWaitMs;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, kDownloadProgressMessage, kPackageCheckedMessage,
                            PM_REMOVE))
            DispatchMessageW(&message);
        if (rt::IsEnabled(kButton))
            return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now),
                                  QS_POSTMESSAGE);
    }
}

}  // namespace

// The window in a program folder of its own, its elements as the layout
// has them.
class UpdaterWindowTest : public testing::Test {
protected:
    void SetUp() override { rt::Reset(kUpdaterIds); }
    void TearDown() override
    {
        g_hWindow = nullptr;
        rt::Reset(kUpdaterIds);
    }

    ScopedTempFolder m_folder{L"updater window"};
};

TEST_F(UpdaterWindowTest, LoadsItsSkinBindsAndShowsBeforeTheFirstDownloadEnds)
{
    CUpdateMain updater(Ansi(m_folder.Path()));
    updater.InitWindow();
    const std::wstring skin = m_folder.Path() + L"//mainSkin";
    const std::vector<std::wstring>& calls = rt::Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], L"XC_LoadResource " + skin + L"\\resource.xml " + skin);
    EXPECT_EQ(calls[1], L"XC_LoadLayout " + skin + L"\\Update.xml");
    std::vector<std::wstring> bindings = rt::CallsStartingWith(L"XWnd_RegEventEx ");
    for (const std::wstring& call : rt::CallsStartingWith(L"XEle_RegEventEx "))
        bindings.push_back(call);
    std::sort(bindings.begin(), bindings.end());
    const std::vector<std::wstring> expected = {
        L"XEle_RegEventEx ID_BtnInstallUpdate 34 &CUpdateMain::OnBtnInstallUpdate",
        L"XEle_RegEventEx ID_ProgressBar 64 &CUpdateMain::OnProgressBarChange",
        L"XWnd_RegEventEx 2124 &CUpdateMain::OnProgress",
        L"XWnd_RegEventEx 2125 &CUpdateMain::OnDownloadProgress",
        L"XWnd_RegEventEx 2126 &CUpdateMain::OnDownloadEnded",
        L"XWnd_RegEventEx 2127 &CUpdateMain::OnInstallStarted",
        L"XWnd_RegEventEx 2128 &CUpdateMain::OnInstallChecked",
        L"XWnd_RegEventEx 2129 &CUpdateMain::OnPackageChecked",
    };
    EXPECT_EQ(bindings, expected);
    for (const wchar_t* setUp : {L"XProgBar_SetSpaceTwo ID_ProgressBar 19 19", L"XProgBar_SetRange ID_ProgressBar 100"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), setUp), calls.end()) << ToUtf8(setUp);
    EXPECT_EQ(rt::PositionOf(kBar), 0);
    // Shown with the button taking no clicks: the first transfer (no
    // configuration in the folder, so it fails at once) has not been heard.
    EXPECT_EQ(calls.back(), L"XWnd_ShowWindow window 5");
    EXPECT_FALSE(rt::IsEnabled(kButton));
    wchar_t title[64] = {};
    GetWindowTextW(rt::NativeWindow(), title, 64);
    EXPECT_STREQ(title, L"更新程序");
    // Its end comes as a message, through the window's loop.
    ASSERT_TRUE(RunUntilTheButtonTakesClicks());
    EXPECT_NE(ReadFileBytes(m_folder / L"update.log").find(" download failed: "), std::string::npos)
        << ReadFileBytes(m_folder / L"update.log");
}

TEST_F(UpdaterWindowTest, LayoutThatDoesNotLoadStopsEverything)
{
    rt::Reset(kUpdaterIds, false);
    CUpdateMain updater(Ansi(m_folder.Path()));
    updater.InitWindow();
    EXPECT_EQ(rt::Calls().size(), 2u);  // the resource and the layout
    EXPECT_TRUE(FolderEntries(m_folder.Path()).empty());  // nothing downloaded, nothing logged
}

// A product folder an earlier update left half-done, which the recovery at
// start-up could not make whole, is not updated further: the window says to
// install again, and no download starts (its end would enable the button).
TEST_F(UpdaterWindowTest, AFolderTheRecoveryCouldNotMakeWholeIsNotUpdated)
{
    CUpdateMain updater(Ansi(m_folder.Path()), std::nullopt, UpdaterState{Recovery::Incomplete, nullptr, {}});
    updater.InitWindow();
    EXPECT_EQ(rt::TextOf(kStatus), L"更新失败，请重新安装 Morvane");
    EXPECT_EQ(rt::TextOf(kButton), L"重新安装");
    EXPECT_FALSE(rt::IsEnabled(kButton));
    EXPECT_EQ(rt::CallsStartingWith(L"XEle_Enable"), std::vector<std::wstring>{L"XEle_Enable ID_BtnInstallUpdate 0"});
}

// The bar's change event says the download is complete at 100 only; a
// click reaches the flow, whose texts are redrawn after they are set.
TEST_F(UpdaterWindowTest, TheBarsEventAndTheButtonReachTheFlow)
{
    CUpdateMain updater(Ansi(m_folder.Path()));
    updater.InitWindow();
    ASSERT_TRUE(RunUntilTheButtonTakesClicks());
    rt::Raise(kBar, XE_PROGRESSBAR_CHANGE, 99);
    EXPECT_EQ(rt::TextOf(kStatus), L"");
    rt::Raise(kBar, XE_PROGRESSBAR_CHANGE, 100);
    EXPECT_EQ(rt::TextOf(kStatus), L"下载完成！");

    EXPECT_TRUE(rt::Click(kButton));  // no package in the folder
    ASSERT_TRUE(RunUntilTheButtonTakesClicks());
    EXPECT_EQ(rt::TextOf(kStatus), L"安装包加载失败，请重新下载....");
    EXPECT_EQ(rt::TextOf(kButton), L"下载安装包");
    EXPECT_EQ(rt::Calls().back(), L"XEle_RedrawEle ID_EleUpdateMain 0");
}

TEST(ProgressPosition, IsTheTruncatedPercentNeverAbove100)
{
    struct Case {
        ULONG transferred, total;
        int position;
    } cases[] = {
        {50, 200, 25}, {199, 200, 99}, {200, 200, 100}, {0, 200, 0},
        {3000000000u, 4000000000u, 75}, {4294967295u, 4294967295u, 100},
        {8192, 0, 0}, {0, 0, 0}, {300, 200, 100}, {1, 3, 33},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressPosition(c.transferred, c.total), c.position)
            << c.transferred << "/" << c.total;
}

namespace {

// What the callback hands on; it says stop once told to.
struct RecordingMonitor : TransferMonitor {
    void BindingStarted(IBinding* started) override { binding = started; ++bindings; }
    bool Progressed(ULONG transferred, ULONG total) override
    {
        progress.emplace_back(transferred, total);
        return goOn;
    }
    void CacheFileNamed(const wchar_t* path) override { cacheFile = path; }

    bool goOn = true;
    int bindings = 0;
    IBinding* binding = nullptr;
    std::vector<std::pair<ULONG, ULONG>> progress;
    std::wstring cacheFile;
};

}  // namespace

TEST(BindStatusCallback, HandsTheProgressOnAndAnswersS_OkOnlyAt100)
{
    RecordingMonitor monitor;
    CBindStatusBack callback(monitor);
    EXPECT_EQ(callback.OnStartBinding(0, nullptr), S_OK);
    EXPECT_EQ(monitor.bindings, 1);
    EXPECT_EQ(callback.OnProgress(50, 200, BINDSTATUS_DOWNLOADINGDATA, nullptr), E_NOTIMPL);
    EXPECT_EQ(callback.OnProgress(199, 200, BINDSTATUS_DOWNLOADINGDATA, nullptr), E_NOTIMPL);
    EXPECT_EQ(callback.OnProgress(200, 200, BINDSTATUS_ENDDOWNLOADDATA, nullptr), S_OK);
    EXPECT_EQ(callback.OnProgress(3000000000u, 4000000000u, BINDSTATUS_DOWNLOADINGDATA, nullptr),
              E_NOTIMPL);
    EXPECT_EQ(callback.OnProgress(0, 0, BINDSTATUS_CACHEFILENAMEAVAILABLE, L"C:\\cache\\update[1]"),
              E_NOTIMPL);
    EXPECT_EQ(monitor.cacheFile, L"C:\\cache\\update[1]");
    EXPECT_EQ(monitor.progress, (std::vector<std::pair<ULONG, ULONG>>{
                                    {50, 200}, {199, 200}, {200, 200}, {3000000000u, 4000000000u}, {0, 0}}));

    void* object = &callback;
    EXPECT_EQ(callback.QueryInterface(IID_IUnknown, &object), E_NOTIMPL);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(callback.AddRef(), 0u);
    EXPECT_EQ(callback.Release(), 0u);
    LONG priority = 0;
    EXPECT_EQ(callback.GetPriority(&priority), E_NOTIMPL);
    EXPECT_EQ(callback.OnLowResource(0), E_NOTIMPL);
    EXPECT_EQ(callback.OnStopBinding(S_OK, nullptr), E_NOTIMPL);
    EXPECT_EQ(callback.GetBindInfo(nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(callback.OnDataAvailable(0, 0, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(callback.OnObjectAvailable(IID_IUnknown, nullptr), E_NOTIMPL);
}

// The transfer's word to stop, and a 21st request, abort the binding.
TEST(BindStatusCallback, AbortsWhenTheTransferSaysStopOrRedirectionsNeverEnd)
{
    RecordingMonitor monitor;
    CBindStatusBack callback(monitor);
    for (int request = 1; request <= CBindStatusBack::kMostRequests; ++request)
        EXPECT_NE(callback.OnProgress(0, 0, BINDSTATUS_SENDINGREQUEST, nullptr), E_ABORT) << request;
    EXPECT_EQ(callback.OnProgress(0, 0, BINDSTATUS_REDIRECTING, nullptr), E_ABORT);

    RecordingMonitor stopping;
    CBindStatusBack stopped(stopping);
    stopping.goOn = false;
    EXPECT_EQ(stopped.OnProgress(200, 200, BINDSTATUS_ENDDOWNLOADDATA, nullptr), E_ABORT);
}

TEST(XcopyCommand, QuotesBothFoldersWithTwoBlanksBetweenThePieces)
{
    EXPECT_EQ(BuildXcopyCommand("C:\\P\\skin", "C:\\P"),
              "Xcopy \"C:\\P\\skin\"  \"C:\\P\"  /e /i /h /y");
    EXPECT_EQ(BuildXcopyCommand("D:\\a b&c\\skin", "D:\\a b&c"),
              "Xcopy \"D:\\a b&c\\skin\"  \"D:\\a b&c\"  /e /i /h /y");
}

