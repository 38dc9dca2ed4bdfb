// The window's MSAA tree in the test program itself: every element with its
// ID name as help text, role, name, state, value and location; the default
// action clicks.
#include "frame/window_frame.h"
#include "event_log.h"
#include "msaa_client.h"
#include "toolkit_test_window.h"

#include <oleacc.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

// The client's calls run on worker threads that wait for this thread, so it
// pumps while they run.
msaa::Tree TreeOf(const TestWindow& window)
{
    // The reader thread writes into tree and done by reference, so it has to be joined before tree
    // is returned; the join below makes sure of that on every path.
    msaa::Tree tree;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        msaa::Snapshot(window.Hwnd(), tree, kStepWaitMs);
        done = true;
    });
    // The pump's bound is a second longer than the wait passed to Snapshot, so the snapshot gets
    // the chance to finish or time out by itself before this thread stops pumping.
    PumpUntil([&] { return done.load(); }, kStepWaitMs + 1000);
    // If PumpUntil gave up early, join still blocks until Snapshot returns.
    reader.join();
    return tree;
}

}  // namespace

// One expected element. Every bit in stateBits must be set in its state and every bit in clearBits
// must be clear; no other bit is checked. For example, ID_BtnQuickInstall needs FOCUSABLE and must
// have neither UNAVAILABLE nor INVISIBLE.
struct AccCase {
    const wchar_t* id;
    long role;
    const wchar_t* name;
    const wchar_t* value;
    long stateBits;  // these are set
    long clearBits;  // these are not
};

TEST(Accessibility, TreeListsRoleNameStateAndValue)
{
    TestWindow window;
    // The first page is shown before the snapshot, so its case below can require INVISIBLE to be
    // clear.
    XEle_ShowEle(window.Find(L"ID_EleFirstPage"), TRUE);
    const msaa::Tree tree = TreeOf(window);
    EXPECT_EQ(L"工具包演示", tree.windowName);
    const AccCase cases[] = {
        {L"ID_BtnQuickInstall", ROLE_SYSTEM_PUSHBUTTON, L"快速安装", L"", STATE_SYSTEM_FOCUSABLE,
         STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE},
        {L"ID_BtnDisabled", ROLE_SYSTEM_PUSHBUTTON, L"稍后提醒", L"", STATE_SYSTEM_UNAVAILABLE, 0},
        {L"ID_BtnHidden", ROLE_SYSTEM_PUSHBUTTON, L"隐藏的按钮", L"", STATE_SYSTEM_INVISIBLE, 0},
        {L"ID_BtnClose", ROLE_SYSTEM_PUSHBUTTON, L"关闭", L"", 0, 0},
        {L"ID_BtnCekAccept", ROLE_SYSTEM_CHECKBUTTON, L"我已阅读并同意《用户协议》", L"",
         STATE_SYSTEM_CHECKED, 0},
        {L"ID_CekDisabled", ROLE_SYSTEM_CHECKBUTTON, L"开机自动启动（暂不可用）", L"",
         STATE_SYSTEM_UNAVAILABLE, STATE_SYSTEM_CHECKED},
        {L"ID_TextHeading", ROLE_SYSTEM_STATICTEXT, L"欢迎安装 Morvane", L"", 0, 0},
        {L"ID_EditRoute", ROLE_SYSTEM_TEXT, L"", L"C:\\Program Files (x86)", 0, 0},
        {L"ID_EditNote", ROLE_SYSTEM_TEXT, L"给我们留言（可选）", L"", 0, 0},
        {L"ID_ProgressBar", ROLE_SYSTEM_PROGRESSBAR, L"", L"40", 0, 0},
        {L"ID_EleFirstPage", ROLE_SYSTEM_GROUPING, L"", L"", 0, STATE_SYSTEM_INVISIBLE},
        {L"ID_TextDone", ROLE_SYSTEM_STATICTEXT, L"安装完成", L"", STATE_SYSTEM_INVISIBLE, 0},
    };
    for (const AccCase& c : cases) {
        // Each failure in the loop is labelled with the element's ID name.
        SCOPED_TRACE(c.id);
        const msaa::Element* e = tree.Find(c.id);
        // ASSERT returns from the whole test, so a missing element stops the later cases as well.
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(c.role, e->role);
        EXPECT_EQ(c.name, e->name);
        EXPECT_EQ(c.value, e->value);
        // The masked state equals stateBits only when all required bits are set. A case with
        // stateBits 0 passes this check whatever the state is.
        EXPECT_EQ(c.stateBits, e->state & c.stateBits);
        EXPECT_EQ(0, e->state & c.clearBits);
    }
    const msaa::Element* quick = tree.Find(L"ID_BtnQuickInstall");
    // window.Rect gives client coordinates. MapWindowPoints with a null target treats the RECT as
    // two POINTs and turns them into screen coordinates, which is how location is compared here.
    RECT client = window.Rect(window.Find(L"ID_BtnQuickInstall"));
    MapWindowPoints(window.Hwnd(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_EQ(client.left, quick->location.left);
    EXPECT_EQ(client.top, quick->location.top);
    EXPECT_EQ(client.right, quick->location.right);
    EXPECT_EQ(client.bottom, quick->location.bottom);
    EXPECT_EQ(L"Press", quick->defaultAction);
}

TEST(Accessibility, StateFollowsTheProgram)
{
    TestWindow window;
    // All four changes are made by the program after loading, so the tree read afterwards has to
    // reflect the toolkit's current values rather than the layout's.
    XEle_Enable(window.Find(L"ID_BtnQuickInstall"), FALSE);
    XProgBar_SetPos(window.Find(L"ID_ProgressBar"), 77);
    XShapeText_SetText(window.Find(L"ID_TextStatus"), L"正在安装");
    XRichEdit_SetText(window.Find(L"ID_EditRoute"), L"D:\\游戏");
    const msaa::Tree tree = TreeOf(window);
    EXPECT_FALSE(tree.Find(L"ID_BtnQuickInstall")->Enabled());
    EXPECT_EQ(L"77", tree.Find(L"ID_ProgressBar")->value);
    EXPECT_EQ(L"正在安装", tree.Find(L"ID_TextStatus")->name);
    EXPECT_EQ(L"D:\\游戏", tree.Find(L"ID_EditRoute")->value);
}

TEST(Accessibility, DefaultActionClicksAfterTheCallReturns)
{
    TestWindow window;
    EventLog log;
    HELE box = window.Find(L"ID_BtnCekAccept");
    BindElementEvent(box, XE_BUTTON_CHECK, &log, &EventLog::OnCheck, "&EventLog::OnCheck");
    std::atomic<bool> acted{false};
    // The action is requested from another thread. This thread pumps until the call has returned
    // and the handler has logged, so the check event arrives through this thread's messages.
    std::thread tool([&] { acted = msaa::DoDefaultAction(window.Hwnd(), L"ID_BtnCekAccept", kStepWaitMs); });
    PumpUntil([&] { return acted.load() && !log.records.empty(); }, kStepWaitMs);
    tool.join();
    EXPECT_TRUE(acted);
    ASSERT_EQ(1u, log.records.size());
    // The box starts checked, so the single check event carries FALSE.
    EXPECT_EQ(FALSE, log.records[0].a);
    EXPECT_FALSE(XBtn_IsCheck(box));

    // In the second part a disabled button must turn the action down, which DoDefaultAction
    // reports by returning false.
    std::atomic<bool> finished{false}, refused{false};
    std::thread disabled([&] {
        refused = !msaa::DoDefaultAction(window.Hwnd(), L"ID_BtnDisabled", kStepWaitMs);
        finished = true;
    });
    // As in TreeOf, this pump allows a second more than the call's own wait.
    PumpUntil([&] { return finished.load(); }, kStepWaitMs + 1000);
    PumpMessages();
    disabled.join();
    EXPECT_TRUE(refused) << "a disabled button has no action to do";
}
