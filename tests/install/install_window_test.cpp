// The installer's window class on the recording toolkit: set-up and bindings,
// the accept box, the pages, the percentage ticks and the route box. The
// commands it starts are real (the test prefix's spy tools record them).
#include "copy_verification.h"
#include "folder_security_fake.h"
#include "install_location.h"
#include "install_log.h"
#include "install_window.h"
#include "recording_toolkit.h"

#include "child_process.h"
#include "kit_fixture.h"
#include "msaa_client.h"
#include "test_files.h"

#include "common/registry_calls.h"
#include "common/scoped_handle.h"
#include "frame/window_frame.h"
#include "update/replace_journal.h"
#include "update/updater_start.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <regex>
#include <thread>

namespace rt = recording_toolkit;

namespace {

const std::vector<std::wstring> kInstallerIds = {
    L"ID_EleFirstPage", L"ID_ElePage2",       L"ID_ElePage3",      L"ID_BtnCekAccept",
    L"ID_BtnQuickInstall", L"ID_UserInstall", L"ID_BtnQuickStat",  L"ID_EditRoute",
    L"ID_BtnChangeRoute",  L"ID_TextLeave",   L"ID_TextLocation",  L"ID_BtnQuick2",
    L"ID_EleTextPercentContent", L"ID_TextPercent", L"ID_BtnTryRightnow"};

size_t IndexOf(const std::wstring& call)
{
    const auto& calls = rt::Calls();
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

std::wstring NativeTitle()
{
    wchar_t title[256] = {};
    GetWindowTextW(rt::NativeWindow(), title, 256);
    return title;
}

// One timer tick, the way the system timer delivers it.
void Tick()
{
    ForwardTimerTick(nullptr, WM_TIMER, 10, 0);
}

class InstallWindow : public testing::Test {
protected:
    void SetUp() override
    {
        rt::Reset(kInstallerIds);
        rt::SetText(L"ID_TextLocation", L"C盘可用空间：");
        m_installer.InitWindow();
    }
    void TearDown() override
    {
        KillTimer(rt::NativeWindow(), 10);
        rt::Reset({});
    }

    CInstall m_installer;
};

}  // namespace

TEST_F(InstallWindow, LoadsTheSkinBesideTheProgramAndShowsTheTitledWindow)
{
    std::wstring skin = BinFolder() + L"//InstallSkin";
    EXPECT_EQ(rt::Calls().front(), L"XC_LoadResource " + skin + L"\\resource.xml " + skin);
    EXPECT_EQ(rt::Calls()[1], L"XC_LoadLayout " + skin + L"\\ClickInstall.xml");
    EXPECT_EQ(NativeTitle(), L"安装程序");
    // Bound first, then laid out and shown.
    size_t timerBinding = IndexOf(L"XWnd_RegEventEx 2124 &CInstall::OnTimeBegin");
    size_t layout = IndexOf(L"XWnd_AdjustLayout window");
    ASSERT_LT(timerBinding, rt::Calls().size());
    EXPECT_LT(timerBinding, layout);
    EXPECT_EQ(IndexOf(L"XWnd_AdjustLayoutObject window"), layout + 1);
    EXPECT_EQ(rt::Calls().back(), L"XWnd_ShowWindow window 5");
}

TEST_F(InstallWindow, BindsEveryEventToItsNamedHandler)
{
    std::vector<std::wstring> expected = {
        L"XEle_RegEventEx ID_BtnQuickInstall 34 &CInstall::OnBtnClick",
        L"XEle_RegEventEx ID_BtnCekAccept 35 &CInstall::OnBtnCekClick",
        L"XEle_RegEventEx ID_UserInstall 34 &CInstall::OnBtnClick",
        L"XEle_RegEventEx ID_BtnChangeRoute 34 &CInstall::OnBtnClick",
        L"XEle_RegEventEx ID_BtnQuickStat 35 &CInstall::OnBtnCekClick",
        L"XEle_RegEventEx ID_BtnQuick2 34 &CInstall::OnBtnClick",
        L"XEle_RegEventEx ID_BtnTryRightnow 34 &CInstall::OnBtnClick",
        L"XEle_RegEventEx ID_EditRoute 161 &CInstall::OnRichEditChange",
        L"XWnd_RegEventEx 2124 &CInstall::OnTimeBegin"};
    std::vector<std::wstring> bindings = rt::CallsStartingWith(L"XEle_RegEventEx ");
    for (const auto& call : rt::CallsStartingWith(L"XWnd_RegEventEx "))
        bindings.push_back(call);
    EXPECT_EQ(bindings, expected);
}

TEST_F(InstallWindow, FillsTheRouteBoxAndShowsDriveCsSpace)
{
    EXPECT_EQ(rt::TextOf(L"ID_EditRoute"), L"C:\\Program Files (x86)");
    EXPECT_LT(IndexOf(L"XRichEdit_SetText ID_EditRoute C:\\Program Files (x86)"),
              IndexOf(L"XRichEdit_EnableEvent_XE_RICHEDIT_CHANGE ID_EditRoute 1"));
    EXPECT_EQ(rt::TextOf(L"ID_TextLeave"), FormatFreeSpace(L"C:"));
    // The drive label keeps the layout's text until the route changes.
    EXPECT_EQ(rt::TextOf(L"ID_TextLocation"), L"C盘可用空间：");
    EXPECT_TRUE(rt::CallsStartingWith(L"XShapeText_SetText ID_TextLocation").empty());
    // The layout decides what is shown and enabled at start.
    EXPECT_TRUE(rt::CallsStartingWith(L"XEle_ShowEle").empty());
    EXPECT_TRUE(rt::CallsStartingWith(L"XEle_Enable").empty());
}

TEST_F(InstallWindow, AcceptBoxEnablesTheFirstPageButtonsFromItsOwnState)
{
    rt::ClearCalls();
    rt::SetChecked(L"ID_BtnCekAccept", true);
    // The state argument is not what counts: the box is asked.
    EXPECT_TRUE(rt::Raise(L"ID_BtnCekAccept", XE_BUTTON_CHECK, FALSE));
    EXPECT_EQ(rt::Calls(), (std::vector<std::wstring>{L"XBtn_IsCheck ID_BtnCekAccept",
                                                      L"XEle_Enable ID_BtnQuickInstall 1",
                                                      L"XEle_Enable ID_UserInstall 1",
                                                      L"XWnd_RedrawWnd window 0"}));
    rt::ClearCalls();
    rt::SetChecked(L"ID_BtnCekAccept", false);
    EXPECT_TRUE(rt::Raise(L"ID_BtnCekAccept", XE_BUTTON_CHECK, TRUE));
    EXPECT_EQ(rt::Calls(), (std::vector<std::wstring>{L"XBtn_IsCheck ID_BtnCekAccept",
                                                      L"XEle_Enable ID_BtnQuickInstall 0",
                                                      L"XEle_Enable ID_UserInstall 0",
                                                      L"XWnd_RedrawWnd window 0"}));
    EXPECT_TRUE(rt::IsEnabled(L"ID_BtnQuick2"));
}

TEST_F(InstallWindow, QuickStartBoxOnlyRedraws)
{
    rt::ClearCalls();
    rt::SetChecked(L"ID_BtnQuickStat", true);
    EXPECT_TRUE(rt::Raise(L"ID_BtnQuickStat", XE_BUTTON_CHECK, TRUE));
    EXPECT_EQ(rt::Calls(), std::vector<std::wstring>{L"XWnd_RedrawWnd window 0"});
}

TEST_F(InstallWindow, CustomInstallShowsTheSecondPageOnly)
{
    rt::ClearCalls();
    EXPECT_TRUE(rt::Raise(L"ID_UserInstall", XE_BNCLICK));
    EXPECT_EQ(rt::Calls(), (std::vector<std::wstring>{L"XEle_ShowEle ID_EleFirstPage 0",
                                                      L"XEle_ShowEle ID_ElePage2 1",
                                                      L"XEle_ShowEle ID_ElePage3 0",
                                                      L"XWnd_RedrawWnd window 0"}));
}

TEST_F(InstallWindow, TypedRouteChangesTheLabelsOnly)
{
    rt::ClearCalls();
    rt::SetText(L"ID_EditRoute", L"E:");
    EXPECT_TRUE(rt::Raise(L"ID_EditRoute", XE_RICHEDIT_CHANGE));
    EXPECT_EQ(rt::TextOf(L"ID_TextLocation"), L"E盘可用空间：");
    EXPECT_EQ(rt::TextOf(L"ID_TextLeave"), FormatFreeSpace(L"E:"));
    EXPECT_EQ(rt::Calls().back(), L"XEle_RedrawEle ID_ElePage2 1");

    rt::SetText(L"ID_EditRoute", L"");
    rt::Raise(L"ID_EditRoute", XE_RICHEDIT_CHANGE);
    EXPECT_EQ(rt::TextOf(L"ID_TextLocation"), L"盘可用空间：");
    EXPECT_EQ(rt::TextOf(L"ID_TextLeave"), L"0G");
}

namespace {

const wchar_t kNoticeTitle[] = L"提示框";

struct Notice {
    bool seen = false;
    HWND owner = nullptr;
    std::vector<std::wstring> texts;  // visible static texts
    std::vector<int> buttonIds;       // visible buttons
};

BOOL CALLBACK CollectNoticeControl(HWND child, LPARAM context)
{
    auto* notice = reinterpret_cast<Notice*>(context);
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    if (!IsWindowVisible(child))
        return TRUE;
    if (lstrcmpiW(className, L"Button") == 0) {
        notice->buttonIds.push_back(GetDlgCtrlID(child));
    } else if (lstrcmpiW(className, L"Static") == 0 &&
               (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
        wchar_t text[512] = {};
        GetWindowTextW(child, text, 512);
        notice->texts.push_back(text);
    }
    return TRUE;
}

// Answers the installer's message box with OK from another thread, as the
// user would, and notes what it showed. A box nobody expected is answered
// too, so it fails the test instead of blocking it.
class NoticeAnswer {
public:
    NoticeAnswer()
        : m_thread([this] {
              HWND box = nullptr;
              WaitUntil([&] {
                  box = msaa::FindTopWindow({GetCurrentProcessId(), kNoticeTitle, L"#32770"});
                  return box != nullptr || m_stop;
              }, kStepWaitMs);
              m_notice.seen = box != nullptr;
              if (!m_notice.seen)
                  return;
              m_notice.owner = GetWindow(box, GW_OWNER);
              EnumChildWindows(box, CollectNoticeControl, reinterpret_cast<LPARAM>(&m_notice));
              PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          })
    {
    }
    ~NoticeAnswer() { Result(); }
    NoticeAnswer(const NoticeAnswer&) = delete;
    NoticeAnswer& operator=(const NoticeAnswer&) = delete;

    // After the box, or after 30 s without one.
    const Notice& Result()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_notice;
    }
    // What was seen so far, without waiting for a box.
    const Notice& StopWaiting()
    {
        m_stop = true;
        return Result();
    }

private:
    std::atomic<bool> m_stop{false};
    Notice m_notice;
    std::thread m_thread;
};

// A message box over the installer's window with the one text and OK.
void ExpectNotice(const Notice& notice, const std::wstring& text)
{
    ASSERT_TRUE(notice.seen) << "no message box titled 提示框";
    EXPECT_EQ(notice.owner, rt::NativeWindow());
    EXPECT_EQ(notice.texts, std::vector<std::wstring>{text});
    EXPECT_EQ(notice.buttonIds, std::vector<int>{IDOK});
}

// The kit beside the test program (build/bin): a product folder and a setup
// script, removed afterwards. The route box names a temporary folder, and
// the system tools' spy log is on.
class InstallRun : public InstallWindow {
protected:
    void SetUp() override
    {
        CreateFolders(BinFile(L"Vemora\\data"));
        ASSERT_TRUE(WriteFileBytes(BinFile(L"Vemora\\Morvane.exe"), std::string(5000, 'm')));
        ASSERT_TRUE(WriteFileBytes(BinFile(L"Vemora\\data\\tallmere.cnf"), "download_path x\r\n"));
        CreateFolders(BinFile(L"Install"));
        ASSERT_TRUE(WriteFileBytes(BinFile(L"Install\\setup.bat"), "@echo off\r\n"));
        SetEnvironmentVariableW(L"KIT_SPY_LOG", SpyLog().c_str());
        InstallWindow::SetUp();
        rt::SetText(L"ID_EditRoute", m_route.Path());
    }
    void TearDown() override
    {
        InstallWindow::TearDown();
        SetEnvironmentVariableW(L"KIT_SPY_LOG", nullptr);
        SetEnvironmentVariableW(L"KIT_XCOPY_RELEASE_FILE", nullptr);
        // A copy still running would hold the folders below; one held back
        // is let go.
        WriteFileBytes(Release(), "");
        WaitUntil([] { return ProcessIdsNamed(L"xcopy.exe").empty(); }, 70000);
        RemoveTree(BinFile(L"Vemora"));
        RemoveTree(BinFile(L"Install"));
    }

