// The uninstaller's flow with a view that writes down what it is asked to
// show, in a program folder of its own: the day count from the record, the
// animation's steps, the removal script started, the form posted.
#include "uninstall_flow.h"

#include "child_process.h"
#include "feedback_recorder.h"
#include "system_description.h"
#include "test_files.h"

#include "common/install_time.h"
#include "common/text_conversion.h"
#include "day_count.h"
#include "step_wait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each request the flow makes of its view is written to shown as one line, so a test checks the
// whole order of calls at once.
class RecordingView : public UninstallView {
public:
    std::vector<std::wstring> shown;
    FeedbackAnswers form;
    // Counts ReadForm calls, so a test can show the form is read only on say-goodbye: 0 after any
    // close, 1 after saying goodbye.
    int formReads = 0;

    void ShowPage(int page) override { shown.push_back(L"page " + std::to_wstring(page)); }
    void ShowDays(const std::wstring& days) override { shown.push_back(L"days " + days); }
    void ShowProgress(int position) override { shown.push_back(L"bar " + std::to_wstring(position)); }
    void StartTicks() override { shown.push_back(L"ticks on"); }
    void StopTicks() override { shown.push_back(L"ticks off"); }
    FeedbackAnswers ReadForm() override
    {
        ++formReads;
        return form;
    }
    // What had been posted by then tells the order.
    void Close() override { shown.push_back(L"close after " + std::to_wstring(PostedForms().size()) + L" post(s)"); }
};

class UninstallFlowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The record of posted forms outlives a test, so it is emptied here; otherwise Close's
        // post count and the PostedForms check would include earlier tests' posts.
        ForgetPostedForms();
        // The removal script of this folder leaves a mark that it ran.
        ASSERT_TRUE(WriteFileBytes(m_folder / L"Uninstall.bat",
                                   "@echo ran>\"" + Ansi(m_folder / L"script ran.txt") + "\"\r\n"));
    }

    // Polls until kStepWaitMs runs out, since the mark may appear only after the call that started
    // the script has returned.
    bool ScriptRan() const
    {
        return WaitUntil([&] { return FileExists(m_folder / L"script ran.txt"); }, kStepWaitMs);
    }

    void GoToTheForm()
    {
        m_flow.GoOn();
        // Twenty ticks move the bar from 5 to 100 in steps of 5, and the 21st shows page 3 and
        // stops the ticks.
        for (int tick = 1; tick <= 21; ++tick)
            m_flow.Tick();
        // Checks that the animation really ended on the form, then clears the record so tests see
        // only what follows.
        ASSERT_EQ(m_view.shown.back(), L"ticks off");
        m_view.shown.clear();
    }

    // The blank in the folder name makes the script's path need its quotes.
    ScopedTempFolder m_folder{L"un install"};
    RecordingView m_view;
    // Declared after m_folder and m_view, so both already exist when the flow is built with them.
    UninstallFlow m_flow{Ansi(m_folder.Path()), m_view};
};

TEST_F(UninstallFlowTest, TheDayCountComesFromAValidRecordOnly)
{
    const int32_t threeDaysAgo = CurrentTime32() - 3 * 86400;
    const std::wstring expected = L"days " + FormatDayCount(threeDaysAgo, CurrentTime32());
    struct Case {
        const char* record;  // nullptr: no file
        std::vector<std::wstring> shown;
    };
    const std::string valid = "installtime " + std::to_string(threeDaysAgo) + "\r\n";
    // A missing file, a key without a number and a wrong key all show nothing; only "installtime"
    // followed by seconds shows the days.
    const Case cases[] = {
        {nullptr, {}},
        {"installtime\r\n", {}},
        {"nonsense 12\r\n", {}},
        {valid.c_str(), {expected}},
    };
    for (const Case& c : cases) {
        // Deleted on each pass so a case never sees the file the previous case wrote.
        DeleteFileW((m_folder / L"InstallTime.txt").c_str());
        if (c.record != nullptr) {
            ASSERT_TRUE(WriteFileBytes(m_folder / L"InstallTime.txt", c.record));
        }
        // A new view and flow per case, so shown holds only what Start asked for.
        RecordingView view;
        UninstallFlow(Ansi(m_folder.Path()), view).Start();
        EXPECT_EQ(view.shown, c.shown) << (c.record ? c.record : "(no record)");
    }
}

TEST_F(UninstallFlowTest, GoingOnAnimates5To100ThenShowsTheFormAndStartsOverAt5)
{
    m_flow.GoOn();
    // GoOn gives page 2 and ticks on; ticks 1 to 20 give bars 5 to 100; tick 21 gives page 3 and
    // ticks off; tick 22 gives bar 5.
    std::vector<std::wstring> expected = {L"page 2", L"ticks on"};
    for (int position = 5; position <= 100; position += 5)
        expected.push_back(L"bar " + std::to_wstring(position));
    expected.push_back(L"page 3");
    expected.push_back(L"ticks off");
    expected.push_back(L"bar 5");
    for (int tick = 1; tick <= 22; ++tick)
        m_flow.Tick();
    EXPECT_EQ(m_view.shown, expected);
}

TEST_F(UninstallFlowTest, KeepingOrClosingBeforeTheFormOnlyCloses)
{
    m_flow.Keep();
    m_flow.Close();
    m_flow.GoOn();
    m_flow.Close();
    // The Close after GoOn is recorded with no "ticks off" before it.
    const std::vector<std::wstring> expected = {L"close after 0 post(s)", L"close after 0 post(s)",
                                                L"page 2", L"ticks on", L"close after 0 post(s)"};
    EXPECT_EQ(m_view.shown, expected);
    EXPECT_EQ(m_view.formReads, 0);
}

TEST_F(UninstallFlowTest, ClosingOnTheFormStartsTheRemovalAndPostsNothing)
{
    GoToTheForm();
    m_flow.Close();
    EXPECT_TRUE(ScriptRan());
    EXPECT_EQ(m_view.shown, std::vector<std::wstring>{L"close after 0 post(s)"});
    EXPECT_EQ(m_view.formReads, 0);
}

TEST_F(UninstallFlowTest, SayingGoodbyeStartsTheRemovalPostsTheFormOnceThenCloses)
{
    GoToTheForm();
    // The expected reason joins the ticked boxes' texts and the other reason with commas.
    m_view.form = {true, false, true, L"速度太慢", L"QQ 12345"};
    m_flow.SayGoodbye();
    EXPECT_TRUE(ScriptRan());
    EXPECT_EQ(m_view.formReads, 1);
    EXPECT_EQ(PostedForms(), std::vector<std::wstring>{L"reason=切换IP失败,不能自动换IP,速度太慢 contact=QQ 12345 sys_info=" +
                                                        SystemDescription()});
    // "after 1 post(s)" shows the post finished before the view was closed.
    EXPECT_EQ(m_view.shown, std::vector<std::wstring>{L"close after 1 post(s)"});
}

}  // namespace
