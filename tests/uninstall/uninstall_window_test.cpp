// CMainDlg on the recording toolkit, in a program folder of its own: the skin
// it loads, the elements it sets up and binds, and that its events reach the
// flow and what the flow asks for reaches the elements.
#include "uninstall_window.h"

#include "child_process.h"
#include "feedback_recorder.h"
#include "recording_toolkit.h"
#include "step_wait.h"
#include "system_description.h"
#include "test_files.h"

#include "common/install_time.h"
#include "common/text_conversion.h"
#include "day_count.h"
#include "frame/window_frame.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace recorder = recording_toolkit;

// The element ids handed to recorder::Reset. The start-up test expects every one of them to be
// looked up with XC_GetObjectByID.
const std::vector<std::wstring> kIdNames = {
    L"ID_BtnSayGoodbye",     L"ID_BtnGiveup",         L"ID_BtnGiveChance",
    L"ID_BtnClose",          L"ID_CekChangeError",    L"ID_CekRepeatMore",
    L"ID_CekUnchangedIP",    L"ID_EditOtherReason",   L"ID_EditConectedWay",
    L"ID_EleUninstallPage1", L"ID_EleUninstallPage2", L"ID_EleUninstallPage3",
    L"ID_UninstallProgress", L"ID_TextShowDay",
};

// The elements as the layout has them: the second and third pages hidden.
void ResetToTheLayout(bool layoutLoads = true)
{
    // When layoutLoads is false, the layout load fails. The no-layout test relies on this to get
    // exactly two recorded calls.
    recorder::Reset(kIdNames, layoutLoads);
    // Hidden by hand so that each page's visibility starts as the layout has it. Page-switch tests
    // then see a real change.
    recorder::SetShown(L"ID_EleUninstallPage2", false);
    recorder::SetShown(L"ID_EleUninstallPage3", false);
}

// Reads the caption of the native window into a 64-unit buffer, so longer titles come back cut to
// 63 characters.
std::wstring NativeTitle()
{
    // Zero-filled so that a window that was never titled, or a failed read, gives an empty string.
    wchar_t title[64] = {};
    GetWindowTextW(recorder::NativeWindow(), title, 64);
    return title;
}

bool Contains(const std::vector<std::wstring>& calls, const std::wstring& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Each test starts with the dialog already set up and an empty call log. Every recorded call and
// posted form therefore comes from the test's own actions.
class UninstallWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before InitWindow so PostedForms() holds only what this test posts.
        ForgetPostedForms();
        ResetToTheLayout();
        m_dialog.InitWindow();
        // Cleared after InitWindow so that the startup calls do not appear in the tests' call
        // checks.
        recorder::ClearCalls();
    }

    // Returns the handled flag that the dialog's handler gives back for the raised click.
    BOOL Click(const wchar_t* idName) { return recorder::Raise(idName, XE_BNCLICK); }
    // Sends the tick message synchronously. When Tick returns, the handler has already moved the
    // bar.
    void Tick() { SendMessageW(recorder::NativeWindow(), kTimerTickMessage, 0, 0); }
    // Gets to the form the same way a user does. After Giveup, 20 ticks of 5 bring the bar to 100
    // and the 21st tick swaps page 2 for page 3.
    void ShowPage3()
    {
        Click(L"ID_BtnGiveup");
        // Stops the real timer 10 that Giveup started, so only the test's own ticks reach the
        // window.
        KillTimer(recorder::NativeWindow(), 10);
        for (int tick = 1; tick <= 21; ++tick)
            Tick();
        ASSERT_TRUE(recorder::IsShown(L"ID_EleUninstallPage3"));
        recorder::ClearCalls();
    }

    // Declared before m_dialog, so the folder exists when the dialog is constructed with its path
    // (members are built in declaration order).
    ScopedTempFolder m_folder{L"uninstall window"};
    CMainDlg m_dialog{Ansi(m_folder.Path())};
};

// Builds its own dialog instead of using the fixture, because the fixture clears the call log
// after InitWindow and this test checks the calls made during startup.
TEST(UninstallWindowStart, LoadsItsSkinThenSetsUpAndBindsEveryElementAndShowsTheWindow)
{
    ScopedTempFolder folder(L"uninstall window");
    ResetToTheLayout();
    CMainDlg dialog(Ansi(folder.Path()));
    dialog.InitWindow();

    // The expected path keeps the "//" joint exactly as the recorded calls show it.
    const std::wstring skin = folder.Path() + L"//InstallSkin";
    const std::vector<std::wstring>& calls = recorder::Calls();
    // Guards the two indexings below against a short log.
    ASSERT_GE(calls.size(), 2u);
    // Resources must be loaded before the layout that uses them.
    EXPECT_EQ(calls[0], L"XC_LoadResource " + skin + L"\\resource.xml " + skin);
    EXPECT_EQ(calls[1], L"XC_LoadLayout " + skin + L"\\ClickUninstall.xml");
    for (const std::wstring& id : kIdNames)
        EXPECT_TRUE(Contains(calls, L"XC_GetObjectByID " + id)) << id;
    for (const wchar_t* button : {L"ID_BtnSayGoodbye", L"ID_BtnGiveup", L"ID_BtnGiveChance", L"ID_BtnClose"})
        EXPECT_TRUE(Contains(calls, std::wstring(L"XEle_RegEventEx ") + button + L" 34 &CMainDlg::OnBtnClick"));
    for (const wchar_t* box : {L"ID_CekChangeError", L"ID_CekRepeatMore", L"ID_CekUnchangedIP"})
        EXPECT_TRUE(Contains(calls, std::wstring(L"XEle_RegEventEx ") + box + L" 35 &CMainDlg::OnCekClick"));
    EXPECT_TRUE(Contains(calls, L"XWnd_RegEventEx 2124 &CMainDlg::OnTimeBegin"));
    for (const wchar_t* setUp : {
             L"XRichEdit_SetDefaultText ID_EditOtherReason 其他理由",
             L"XRichEdit_SetDefaultTextColor ID_EditOtherReason 0xDB8A4A 255",
             L"XRichEdit_EnableMultiLine ID_EditOtherReason 1",
             L"XRichEdit_EnableAutoWrap ID_EditOtherReason 1",
             L"XSView_ShowSBarV ID_EditOtherReason 0",
             L"XRichEdit_SetDefaultText ID_EditConectedWay QQ/手机/邮箱/我们会帮您解决问题",
             L"XRichEdit_SetDefaultTextColor ID_EditConectedWay 0xFDD698 255",
             L"XProgBar_SetSpaceTwo ID_UninstallProgress 19 19",
             L"XProgBar_SetRange ID_UninstallProgress 100",
         })
        EXPECT_TRUE(Contains(calls, setUp)) << setUp;
    // The bar already stands at 5 right after startup.
    EXPECT_EQ(recorder::PositionOf(L"ID_UninstallProgress"), 5);
    // No record in the folder: the day text keeps "很多".
    EXPECT_EQ(recorder::TextOf(L"ID_TextShowDay"), L"很多");
    // Showing the window comes last, after every element has been set up and bound.
    EXPECT_EQ(calls.back(), L"XWnd_ShowWindow window 5");
    EXPECT_EQ(NativeTitle(), L"卸载程序");
}

TEST(UninstallWindowStart, ShowsTheDaysOfTheRecordInItsFolder)
{
    ScopedTempFolder folder(L"uninstall window");
    // 10 * 86400 = 864000 seconds, which is ten days before now.
    const int32_t installed = CurrentTime32() - 10 * 86400;
    ASSERT_TRUE(WriteInstallTimeFile(Ansi(folder / L"InstallTime.txt"), installed));
    ResetToTheLayout();
    CMainDlg dialog(Ansi(folder.Path()));
    dialog.InitWindow();
    // The expectation is computed with FormatDayCount on the same record, so the check is that the
    // dialog reads the file, not any particular wording.
    EXPECT_EQ(recorder::TextOf(L"ID_TextShowDay"), FormatDayCount(installed, CurrentTime32()));
}

TEST(UninstallWindowStart, WithoutALayoutLooksUpNothingAndShowsNothing)
{
    ScopedTempFolder folder(L"uninstall window");
    ResetToTheLayout(false);
    CMainDlg dialog(Ansi(folder.Path()));
    dialog.InitWindow();
    // Only the resource load and the failed layout load are recorded. Nothing is looked up, bound
    // or shown.
    ASSERT_EQ(recorder::Calls().size(), 2u);
    EXPECT_EQ(recorder::Calls()[1].rfind(L"XC_LoadLayout ", 0), 0u);
    // An empty title shows that the window was never shown or titled.
    EXPECT_EQ(NativeTitle(), L"");
}

TEST_F(UninstallWindow, KeepClosesAtOnce)
{
    // Keep closes the dialog straight from page 1 without posting anything.
    EXPECT_TRUE(Click(L"ID_BtnGiveChance"));
    EXPECT_TRUE(recorder::Closed());
    EXPECT_TRUE(PostedForms().empty());
}