    std::wstring SpyLog() const { return m_logs / L"spy.log"; }
    std::wstring Release() const { return m_logs / L"release"; }
    std::wstring Installed() const { return m_route / L"Vemora"; }

    // Ticks up to the 99 % the count holds at while the job runs.
    void TickTo99()
    {
        rt::SetText(L"ID_TextPercent", L"");
        for (int k = 1; k <= 99; ++k)
            Tick();
        ASSERT_EQ(rt::TextOf(L"ID_TextPercent"), L"99%");
    }

    // Ticks until the count moves on from 99 % (the job has ended); every
    // tick before shows nothing new. Gives the message box it brought, if any.
    Notice TickUntilTheJobEnds()
    {
        NoticeAnswer answer;
        size_t calls = rt::Calls().size();
        bool movedOn = WaitUntil([&] {
            Tick();
            return rt::TextOf(L"ID_TextPercent") != L"99%" || !rt::IsShown(L"ID_ElePage3");
        }, kStepWaitMs, 50);
        EXPECT_TRUE(movedOn) << "still 99 % after a minute";
        for (size_t i = calls; i < rt::Calls().size(); ++i)
            EXPECT_EQ(rt::Calls()[i].find(L"ID_TextPercent 99%"), std::wstring::npos);
        return answer.StopWaiting();
    }

