// Tab and Shift+Tab among the visible, enabled buttons, check boxes and
// edits; Space and Enter click what has the focus; Esc does nothing.
#include "frame/window_frame.h"
#include "core/toolkit_state.h"
#include "event_log.h"
#include "toolkit_test_window.h"
#include "window/window.h"

#include <gtest/gtest.h>

namespace {

// Reads the toolkit's own focus record by looking the window up through its handle. It returns
// nullptr when the window is not registered or nothing has the focus.
const kit::Element* Focused(const TestWindow& window)
{
    kit::Window* w = kit::Toolkit::Get().Handles().FindWindow(window.Handle());
    return w != nullptr ? w->Input().Focused() : nullptr;
}

// Returns an empty string when nothing has the focus, so EXPECT_EQ can compare it with an ID name.
std::wstring FocusedId(const TestWindow& window)
{
    const kit::Element* e = Focused(window);
    return e != nullptr ? e->IdName() : L"";
}

void SetShift(bool down)
{
    // Only the Shift byte of this thread's keyboard state changes, with 0x80 marking it down, so
    // Tab keys sent afterwards see Shift held without any real key event.
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

}  // namespace

TEST(Keyboard, TabVisitsTheUsableElementsInLayoutOrder)
{
    TestWindow window;
    // There are nine steps: eight elements, then a wrap back to ID_BtnMin. The disabled and hidden
    // buttons are not in the cycle.
    const std::wstring expected[] = {L"ID_BtnMin",        L"ID_BtnClose",     L"ID_EditRoute",
                                     L"ID_BtnChangeRoute", L"ID_EditNote",    L"ID_BtnCekAccept",
                                     L"ID_BtnCustom",     L"ID_BtnQuickInstall", L"ID_BtnMin"};
    for (const std::wstring& id : expected) {
        window.Key(VK_TAB);
        EXPECT_EQ(id, FocusedId(window));
    }
    // The edits really hold the keyboard focus when reached.
    window.Key(VK_TAB);
    window.Key(VK_TAB);
    EXPECT_EQ(window.EditControl(window.Find(L"ID_EditRoute")), GetFocus());

    SetShift(true);
    window.Key(VK_TAB);
    // Shift has to be released again, or every later key on this thread would still see it held.
    SetShift(false);
    EXPECT_EQ(L"ID_BtnClose", FocusedId(window));
}

TEST(Keyboard, SpaceAndEnterClickTheFocusedButton)
{
    TestWindow window;
    EventLog log;
    HELE custom = window.Find(L"ID_BtnCustom");
    BindElementEvent(custom, XE_BNCLICK, &log, &EventLog::OnClick, "&EventLog::OnClick");
    // ID_EditRoute is disabled so it drops out of the cycle. The bound of 10 makes a missing
    // target end at the ASSERT instead of looping forever.
    XEle_Enable(window.Find(L"ID_EditRoute"), FALSE);
    for (int i = 0; i < 10 && FocusedId(window) != L"ID_BtnCustom"; ++i)
        window.Key(VK_TAB);
    ASSERT_EQ(L"ID_BtnCustom", FocusedId(window));
    window.Key(VK_SPACE);
    window.Key(VK_RETURN);
    ASSERT_EQ(2u, log.records.size());
    // The second record comes from Enter, so both keys clicked the same button.
    EXPECT_EQ(custom, log.records[1].element);
    window.Key(VK_ESCAPE);
    EXPECT_EQ(2u, log.records.size());
    EXPECT_TRUE(IsWindow(window.Hwnd()));
}

TEST(Keyboard, SpaceTogglesTheFocusedCheckBox)
{
    TestWindow window;
    EventLog log;
    HELE box = window.Find(L"ID_BtnCekAccept");
    BindElementEvent(box, XE_BUTTON_CHECK, &log, &EventLog::OnCheck, "&EventLog::OnCheck");
    for (int i = 0; i < 8 && FocusedId(window) != L"ID_BtnCekAccept"; ++i)
        window.Key(VK_TAB);
    window.Key(VK_SPACE);
    EXPECT_FALSE(XBtn_IsCheck(box));
    ASSERT_EQ(1u, log.records.size());
    EXPECT_EQ(FALSE, log.records[0].a);
}

TEST(Keyboard, EscInAnEditDoesNothing)
{
    TestWindow window;
    HELE note = window.Find(L"ID_EditNote");
    window.Type(note, L"abc");
    // Both the key-down and the character for Esc go straight to the native edit control.
    SendMessageW(window.EditControl(note), WM_KEYDOWN, VK_ESCAPE, 1);
    SendMessageW(window.EditControl(note), WM_CHAR, 0x1B, 1);
    wchar_t text[16] = {};
    XRichEdit_GetText(note, text, 16);
    EXPECT_STREQ(L"abc", text);
    EXPECT_TRUE(IsWindow(window.Hwnd()));
}

TEST(Keyboard, FocusSkipsWhatBecomesHiddenOrDisabled)
{
    TestWindow window;
    window.Key(VK_TAB);
    ASSERT_EQ(L"ID_BtnMin", FocusedId(window));
    XEle_Enable(window.Find(L"ID_BtnMin"), FALSE);
    // Disabling the focused element clears the focus rather than moving it on.
    EXPECT_EQ(nullptr, Focused(window)) << "a disabled element gives the focus up";
    XEle_ShowEle(window.Find(L"ID_EleFirstPage"), FALSE);
    window.Key(VK_TAB);
    // With the first page hidden and ID_BtnMin disabled, ID_BtnClose is the only usable element
    // left, so a second Tab stays on it.
    EXPECT_EQ(L"ID_BtnClose", FocusedId(window));
    window.Key(VK_TAB);
    EXPECT_EQ(L"ID_BtnClose", FocusedId(window)) << "the hidden page's elements are skipped";
}

TEST(Keyboard, TheFocusedButtonShowsARing)
{
    TestWindow window;
    kit::Window* w = kit::Toolkit::Get().Handles().FindWindow(window.Handle());
    const RECT quick = window.Rect(window.Find(L"ID_BtnQuickInstall"));
    // The probe is centred under the button, 2 logical pixels (scaled for DPI) below its bottom
    // edge, where the ring is drawn. Before the button has the focus that pixel is white.
    const POINT probe{(quick.left + quick.right) / 2, quick.bottom + w->Scale().Px(2)};  // in the ring
    UpdateWindow(window.Hwnd());
    const kit::Color before = w->BackBuffer().PixelAt(probe.x, probe.y);
    EXPECT_EQ(kit::Color::Rgb(0xFFFFFF), before);
    while (FocusedId(window) != L"ID_BtnQuickInstall")
        window.Key(VK_TAB);
    UpdateWindow(window.Hwnd());
    const kit::Color after = w->BackBuffer().PixelAt(probe.x, probe.y);
    EXPECT_LT(after.r, 200) << "the ring is blue";
    EXPECT_GT(after.b, after.r);
}
