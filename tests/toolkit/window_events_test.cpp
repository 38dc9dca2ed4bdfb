// Window messages bound with XWnd_RegEventEx, registration rules, who owns
// binders, and the message loop's end.
#include "frame/window_frame.h"
#include "event_log.h"
#include "step_wait.h"
#include "toolkit_test_window.h"

#include <gtest/gtest.h>

namespace {

// State shared between ProbeTimer and the test, kept in a global because a timer callback is given
// no pointer of its own.
struct TickProbe {
    EventLog* log = nullptr;
    size_t countBefore = 0;
    size_t countAfter = 0;
    LRESULT answer = 0;
    int ticks = 0;
};
TickProbe g_probe;

// Sends the tick as the programs' timer callback does, and looks at the log
// on both sides of the send.
void CALLBACK ProbeTimer(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    g_probe.countBefore = g_probe.log->records.size();
    g_probe.answer = SendMessageW(hwnd, kTimerTickMessage, 7, 8);
    g_probe.countAfter = g_probe.log->records.size();
    ++g_probe.ticks;
    // Killed on the first tick, so ticks stays at 1 and the test waits for exactly one send.
    KillTimer(hwnd, id);
}

}  // namespace

TEST(WindowEvents, TimerTickReachesTheHandlerBeforeSendMessageReturns)
{
    TestWindow window;
    EventLog log;
    log.result = 41;
    BindWindowEvent(window.Handle(), kTimerTickMessage, &log, &EventLog::OnMessage, "&EventLog::OnMessage");
    // Resets the counts and the answer from any earlier run and points the probe at this test's
    // log.
    g_probe = TickProbe{&log};
    SetTimer(window.Hwnd(), 3, 10, ProbeTimer);
    ASSERT_TRUE(PumpUntil([] { return g_probe.ticks == 1; }, kStepWaitMs));
    // A record added between the two sizes shows that the handler ran inside SendMessageW, not
    // later.
    EXPECT_EQ(g_probe.countBefore + 1, g_probe.countAfter);
    ASSERT_EQ(1u, log.records.size());
    EXPECT_EQ(7, log.records[0].a);
    EXPECT_EQ(8, log.records[0].b);
    EXPECT_EQ(41, g_probe.answer) << "the handled handler's result is the message's";
}

TEST(WindowEvents, TheFramesTimerCallbackSendsTheTick)
{
    TestWindow window;
    EventLog log;
    // Points the frame's global window at this test window for the frame's timer callback, and is
    // cleared at the end so no later test sees a destroyed window.
    g_hWindow = window.Handle();
    BindWindowEvent(window.Handle(), kTimerTickMessage, &log, &EventLog::OnMessage, "&EventLog::OnMessage");
    SetTimer(window.Hwnd(), 10, 20, ForwardTimerTick);
    // Three records show that the callback keeps the timer running, which is why the test kills it
    // itself.
    EXPECT_TRUE(PumpUntil([&log] { return log.records.size() >= 3; }, kStepWaitMs));
    KillTimer(window.Hwnd(), 10);
    g_hWindow = nullptr;
}

struct HandledCase {
    const char* name;
    BOOL firstHandles;
    BOOL secondHandles;
    size_t secondCalls;
    LRESULT answer;
};

class HandledFlag : public ::testing::TestWithParam<HandledCase> {};