    ScopedTempFolder m_logs{L"install-run-logs"};
    ScopedTempFolder m_route{L"install run route"};
};

// None runs now, and none logged its start: a copy logs before it ends.
bool NoCopyStarted(const std::wstring& spyLog)
{
    if (!ProcessIdsNamed(L"xcopy.exe").empty())
        return false;
    for (const auto& line : LogLines(spyLog)) {
        if (line.compare(0, 6, L"xcopy|") == 0)
            return false;
    }
    return true;
}

}  // namespace

TEST_F(InstallRun, PercentageCountsToOneHundredThenOffersTheStartButton)
{
    rt::Raise(L"ID_BtnQuickInstall", XE_BNCLICK);
    EXPECT_TRUE(rt::IsShown(L"ID_ElePage3"));
    EXPECT_FALSE(rt::IsShown(L"ID_EleFirstPage"));
    EXPECT_FALSE(rt::IsShown(L"ID_ElePage2"));
    // Timer 10 runs on the native window (KillTimer tells whether it did).
    EXPECT_TRUE(KillTimer(rt::NativeWindow(), 10));
    rt::SetText(L"ID_TextPercent", L"");

    Tick();
    EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"1%");
    Tick();
    EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"2%");
    for (int k = 3; k <= 99; ++k)
        Tick();
    EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"99%");
    EXPECT_FALSE(TickUntilTheJobEnds().seen) << "a message box came";
    EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"100%");
    EXPECT_TRUE(rt::IsShown(L"ID_EleTextPercentContent"));
    EXPECT_TRUE(rt::CallsStartingWith(L"XEle_ShowEle ID_BtnTryRightnow").empty());

    rt::ClearCalls();
    SetTimer(rt::NativeWindow(), 10, USER_TIMER_MAXIMUM, nullptr);
    Tick();  // the tick after 100 ends the counting
    EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"100%");
    EXPECT_FALSE(rt::IsShown(L"ID_EleTextPercentContent"));
    EXPECT_LT(IndexOf(L"XEle_ShowEle ID_BtnTryRightnow 1"), rt::Calls().size());
    EXPECT_FALSE(KillTimer(rt::NativeWindow(), 10)) << "timer 10 still runs";
    EXPECT_EQ(rt::Calls().back(), L"XWnd_RedrawWnd window 0");
    Tick();  // counting starts over from 1
    EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"1%");
}

