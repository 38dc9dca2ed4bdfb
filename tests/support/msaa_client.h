#pragma once
// Finding and operating the kit's windows from another process through their
// accessibility tree (MSAA), the way a screen reader does, so tests never
// depend on pixel positions. Elements are found by their skin ID name, which
// the toolkit gives as each element's help text.
//
// A window whose UI thread is busy blocks every MSAA call made to it, with no
// timeout of its own. So each call here runs on a worker thread and is given
// up after its timeout: the call then returns false, and the worker ends by
// itself when the window answers (or with the process).
#include "step_wait.h"

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace msaa {

struct Element {
    std::wstring idName;  // "ID_BtnQuickInstall"
    std::wstring name;    // the caption
    std::wstring value;   // an edit's text, a progress bar's position
    std::wstring defaultAction;
    long role = 0;        // ROLE_SYSTEM_...
    long state = 0;       // STATE_SYSTEM_...
    RECT location{};      // screen pixels: left, top, right, bottom

    bool Visible() const;
    bool Enabled() const;
    bool Checked() const;
    bool Focused() const;
};

struct Tree {
    std::wstring windowName;
    std::vector<Element> elements;  // document order
    const Element* Find(const std::wstring& idName) const;
};

// Finding top-level windows. Titles are read without a message to the
// window, so a window whose thread is busy never holds a search up.
struct WindowQuery {
    WindowQuery(DWORD process, std::wstring windowTitle, std::wstring windowClass = L"")
        : processId(process), title(std::move(windowTitle)), className(std::move(windowClass))
    {
    }
    DWORD processId;         // 0: a window of any process
    std::wstring title;      // exactly this title; "*": any window of the kit's toolkit
    std::wstring className;  // empty: of any class
};
// The visible top-level windows of a process (0: of every process), front first.
std::vector<HWND> VisibleWindows(DWORD processId);
// The first visible window that matches; null when none is shown now.
HWND FindTopWindow(const WindowQuery& query);
// The same, looked for every stepMs; null when none came within the time.
HWND WaitForTopWindow(const WindowQuery& query, DWORD timeoutMs, DWORD stepMs = 20);
// Any window's text, a control's of another process included (WM_GETTEXT,
// given up after 2 s).
std::wstring WindowText(HWND window);

bool Snapshot(HWND window, Tree& tree, DWORD timeoutMs = kStepWaitMs);
// The names of a standard window's visible controls (a message box's text and
// buttons), each read through its own accessible client object, in window
// order; controls without a name are left out.
bool ControlNames(HWND window, std::vector<std::wstring>& names, DWORD timeoutMs = kStepWaitMs);
// The element's default action (a click for buttons and check boxes, the
// focus for an edit). The window carries it out after the call returns.
bool DoDefaultAction(HWND window, const std::wstring& idName, DWORD timeoutMs = kStepWaitMs);
bool Focus(HWND window, const std::wstring& idName, DWORD timeoutMs = kStepWaitMs);
// Polls the tree until the element exists and the condition holds.
bool WaitForElement(HWND window, const std::wstring& idName,
                    const std::function<bool(const Element&)>& condition, DWORD timeoutMs);
// Focuses an edit and types the text into it as character messages (any
// Unicode text, Chinese included), as the keyboard would.
bool TypeText(HWND window, const std::wstring& idName, const std::wstring& text,
              DWORD timeoutMs = kStepWaitMs);
// A click as the mouse delivers it, posted to the window at the middle of an
// element's box (screen coordinates): nothing waits for the window to answer.
void PostClick(HWND window, const RECT& box);

// A click on the visible element of that ID name whose handler ends the
// program, posted as the mouse makes it: an accessibility call would wait
// for an answer the ending program may never send. False when the element
// is not there or not visible.
bool ClickThatEnds(HWND window, const wchar_t* idName);
// A key press (down and up) to whatever has the keyboard focus in the window.
bool PressKey(HWND window, WORD virtualKey, DWORD timeoutMs = kStepWaitMs);

std::wstring RoleText(long role);
std::wstring StateText(long state);

}  // namespace msaa
