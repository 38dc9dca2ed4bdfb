// The installer's window class on the recording toolkit, in a kit folder of
// its own: set-up and bindings, the accept box, the pages, the route box and
// the folder dialog, the notice over the window, and a count shown through
// to the start button. What the flow decides is install_flow_test's.
#include "folder_security_fake.h"
#include "install_location.h"
#include "install_window.h"
#include "recording_toolkit.h"

#include "child_process.h"
#include "kit_fixture.h"
#include "msaa_client.h"
#include "test_files.h"

#include "common/scoped_handle.h"
#include "common/text_conversion.h"
#include "frame/window_frame.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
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

    ScopedTempFolder m_kit{L"install window kit"};
    CInstall m_installer{Ansi(m_kit.Path())};
};

}  // namespace

TEST_F(InstallWindow, LoadsTheSkinBesideTheProgramAndShowsTheTitledWindow)
{
    std::wstring skin = m_kit.Path() + L"//InstallSkin";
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
    std::sort(bindings.begin(), bindings.end());
    std::sort(expected.begin(), expected.end());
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
    // The state argument is not what counts: the box is asked.
    rt::SetChecked(L"ID_BtnCekAccept", true);
    EXPECT_TRUE(rt::Raise(L"ID_BtnCekAccept", XE_BUTTON_CHECK, FALSE));
    EXPECT_TRUE(rt::IsEnabled(L"ID_BtnQuickInstall"));
    EXPECT_TRUE(rt::IsEnabled(L"ID_UserInstall"));
    rt::SetChecked(L"ID_BtnCekAccept", false);
    rt::ClearCalls();
    EXPECT_TRUE(rt::Raise(L"ID_BtnCekAccept", XE_BUTTON_CHECK, TRUE));
    EXPECT_FALSE(rt::IsEnabled(L"ID_BtnQuickInstall"));
    EXPECT_FALSE(rt::IsEnabled(L"ID_UserInstall"));
    EXPECT_TRUE(rt::IsEnabled(L"ID_BtnQuick2"));
    EXPECT_EQ(rt::Calls().back(), L"XWnd_RedrawWnd window 0");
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
    EXPECT_FALSE(rt::IsShown(L"ID_EleFirstPage"));
    EXPECT_TRUE(rt::IsShown(L"ID_ElePage2"));
    EXPECT_FALSE(rt::IsShown(L"ID_ElePage3"));
    EXPECT_EQ(rt::Calls().back(), L"XWnd_RedrawWnd window 0");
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

// A kit in the window's folder (a product folder and a setup script) and a
// route of the test's own; the system tools' spy log is on.
class InstallRun : public InstallWindow {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LayOutSmallKit(m_kit.Path()));
        SetEnvironmentVariableW(L"KIT_SPY_LOG", (m_logs / L"spy.log").c_str());
        InstallWindow::SetUp();
        rt::SetText(L"ID_EditRoute", m_route.Path());
    }
    void TearDown() override
    {
        InstallWindow::TearDown();
        SetEnvironmentVariableW(L"KIT_SPY_LOG", nullptr);
        // A copy still running would hold the folders below.
        WaitUntil([] { return ProcessIdsNamed(L"xcopy.exe").empty(); }, kStepWaitMs);
    }

    std::wstring Installed() const { return m_route / L"Vemora"; }

    // Ticks until the count moves on from 99 % (the job has ended); gives
    // the message box it brought, if any.
    Notice TickUntilTheJobEnds()
    {
        NoticeAnswer answer;
        bool movedOn = WaitUntil([&] {
            Tick();
            return rt::TextOf(L"ID_TextPercent") != L"99%" || !rt::IsShown(L"ID_ElePage3");
        }, kStepWaitMs, 50);
        EXPECT_TRUE(movedOn) << "still 99 % after the copy's wait";
        return answer.StopWaiting();
    }

    ScopedTempFolder m_logs{L"install-run-logs"};
    ScopedTempFolder m_route{L"install run route"};
};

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
    EXPECT_EQ(rt::Calls().back(), L"XWnd_RedrawWnd window 0");
    for (int k = 2; k <= 99; ++k)
        Tick();
    EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"99%");
    EXPECT_FALSE(TickUntilTheJobEnds().seen) << "a message box came";
    EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"100%");
    EXPECT_TRUE(rt::IsShown(L"ID_EleTextPercentContent"));
    EXPECT_TRUE(rt::CallsStartingWith(L"XEle_ShowEle ID_BtnTryRightnow").empty());

    SetTimer(rt::NativeWindow(), 10, USER_TIMER_MAXIMUM, nullptr);
    Tick();  // the tick after 100 ends the counting
    EXPECT_FALSE(rt::IsShown(L"ID_EleTextPercentContent"));
    EXPECT_TRUE(rt::IsShown(L"ID_BtnTryRightnow"));
    EXPECT_FALSE(KillTimer(rt::NativeWindow(), 10)) << "timer 10 still runs";
    EXPECT_EQ(rt::Calls().back(), L"XWnd_RedrawWnd window 0");
}

// A copy that cannot replace the product (its file kept open, as a running
// program's is): the message box over the window, after the timer has
// stopped; then the first page, the count back at the layout's 0 %.
TEST_F(InstallRun, FailedCopyTellsOverTheWindowAndGoesBackToTheFirstPage)
{
    const std::wstring earlier = Installed() + L"\\Morvane.exe";
    CreateFolders(Installed());
    ASSERT_TRUE(WriteFileBytes(earlier, "earlier version"));
    ScopedHandle inUse(CreateFileW(earlier.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(inUse);
    ScopedFolderReplies administrators({L"BA"});  // an earlier installation's folder
    rt::Raise(L"ID_BtnQuickInstall", XE_BNCLICK);
    for (int k = 1; k <= 99; ++k)
        Tick();
    ExpectNotice(TickUntilTheJobEnds(), L"安装失败：无法复制文件到 " + Installed() +
                                            L"。请关闭正在运行的 Morvane，或选择其他安装位置后重试。");
    EXPECT_FALSE(KillTimer(rt::NativeWindow(), 10)) << "timer 10 still runs";
    EXPECT_TRUE(rt::IsShown(L"ID_EleFirstPage"));
    EXPECT_FALSE(rt::IsShown(L"ID_ElePage3"));
    EXPECT_EQ(rt::TextOf(L"ID_TextPercent"), L"0%");
    EXPECT_TRUE(rt::IsEnabled(L"ID_BtnQuickInstall"));
}

// Refused before anything is copied: the message over the window, and the
// user stays on the custom page, with no timer.
TEST_F(InstallRun, RouteOutsideTheCodePageIsRefusedWhereTheUserIs)
{
    rt::Raise(L"ID_UserInstall", XE_BNCLICK);
    // U+10348 is in no ANSI code page.
    rt::SetText(L"ID_EditRoute", m_route / L"a\xD800\xDF48z");
    {
        NoticeAnswer answer;
        rt::Raise(L"ID_BtnQuick2", XE_BNCLICK);
        ExpectNotice(answer.Result(), L"安装路径含有系统无法识别的字符，请选择其他安装位置。");
    }
    EXPECT_TRUE(rt::IsShown(L"ID_ElePage2"));
    EXPECT_FALSE(rt::IsShown(L"ID_ElePage3"));
    EXPECT_FALSE(KillTimer(rt::NativeWindow(), 10)) << "timer 10 was started";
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