TEST_F(InstallRun, SecondInstallClickGoesOnCountingFromWhereItWas)
{
    // The folder the first click made, as Windows reports it (Wine: the Unix user).
    ScopedFolderReplies administrators({L"BA"});
    rt::Raise(L"ID_BtnQuickInstall", XE_BNCLICK);
    for (int k = 1; k <= 3; ++k)
        Tick();
    rt::Raise(L"ID_BtnQuick2", XE_BNCLICK);
    EXPECT_TRUE(KillTimer(rt::NativeWindow(), 10));
    Tick();
    EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"4%");
}

// The copy is held back until the test lets it go: until then every tick
// stays at 99 %; once it has ended, 100 % and then the start button.
TEST_F(InstallRun, PercentageHoldsAt99UntilTheCopyHasEnded)
{
    SetEnvironmentVariableW(L"KIT_XCOPY_RELEASE_FILE", Release().c_str());
    rt::Raise(L"ID_BtnQuickInstall", XE_BNCLICK);
    TickTo99();
    rt::ClearCalls();
    {
        NoticeAnswer noMessage;
        for (int k = 0; k < 50; ++k)
            Tick();
        EXPECT_FALSE(noMessage.StopWaiting().seen) << "a message box came";
    }
    EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"99%");
    EXPECT_TRUE(rt::CallsStartingWith(L"XEle_ShowEle").empty());
    EXPECT_TRUE(rt::CallsStartingWith(L"XShapeText_SetText").empty());
    EXPECT_FALSE(ProcessIdsNamed(L"xcopy.exe").empty()) << "the copy was not held back";

    ASSERT_TRUE(WriteFileBytes(Release(), ""));
    EXPECT_FALSE(TickUntilTheJobEnds().seen) << "a message box came";
    EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"100%");
    EXPECT_EQ(FilesBelow(Installed()), FilesBelow(BinFile(L"Vemora")));
    Tick();
    EXPECT_LT(IndexOf(L"XEle_ShowEle ID_BtnTryRightnow 1"), rt::Calls().size());
}