// Handlers run in binding order. One that sets the handled flag stops the later ones, and its
// result becomes the message's: FirstHandles returns 11 with no call to the second handler,
// SecondHandles runs both and returns 22, and NobodyHandles runs both and returns 0.
TEST_P(HandledFlag, DecidesWhoRunsAndWhatTheMessageGives)
{
    TestWindow window;
    EventLog first, second;
    first.setHandled = GetParam().firstHandles;
    first.result = 11;
    second.setHandled = GetParam().secondHandles;
    second.result = 22;
    BindWindowEvent(window.Handle(), kTimerTickMessage, &first, &EventLog::OnMessage, "&EventLog::OnMessage");
    BindWindowEvent(window.Handle(), kTimerTickMessage, &second, &EventLog::OnMessage, "&EventLog::OnMessage");
    EXPECT_EQ(GetParam().answer, SendMessageW(window.Hwnd(), kTimerTickMessage, 0, 0));
    EXPECT_EQ(1u, first.records.size());
    EXPECT_EQ(GetParam().secondCalls, second.records.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandledFlag,
    ::testing::Values(HandledCase{"FirstHandles", TRUE, TRUE, 0, 11},
                      HandledCase{"SecondHandles", FALSE, TRUE, 1, 22},
                      HandledCase{"NobodyHandles", FALSE, FALSE, 1, 0}),  // DefWindowProc's 0
    [](const ::testing::TestParamInfo<HandledCase>& info) { return info.param.name; });

// Each row pairs an event code and a four-byte parameter description with the answers expected
// from the element test and the window test.
struct DescriptionCase {
    const char* name;
    int code;
    unsigned char desc[4];
    BOOL element;
    BOOL window;
};

class ParameterDescriptions : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(ParameterDescriptions, AreAnsweredByEventCode)
{
    // Both tests run on every row, so the same code can be taken by one target and refused by the
    // other: 64 with {1,0,0,0} passes only for elements, and with {2,2,0,0} only for windows.
    EXPECT_EQ(GetParam().element, XEle_RegEventTest(GetParam().code, GetParam().desc));
    EXPECT_EQ(GetParam().window, XWnd_RegEventTest(GetParam().code, GetParam().desc));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterDescriptions,
    ::testing::Values(DescriptionCase{"Click", 34, {0, 0, 0, 0}, TRUE, FALSE},
                      DescriptionCase{"ClickWithInt", 34, {1, 0, 0, 0}, FALSE, FALSE},
                      DescriptionCase{"Check", 35, {1, 0, 0, 0}, TRUE, FALSE},
                      DescriptionCase{"CheckWithoutInt", 35, {0, 0, 0, 0}, FALSE, FALSE},
                      DescriptionCase{"EditChange", 161, {0, 0, 0, 0}, TRUE, FALSE},
                      DescriptionCase{"Progress", 64, {1, 0, 0, 0}, TRUE, FALSE},
                      DescriptionCase{"MessageParamsForAnyMessage", 64, {2, 2, 0, 0}, FALSE, TRUE},
                      DescriptionCase{"Tick", 2124, {2, 2, 0, 0}, FALSE, TRUE},
                      DescriptionCase{"TickWithOneInt", 2124, {1, 0, 0, 0}, FALSE, FALSE},
                      DescriptionCase{"UnknownElementEvent", 99, {0, 0, 0, 0}, FALSE, FALSE}),
    [](const ::testing::TestParamInfo<DescriptionCase>& info) { return info.param.name; });

TEST(Registration, ARefusedBinderIsReleasedAndTheEventStaysUnbound)
{
    TestWindow window;
    HELE bar = window.Find(L"ID_ProgressBar");
    int releases = 0, calls = 0;
    // The frame's sequence, with a description 64 does not take.
    auto* binder = new CountingBinder(XE_PROGRESSBAR_CHANGE, xcgui_detail::kMessageParams, releases, calls);
    // The short circuit skips XEle_RegEventEx when the description test fails, and on either
    // refusal the caller still owns the binder and releases it.
    if (!XEle_RegEventTest(binder->m_nEventCode, binder->m_paramDesc) || !XEle_RegEventEx(bar, binder))
        binder->Release();
    EXPECT_EQ(1, releases);
    XProgBar_SetPos(bar, 30);
    EXPECT_EQ(0, calls);

    // Skipping the test does not get it in either.
    auto* sneaky = new CountingBinder(XE_PROGRESSBAR_CHANGE, xcgui_detail::kNoParams, releases, calls);
    // XEle_RegEventEx refuses the mismatched description by itself too, and a refused binder stays
    // the caller's, hence the Release below.
    EXPECT_FALSE(XEle_RegEventEx(bar, sneaky));
    sneaky->Release();

    // Through the frame: a click handler bound to 64 is refused the same way.
    EventLog log;
    // The frame refuses the binding in the same way, so setting the position leaves the log empty.
    BindElementEvent(bar, XE_PROGRESSBAR_CHANGE, &log, &EventLog::OnClick, "&EventLog::OnClick");
    XProgBar_SetPos(bar, 31);
    EXPECT_TRUE(log.records.empty());
}

TEST(Registration, TheToolkitReleasesAcceptedBindersWithTheWindow)
{
    int releases = 0, calls = 0;
    {
        TestWindow window;
        auto* onBar = new CountingBinder(XE_PROGRESSBAR_CHANGE, xcgui_detail::kOneInt, releases, calls);
        // The last argument, 9, is what the binder answers, which the SendMessageW below checks.
        auto* onWindow = new CountingBinder(2124, xcgui_detail::kMessageParams, releases, calls, 9);
        ASSERT_TRUE(XEle_RegEventEx(window.Find(L"ID_ProgressBar"), onBar));
        ASSERT_TRUE(XWnd_RegEventEx(window.Handle(), onWindow));
        XProgBar_SetPos(window.Find(L"ID_ProgressBar"), 3);
        EXPECT_EQ(9, SendMessageW(window.Hwnd(), 2124, 0, 0));
        // Two calls: one from the position change and one from the sent message; neither binder is
        // released while the window lives.
        EXPECT_EQ(2, calls);
        EXPECT_EQ(0, releases);
    }  // closed here
    // Leaving the scope closes the window, and the toolkit then releases both binders it accepted.
    EXPECT_EQ(2, releases);
}

TEST(Registration, NullAndUnknownTargetsTakeNoBinder)
{
    int releases = 0, calls = 0;
    // Each refused call below leaves this binder with the caller; the single release then counts
    // 1, so none of them released it.
    auto* binder = new CountingBinder(XE_BNCLICK, xcgui_detail::kNoParams, releases, calls);
    EXPECT_FALSE(XEle_RegEventEx(nullptr, binder));
    EXPECT_FALSE(XEle_RegEventEx(reinterpret_cast<HELE>(0x1234), binder));
    EXPECT_FALSE(XWnd_RegEventEx(nullptr, binder));
    EXPECT_FALSE(XEle_RegEventEx(nullptr, nullptr));
    binder->Release();
    EXPECT_EQ(1, releases);
}

TEST(MessageLoop, ReturnsAtOnceWithoutAWindow)
{
    XRunXCGUI();  // the test's watchdog would catch a hang
    SUCCEED();
}

namespace {
void CALLBACK DestroyLater(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    // The timer is killed first so that it cannot fire again while the window is being destroyed.
    KillTimer(hwnd, id);
    DestroyWindow(hwnd);
}
// Ends a loop that the close did not end, so a failing case cannot hang.
bool g_safetyNetFired = false;
// Fires only when the case's own close has not ended the loop by kStepWaitMs; destroying the
// window lets XRunXCGUI return, and the test fails on the flag instead of hanging.
void CALLBACK SafetyNet(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    g_safetyNetFired = true;
    DestroyLater(hwnd, 0, id, 0);
}
void CALLBACK ClickCloseLater(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    KillTimer(hwnd, id);
    XWnd_CloseWindow(XC_LoadLayout(nullptr, nullptr));  // null: ignored
    // Posts WM_CLOSE from inside the running loop, unlike the PostedWmClose case, which posts it
    // before the loop starts.
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
}
}  // namespace

struct CloseCase {
    const char* name;
    void (*close)(const TestWindow& window);
};

class MessageLoopEnds : public ::testing::TestWithParam<CloseCase> {};

// Each case starts its close before XRunXCGUI; its timers and posted messages act inside the loop,
// which must return with the window's handle gone.
TEST_P(MessageLoopEnds, WhenTheWindowIsClosedAnyWay)
{
    TestWindow window;
    ASSERT_TRUE(window.Loaded());
    g_safetyNetFired = false;
    // Id 99 differs from the id 1 used by the timer cases, so the safety net is not replaced by a
    // case's timer.
    SetTimer(window.Hwnd(), 99, kStepWaitMs, SafetyNet);
    GetParam().close(window);
    XRunXCGUI();
    EXPECT_FALSE(g_safetyNetFired) << "the close did not end the loop";
    EXPECT_EQ(nullptr, window.Hwnd());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageLoopEnds,
    ::testing::Values(
        CloseCase{"CloseWindowCall", [](const TestWindow& w) { XWnd_CloseWindow(w.Handle()); }},
        CloseCase{"PostedWmClose", [](const TestWindow& w) { PostMessageW(w.Hwnd(), WM_CLOSE, 0, 0); }},
        CloseCase{"DestroyWindowFromATimer",
                  [](const TestWindow& w) { SetTimer(w.Hwnd(), 1, 30, DestroyLater); }},
        CloseCase{"WmCloseFromATimer",
                  [](const TestWindow& w) { SetTimer(w.Hwnd(), 1, 30, ClickCloseLater); }},
        CloseCase{"AltF4", [](const TestWindow& w) { PostMessageW(w.Hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
        CloseCase{"BuiltInCloseButton",
                  [](const TestWindow& w) {
                      const POINT p = w.Centre(w.Find(L"ID_BtnClose"));
                      // Down and up are posted at the same point, so the toolkit sees a whole
                      // click on ID_BtnClose.
                      PostMessageW(w.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
                      PostMessageW(w.Hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
                  }}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });
