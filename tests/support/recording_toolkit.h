#pragma once
// A stand-in for the toolkit in the programs' window tests. It keeps each
// element's text, visibility, enabled and checked state and progress
// position, writes down every call the program makes with its arguments
// (queries included, so a test sees what was read and how often), and
// dispatches events through the binders the program registered, as the real
// toolkit does (XProgBar_SetPos raises XE_PROGRESSBAR_CHANGE). Its window has
// a real hidden native window, so titles, timers and message 2124 take the
// same path as on screen.
#include "toolkit/xcgui.h"

#include <functional>
#include <string>
#include <vector>

namespace recording_toolkit {

// Forgets everything, timers of the native window included. The layout then
// holds one element per ID name, shown, enabled and unchecked, with an empty
// text; any other ID gives the null handle. With layoutLoads false,
// XC_LoadLayout gives 0.
void Reset(const std::vector<std::wstring>& idNames, bool layoutLoads = true);

// One line per call, such as "XEle_ShowEle ID_ElePage2 1".
const std::vector<std::wstring>& Calls();
std::vector<std::wstring> CallsStartingWith(const std::wstring& prefix);
void ClearCalls();
// Lets the test's stand-ins of other libraries write into the same log.
void Record(const std::wstring& call);

std::wstring TextOf(const wchar_t* idName);
bool IsShown(const wchar_t* idName);
bool IsEnabled(const wchar_t* idName);
int PositionOf(const wchar_t* idName);  // a progress bar's; -1 for no such element
bool Closed();                          // XWnd_CloseWindow was called

// The layout's or the user's doing, not the program's: no call is written down.
void SetText(const wchar_t* idName, const std::wstring& text);
void SetChecked(const wchar_t* idName, bool checked);
void SetShown(const wchar_t* idName, bool shown);

// Raises an element event through its binders; gives the handled flag.
BOOL Raise(const wchar_t* idName, int eventCode, WPARAM wParam = 0);
// The user's click: nothing happens while the element is disabled.
BOOL Click(const wchar_t* idName);
// Raises a window event (a message) through the window's binders.
BOOL SendWindowMessage(UINT message);

// Runs after every XProgBar_SetPos has raised its event, for instance to
// click while a download reports its progress.
void OnPositionSet(std::function<void()> hook);

HWND NativeWindow();

}  // namespace recording_toolkit