// An update cut off in the folder the user installs over (its old
// Morvane.exe moved aside, the new one only unpacked): the installer undoes
// it before its copy, so the installed product is the kit's, whole, and no
// later start of a program takes the install back.
TEST_F(InstallRun, AnUpdateCutOffInTheFolderIsUndoneBeforeTheCopy)
{
    ScopedFolderReplies administrators({L"BA"});  // an earlier installation's folder
    CreateFolders(Installed() + L"\\update.backup");
    CreateFolders(Installed() + L"\\skin");
    ASSERT_TRUE(WriteFileBytes(Installed() + L"\\update.backup\\Morvane.exe", "old version"));
    ASSERT_TRUE(WriteFileBytes(Installed() + L"\\skin\\Morvane.exe", "new version"));
    ASSERT_TRUE(WriteFileBytes(Installed() + L"\\mine.txt", "the user's"));
    ReplaceJournal journal;
    journal.backup = L"update.backup";
    journal.staging = L"skin";
    journal.moved = {L"Morvane.exe"};
    ASSERT_TRUE(WriteJournal(Installed(), journal));

    rt::Raise(L"ID_BtnQuickInstall", XE_BNCLICK);
    TickTo99();
    EXPECT_FALSE(TickUntilTheJobEnds().seen) << "a message box came";
    EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"100%");
    EXPECT_EQ(ReadFileBytes(Installed() + L"\\Morvane.exe"), std::string(5000, 'm'));
    EXPECT_EQ(ReadFileBytes(Installed() + L"\\mine.txt"), "the user's");
    for (const wchar_t* leftover : {L"update.journal", L"update.backup", L"skin"})
        EXPECT_EQ(GetFileAttributesW((Installed() + L"\\" + leftover).c_str()), INVALID_FILE_ATTRIBUTES)
            << ToUtf8(leftover);
    EXPECT_EQ(RecoverProductFolder(Installed(), L""), Recovery::NothingPending);
    EXPECT_EQ(ReadFileBytes(Installed() + L"\\Morvane.exe"), std::string(5000, 'm'));
}

// A cut-off update the install's start cannot undo: its journal torn, or
// the file it must put back held open (as a virus scanner holds one,
// letting others write but not replace it). The whole copy takes its
// place: no later start rolls the old files back over the install, nor
// keeps telling the user to reinstall.
enum class Undoable { TornJournal, FileHeldOpen };

class InstallOverACutOffUpdate : public InstallRun, public ::testing::WithParamInterface<Undoable> {};