TEST_F(UninstallWindow, CheckBoxesOnlySetTheHandledFlag)
{
    for (const wchar_t* box : {L"ID_CekChangeError", L"ID_CekRepeatMore", L"ID_CekUnchangedIP"})
        EXPECT_TRUE(recorder::Raise(box, XE_BUTTON_CHECK, 1));
    EXPECT_TRUE(recorder::Calls().empty());
    EXPECT_FALSE(recorder::Closed());
}

TEST_F(UninstallWindow, GoOnShowsPage2AndTheTimersTicksMoveTheBar)
{
    // Giveup swaps page 1 for page 2 and ends with a redraw.
    EXPECT_TRUE(Click(L"ID_BtnGiveup"));
    EXPECT_FALSE(recorder::IsShown(L"ID_EleUninstallPage1"));
    EXPECT_TRUE(recorder::IsShown(L"ID_EleUninstallPage2"));
    EXPECT_EQ(recorder::Calls().back(), L"XWnd_RedrawWnd window 0");
    // The system timer's ticks come back as message 2124 and move the bar.
    MSG message;
    // Pumps real messages until the system timer's ticks arrive. A position of 10 is two steps of
    // 5, so at least two ticks must have been handled within kStepWaitMs.
    ASSERT_TRUE(WaitUntil([&] {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        return recorder::PositionOf(L"ID_UninstallProgress") >= 10;
    }, kStepWaitMs));
    // A true result shows the timer was still running. Killing it also keeps it from firing after
    // the test.
    EXPECT_TRUE(KillTimer(recorder::NativeWindow(), 10));
}

TEST_F(UninstallWindow, EachTickIsRedrawnAndThe21stShowsTheFormAndStopsTheTimer)
{
    Click(L"ID_BtnGiveup");
    recorder::ClearCalls();
    for (int tick = 1; tick <= 20; ++tick) {
        Tick();
        // Each tick adds 5: tick 1 gives 5, tick 20 gives 100, which is the range set at startup.
        EXPECT_EQ(recorder::PositionOf(L"ID_UninstallProgress"), 5 * tick);
        EXPECT_EQ(recorder::Calls().back(), L"XWnd_RedrawWnd window 0");
    }
    EXPECT_TRUE(recorder::IsShown(L"ID_EleUninstallPage2"));
    // The 21st tick moves from page 2 to page 3 and stops the timer itself.
    Tick();
    EXPECT_FALSE(recorder::IsShown(L"ID_EleUninstallPage2"));
    EXPECT_TRUE(recorder::IsShown(L"ID_EleUninstallPage3"));
    // Stopped by the tick: the timer is gone.
    EXPECT_FALSE(KillTimer(recorder::NativeWindow(), 10));
}

TEST_F(UninstallWindow, SayGoodbyeReadsTheFormAsTheUserLeftItPostsItAndCloses)
{
    // Starts from page 3 with an empty call log; the helper asserts the page is shown.
    ShowPage3();
    recorder::SetChecked(L"ID_CekChangeError", true);
    recorder::SetChecked(L"ID_CekUnchangedIP", true);
    recorder::SetText(L"ID_EditOtherReason", L"速度太慢");
    recorder::SetText(L"ID_EditConectedWay", L"QQ 12345");
    EXPECT_TRUE(Click(L"ID_BtnSayGoodbye"));
    // The reason joins the two checked boxes' phrases and then the other-reason text with commas;
    // the unchecked ID_CekRepeatMore adds nothing. The contact text and SystemDescription()
    // follow.
    EXPECT_EQ(PostedForms(), std::vector<std::wstring>{L"reason=切换IP失败,不能自动换IP,速度太慢 contact=QQ 12345 sys_info=" +
                                                        SystemDescription()});
    EXPECT_TRUE(recorder::Closed());
}

TEST_F(UninstallWindow, AnOtherReasonLongerThanTheBufferArrivesCutTo1023Units)
{
    ShowPage3();
    // 3000 units go in and only 1023 arrive. The empty contact field still yields "contact=" with
    // nothing after it.
    recorder::SetText(L"ID_EditOtherReason", std::wstring(3000, L'长'));
    Click(L"ID_BtnSayGoodbye");
    ASSERT_EQ(PostedForms().size(), 1u);
    EXPECT_EQ(PostedForms()[0], L"reason=" + std::wstring(1023, L'长') + L" contact= sys_info=" + SystemDescription());
}

TEST_F(UninstallWindow, CloseOnTheFormClosesWithoutPosting)
{
    ShowPage3();
    // Close on the form ends the dialog but skips the post that SayGoodbye makes.
    EXPECT_TRUE(Click(L"ID_BtnClose"));
    EXPECT_TRUE(recorder::Closed());
    EXPECT_TRUE(PostedForms().empty());
}

}  // namespace