TEST_P(InstallOverACutOffUpdate, TheWholeCopyTakesItsPlace)
{
    ScopedFolderReplies administrators({L"BA"});  // an earlier installation's folder
    const bool torn = GetParam() == Undoable::TornJournal;
    const std::wstring product = Installed() + L"\\Morvane.exe";
    CreateFolders(Installed() + L"\\update.backup");
    ASSERT_TRUE(WriteFileBytes(Installed() + L"\\update.backup\\Morvane.exe", "old version"));
    ASSERT_TRUE(WriteFileBytes(product, "new version"));
    ReplaceJournal journal;
    journal.backup = L"update.backup";
    journal.staging = L"skin";
    journal.moved = {L"Morvane.exe"};
    ASSERT_TRUE(torn ? WriteFileBytes(JournalPath(Installed()), "backup update.b")
                     : WriteJournal(Installed(), journal));
    {
        ScopedHandle scanner(torn ? nullptr
                                  : CreateFileW(product.c_str(), FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(torn || scanner);
        ASSERT_EQ(RecoverProductFolder(Installed(), L""), Recovery::Incomplete);
        rt::Raise(L"ID_BtnQuickInstall", XE_BNCLICK);
        TickTo99();
        EXPECT_FALSE(TickUntilTheJobEnds().seen) << "a message box came";
        EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"100%");
    }
    EXPECT_EQ(RecoverProductFolder(Installed(), L""), Recovery::NothingPending);
    EXPECT_EQ(ReadFileBytes(product), std::string(5000, 'm'));
    for (const wchar_t* leftover : {L"update.journal", L"update.backup"})
        EXPECT_EQ(GetFileAttributesW((Installed() + L"\\" + leftover).c_str()), INVALID_FILE_ATTRIBUTES)
            << ToUtf8(leftover);
    const std::string log = ReadFileBytes(Installed() + L"\\update.log");
    EXPECT_NE(log.find(" recovery superseded: "), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Undoable, InstallOverACutOffUpdate,
                         ::testing::Values(Undoable::TornJournal, Undoable::FileHeldOpen),
                         [](const ::testing::TestParamInfo<Undoable>& info) {
                             return info.param == Undoable::TornJournal ? "TornJournal" : "FileHeldOpen";
                         });

// A copy that cannot replace the product (its file kept open, as a running
// program's is): the message names the folder, the first page comes back,
// the count starts over, and what the route held stays.
TEST_F(InstallRun, FailedCopyTellsAndGoesBackToTheFirstPage)
{
    // An earlier installation's folder, which administrators own.
    ScopedFolderReplies administrators({L"BA"});
    const std::wstring earlier = Installed() + L"\\Morvane.exe";
    CreateFolders(Installed());
    ASSERT_TRUE(WriteFileBytes(earlier, "earlier version"));
    ScopedHandle inUse(CreateFileW(earlier.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(inUse);
    rt::Raise(L"ID_BtnQuickInstall", XE_BNCLICK);
    TickTo99();
    rt::ClearCalls();
    ExpectNotice(TickUntilTheJobEnds(), L"安装失败：无法复制文件到 " + Installed() +
                                            L"。请关闭正在运行的 Morvane，或选择其他安装位置后重试。");
    EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"99%");
    EXPECT_FALSE(KillTimer(rt::NativeWindow(), 10)) << "timer 10 still runs";
    const std::vector<std::wstring> back = {L"XEle_ShowEle ID_EleFirstPage 1", L"XEle_ShowEle ID_ElePage2 0",
                                            L"XEle_ShowEle ID_ElePage3 0"};
    EXPECT_EQ(rt::CallsStartingWith(L"XEle_ShowEle"), back);
    EXPECT_TRUE(rt::IsEnabled(L"ID_BtnQuickInstall"));
    inUse.Reset();
    EXPECT_EQ(ReadFileBytes(earlier), "earlier version");

    // The next click starts over from 1 %.
    rt::Raise(L"ID_BtnQuickInstall", XE_BNCLICK);
    Tick();
    EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"1%");
}

// Refused before anything is copied: the message over the window, and the
// user stays on the custom page, with no copy, no record and no timer.
TEST_F(InstallRun, RouteOutsideTheCodePageIsRefusedWhereTheUserIs)
{
    DeleteFileW(BinFile(L"Vemora\\InstallTime.txt").c_str());
    // U+10348 is in no ANSI code page.
    rt::SetText(L"ID_EditRoute", m_route / L"a\xD800\xDF48z");
    rt::ClearCalls();
    {
        NoticeAnswer answer;
        rt::Raise(L"ID_BtnQuick2", XE_BNCLICK);
        ExpectNotice(answer.Result(), L"安装路径含有系统无法识别的字符，请选择其他安装位置。");
    }
    EXPECT_TRUE(rt::CallsStartingWith(L"XEle_ShowEle").empty());
    EXPECT_FALSE(KillTimer(rt::NativeWindow(), 10)) << "timer 10 was started";
    EXPECT_FALSE(FileExists(BinFile(L"Vemora\\InstallTime.txt"))) << "the record was written";
    EXPECT_TRUE(NoCopyStarted(SpyLog()));
    EXPECT_TRUE(FolderEntries(m_route.Path()).empty());
}

namespace {

struct FolderRefusalCase {
    const char* name;
    bool fileInItsPlace;  // a file named Vemora where the folder belongs
    FolderReplies replies;
    std::wstring (*text)(const std::wstring& productFolder);
};
void PrintTo(const FolderRefusalCase& c, std::ostream* os) { *os << c.name; }

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\'));
}

class ProductFolderRefused : public InstallRun, public testing::WithParamInterface<FolderRefusalCase> {};

}  // namespace

// A product folder that is there and not the administrators' own folder:
// refused where the user is, before anything is copied, and left as it was.
TEST_P(ProductFolderRefused, IsToldAndNothingIsCopied)
{
    DeleteFileW(BinFile(L"Vemora\\InstallTime.txt").c_str());
    const std::wstring planted = GetParam().fileInItsPlace ? Installed() : Installed() + L"\\planted.dll";
    CreateFolders(FolderOf(planted));
    ASSERT_TRUE(WriteFileBytes(planted, "theirs"));
    ScopedFolderReplies replies(GetParam().replies);
    rt::ClearCalls();
    {
        NoticeAnswer answer;
        rt::Raise(L"ID_BtnQuick2", XE_BNCLICK);
        ExpectNotice(answer.Result(), GetParam().text(Installed()));
    }
    EXPECT_TRUE(rt::CallsStartingWith(L"XEle_ShowEle").empty());
    EXPECT_FALSE(KillTimer(rt::NativeWindow(), 10)) << "timer 10 was started";
    EXPECT_FALSE(FileExists(BinFile(L"Vemora\\InstallTime.txt"))) << "the record was written";
    EXPECT_TRUE(NoCopyStarted(SpyLog()));
    EXPECT_EQ(ReadFileBytes(planted), "theirs");
    if (!GetParam().fileInItsPlace) {
        EXPECT_EQ(FolderEntries(Installed()), std::vector<std::wstring>{L"planted.dll"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ProductFolderRefused,
    testing::Values(
        FolderRefusalCase{"OwnedByAUser", false, {L"S-1-5-21-1004336348-1177238915-682003330-1001"},
                          [](const std::wstring& f) {
                              return L"安装位置不安全：" + f + L" 不是由管理员创建的，请选择其他安装位置。";
                          }},
        FolderRefusalCase{"JunctionOwnedByAdministrators", false, {L"BA", FILE_ATTRIBUTE_REPARSE_POINT},
                          [](const std::wstring& f) {
                              return L"安装位置不安全：" + f +
                                     L" 是一个链接（重解析点），不是真正的文件夹，请选择其他安装位置。";
                          }},
        FolderRefusalCase{"FileInItsPlace", true, {L"BA"},
                          [](const std::wstring& f) {
                              return L"安装位置不可用：" + f + L" 是一个文件，不是文件夹，请选择其他安装位置。";
                          }}),
    [](const testing::TestParamInfo<FolderRefusalCase>& info) { return info.param.name; });

namespace {

LSTATUS WINAPI CreateKeyDenied(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, const LPSECURITY_ATTRIBUTES, PHKEY,
                               LPDWORD)
{
    return ERROR_ACCESS_DENIED;
}

// The uninstall entry's key cannot be made, for one scope.
class ScopedRegistryDenial {
public:
    ScopedRegistryDenial()
    {
        RegistryCalls denied = Registry().Platform();
        denied.RegCreateKeyExW = CreateKeyDenied;
        m_previous = Registry().Replace(denied);
    }
    ~ScopedRegistryDenial() { Registry().Replace(m_previous); }
    ScopedRegistryDenial(const ScopedRegistryDenial&) = delete;
    ScopedRegistryDenial& operator=(const ScopedRegistryDenial&) = delete;

private:
    RegistryCalls m_previous = {};
};

}  // namespace

// Without administrator rights the uninstall entry cannot be written: the
// install still finishes, and install.log beside the product says why.
TEST_F(InstallRun, FailedUninstallEntryStillFinishesAndIsLogged)
{
    ScopedRegistryDenial denial;
    rt::Raise(L"ID_BtnQuickInstall", XE_BNCLICK);
    TickTo99();
    EXPECT_FALSE(TickUntilTheJobEnds().seen) << "a message box came";
    EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"100%");
    Tick();
    EXPECT_TRUE(rt::IsShown(L"ID_BtnTryRightnow"));
    EXPECT_TRUE(ProductCopiedWhole(BinFile(L"Vemora"), Installed()));

    const std::vector<std::wstring> lines = LogLines(Installed() + L"\\install.log");
    ASSERT_EQ(lines.size(), 1u);
    std::wsmatch parts;
    ASSERT_TRUE(std::regex_match(lines[0], parts, std::wregex(L"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\t(.*)")))
        << ToUtf8(lines[0]);
    EXPECT_EQ(parts[1].str(), L"写入卸载项\t" + FailureReason(ERROR_ACCESS_DENIED)) << ToUtf8(lines[0]);
}

TEST(InstallWindowJob, CopiesTheWholeRouteFromTheBox)
{
    ScopedTempFolder spy(L"install-spy");
    SetEnvironmentVariableW(L"KIT_SPY_LOG", (spy / L"spy.log").c_str());
    // Longer than 31 characters, with blanks.
    ScopedTempFolder target(L"install route with blanks and more than 31 characters");
    rt::Reset(kInstallerIds);
    {
        CInstall installer;
        installer.InitWindow();
        rt::SetText(L"ID_EditRoute", target.Path());
        rt::Raise(L"ID_BtnQuickInstall", XE_BNCLICK);
        KillTimer(rt::NativeWindow(), 10);
    }
    std::wstring expected = L"xcopy|Xcopy \"" + BinFolder() + L"\\Vemora\"  \"" + target.Path() +
                            L"\\Vemora\"  /e /i /h /y";
    EXPECT_TRUE(WaitUntil([&] {
        auto lines = LogLines(spy / L"spy.log");
        return std::find(lines.begin(), lines.end(), expected) != lines.end();
    }, kStepWaitMs)) << testing::PrintToString(ToUtf8(expected));
    SetEnvironmentVariableW(L"KIT_SPY_LOG", nullptr);
    rt::Reset({});
    WaitUntil([] { return ProcessIdsNamed(L"xcopy.exe").empty(); }, kStepWaitMs);
}

namespace {

BOOL CALLBACK HasBrowseTitle(HWND child, LPARAM context)
{
    wchar_t text[128] = {};
    GetWindowTextW(child, text, 128);
    if (std::wstring(text) == L"从下面选择文件或文件夹:") {
        *reinterpret_cast<HWND*>(context) = child;
        return FALSE;
    }
    return TRUE;
}

// The folder dialog's title is the system's; its prompt is the installer's.
HWND FindBrowseDialog()
{
    for (HWND window : msaa::VisibleWindows(GetCurrentProcessId())) {
        HWND prompt = nullptr;
        EnumChildWindows(window, HasBrowseTitle, reinterpret_cast<LPARAM>(&prompt));
        if (prompt != nullptr)
            return window;
    }
    return nullptr;
}

BOOL CALLBACK FindTree(HWND child, LPARAM context)
{
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    if (lstrcmpiW(className, WC_TREEVIEWW) != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(context) = child;
    return FALSE;
}

// Selects the item below the dialog's root (the desktop) whose text is given.
bool SelectTopItem(HWND dialog, const std::wstring& text)
{
    HWND tree = nullptr;
    EnumChildWindows(dialog, FindTree, reinterpret_cast<LPARAM>(&tree));
    if (tree == nullptr)
        return false;
    auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
    for (; item != nullptr;
         item = reinterpret_cast<HTREEITEM>(
             SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        wchar_t buffer[260] = {};
        TVITEMW query = {};
        query.mask = TVIF_TEXT;
        query.hItem = item;
        query.pszText = buffer;
        query.cchTextMax = 260;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
        if (text == buffer)
            return SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0;
    }
    return false;
}

// Answers the folder dialog from another thread, as the user would, after
// selecting an item below the desktop when one is named.
class DialogAnswer {
public:
    explicit DialogAnswer(WORD command, const std::wstring& select = std::wstring())
        : m_thread([this, command, select] {
              HWND dialog = nullptr;
              m_seen = WaitUntil([&] { return (dialog = FindBrowseDialog()) != nullptr; }, kStepWaitMs);
              if (m_seen && !select.empty())
                  m_selected = SelectTopItem(dialog, select);
              if (m_seen)
                  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
          })
    {
    }
    ~DialogAnswer() { m_thread.join(); }
    bool Seen() const { return m_seen; }
    bool Selected() const { return m_selected; }

private:
    std::atomic<bool> m_seen{false};
    std::atomic<bool> m_selected{false};
    std::thread m_thread;
};

}  // namespace

TEST_F(InstallWindow, CancelledFolderDialogChangesNothing)
{
    rt::ClearCalls();
    BOOL handled = TRUE;
    {
        DialogAnswer cancel(IDCANCEL);
        handled = rt::Raise(L"ID_BtnChangeRoute", XE_BNCLICK);
        EXPECT_TRUE(cancel.Seen()) << "no folder dialog with the title text";
    }
    EXPECT_FALSE(handled);
    EXPECT_TRUE(rt::Calls().empty()) << testing::PrintToString(rt::Calls().size());
    EXPECT_EQ(rt::TextOf(L"ID_EditRoute"), L"C:\\Program Files (x86)");
}

TEST_F(InstallWindow, PickedFolderBecomesTheRouteAndItsDriveIsShown)
{
    rt::SetText(L"ID_TextLeave", L"");
    rt::SetText(L"ID_TextLocation", L"");
    rt::ClearCalls();
    BOOL handled = FALSE;
    {
        DialogAnswer ok(IDOK);  // the dialog starts on the desktop
        handled = rt::Raise(L"ID_BtnChangeRoute", XE_BNCLICK);
        EXPECT_TRUE(ok.Seen()) << "no folder dialog with the title text";
    }
    EXPECT_TRUE(handled);
    EXPECT_EQ(rt::TextOf(L"ID_EditRoute"), DesktopFolder());
    EXPECT_EQ(rt::TextOf(L"ID_TextLocation"), L"C盘可用空间：");
    EXPECT_EQ(rt::TextOf(L"ID_TextLeave"), FormatFreeSpace(L"C:"));
    EXPECT_LT(IndexOf(L"XEle_RedrawEle ID_ElePage2 1"),
              IndexOf(L"XRichEdit_SetText ID_EditRoute " + DesktopFolder()));
    EXPECT_EQ(rt::Calls().back(), L"XWnd_RedrawWnd window 0");
}

TEST_F(InstallWindow, PickedItemWithoutAFolderFallsBackToTheDefaultRoute)
{
    rt::ClearCalls();
    {
        DialogAnswer ok(IDOK, L"My Computer");
        rt::Raise(L"ID_BtnChangeRoute", XE_BNCLICK);
        ASSERT_TRUE(ok.Selected()) << "no item \"My Computer\" below the desktop";
    }
    // The labels follow the empty path; the box gets the default route.
    EXPECT_EQ(rt::TextOf(L"ID_TextLocation"), L"盘可用空间：");
    EXPECT_EQ(rt::TextOf(L"ID_EditRoute"), L"C:\\Program Files (x86)");
}
