/*
 * Imitates the toolkit's C API on in-memory objects held in one function-local static Toolkit.
 * Each X function appends a text line to the call log and then reads or updates the Object its
 * handle points to. Handles are the addresses of the window Object or of an element Object, so
 * every lookup is a linear pointer comparison. Reset must run before a test uses the layout: it
 * releases earlier binders, builds one element per ID name and replaces the hidden native window.
 * Program handlers run only through Dispatch, reached from Raise, Click, SendWindowMessage,
 * XProgBar_SetPos, or native messages at or above WM_USER.
 */
#include "recording_toolkit.h"

#include "common/scoped_handle.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Resource IDs of the layout's elements: the first ID name gets this one.
constexpr int kFirstResourceId = 2001;

// State of one element or of the window. Its address is the handle the program receives, so an
// Object must not move while the program holds that handle.
struct Object {
    std::wstring idName;
    std::wstring text;
    bool shown = true;
    bool enabled = true;
    bool checked = false;
    int position = 0;
    std::vector<CEventBase*> binders;
};

// Lets UniqueHandle destroy the hidden native window when Reset replaces it or when the Toolkit is
// destroyed.
struct WindowTraits : NullIsInvalid<HWND> {
    static void Close(Handle h) { DestroyWindow(h); }
};

struct Toolkit {
    bool layoutLoads = true;
    bool closed = false;
    Object window;
    // Element i has resource ID kFirstResourceId + i. The unique_ptr keeps each Object's address
    // fixed as the vector grows, which handles rely on.
    std::vector<std::unique_ptr<Object>> elements;  // resource ID order
    std::vector<std::wstring> calls;
    // Called by XProgBar_SetPos after its event has been dispatched; Reset clears it.
    std::function<void()> positionHook;
    UniqueHandle<WindowTraits> native;

    ~Toolkit() { ReleaseBinders(); }
    // Each binder is released once. The element Objects are then destroyed, so earlier element
    // handles match nothing. The window Object stays, so its handle keeps working with an empty
    // binder list.
    void ReleaseBinders()
    {
        for (CEventBase* binder : window.binders)
            binder->Release();
        window.binders.clear();
        for (auto& element : elements) {
            for (CEventBase* binder : element->binders)
                binder->Release();
        }
        elements.clear();
    }
};

Toolkit& State()
{
    // Created on first use and shared by every test in the process. State carries over from one
    // test to the next unless Reset is called.
    static Toolkit toolkit;
    return toolkit;
}

bool IsTheWindow(HXCGUI handle)
{
    return handle != nullptr && handle == reinterpret_cast<HXCGUI>(&State().window);
}

// Null or unknown handles give nullptr. Callers then log the call and skip any state change.
Object* Find(HXCGUI handle)
{
    for (auto& element : State().elements) {
        if (handle == reinterpret_cast<HXCGUI>(element.get()))
            return element.get();
    }
    return nullptr;
}

// Returns the first match, so a duplicate ID name passed to Reset can never be reached by name.
Object* Named(const wchar_t* idName)
{
    for (auto& element : State().elements) {
        if (element->idName == idName)
            return element.get();
    }
    return nullptr;
}

// Label used in log lines: "window", the element's ID name, or "(null)" for null and unknown
// handles.
std::wstring NameOf(HXCGUI handle)
{
    if (IsTheWindow(handle))
        return L"window";
    Object* element = Find(handle);
    return element != nullptr ? element->idName : L"(null)";
}

std::wstring Flag(BOOL value)
{
    return value ? L"1" : L"0";
}

// Gives zero-padded uppercase hex with at least six digits; for example, 0xFF becomes "0x0000FF".
std::wstring Hex(unsigned long value)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%06lX", value);
    return text;
}

// Each byte becomes one wide character, with no code page conversion.
std::wstring Widened(const char* text)
{
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

// Every binder with a matching event code runs in registration order, even after an earlier one
// set handled. Each binder gets the event parameters stored before its proc is called. The result
// is whatever the binders last left in handled.
BOOL Dispatch(Object& target, HELE element, int code, WPARAM wParam, LPARAM lParam, bool window)
{
    BOOL handled = FALSE;
    // Because the loop walks the copy, binders added during the dispatch wait for the next event,
    // and push_back cannot invalidate the iteration.
    std::vector<CEventBase*> binders = target.binders;  // a handler may register more
    for (CEventBase* binder : binders) {
        if (binder->m_nEventCode != code)
            continue;
        binder->m_params = XC_EVENT_PARAMS{element, code, wParam, lParam};
        if (window)
            binder->WndEventProc(&handled);
        else
            binder->EleEventProc(&handled);
    }
    return handled;
}

LRESULT CALLBACK NativeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The program's window binders receive messages at WM_USER and above, and 0 is returned
    // whatever they set handled to. Lower messages get default handling.
    if (message >= WM_USER) {
        Dispatch(State().window, nullptr, static_cast<int>(message), wParam, lParam, true);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND CreateNative()
{
    static const wchar_t kClassName[] = L"RecordingToolkitWindow";
    // The class is registered only once per process. If registration fails, every later call
    // returns null without trying again.
    static const bool registered = [] {
        WNDCLASSW description = {};
        description.lpfnWndProc = NativeProc;
        description.hInstance = GetModuleHandleW(nullptr);
        description.lpszClassName = kClassName;
        return RegisterClassW(&description) != 0;
    }();
    if (!registered)
        return nullptr;
    // The window is a 10x10 popup without WS_VISIBLE, so it is never shown.
    return CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

namespace recording_toolkit {

// Binders are released before anything else, so a handler from the previous test can neither run
// nor be matched against the new elements.
void Reset(const std::vector<std::wstring>& idNames, bool layoutLoads)
{
    Toolkit& toolkit = State();
    toolkit.ReleaseBinders();
    toolkit.calls.clear();
    toolkit.layoutLoads = layoutLoads;
    toolkit.closed = false;
    toolkit.positionHook = nullptr;
    // Numbering follows the list order; for example, {L"A", L"B"} gives A the ID 2001 and B the ID
    // 2002.
    for (const auto& idName : idNames) {
        toolkit.elements.push_back(std::make_unique<Object>());
        toolkit.elements.back()->idName = idName;
    }
    // A new window: a timer an earlier test left running cannot tick into this one.
    toolkit.native.Reset(CreateNative());
}

const std::vector<std::wstring>& Calls()
{
    return State().calls;
}

// A call shorter than the prefix never matches. An empty prefix returns the whole log.
std::vector<std::wstring> CallsStartingWith(const std::wstring& prefix)
{
    std::vector<std::wstring> found;
    for (const auto& call : State().calls) {
        if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
    }
    return found;
}

void ClearCalls()
{
    State().calls.clear();
}

void Record(const std::wstring& call)
{
    State().calls.push_back(call);
}

// These test-side queries write nothing to the log, so checks made by a test never appear among
// the program's calls.
std::wstring TextOf(const wchar_t* idName)
{
    Object* element = Named(idName);
    return element != nullptr ? element->text : L"(no such element)";
}

bool IsShown(const wchar_t* idName)
{
    Object* element = Named(idName);
    return element != nullptr && element->shown;
}

bool IsEnabled(const wchar_t* idName)
{
    Object* element = Named(idName);
    return element != nullptr && element->enabled;
}

// -1 marks an unknown ID name, since 0 is a valid position.
int PositionOf(const wchar_t* idName)
{
    Object* element = Named(idName);
    return element != nullptr ? element->position : -1;
}

bool Closed()
{
    return State().closed;
}

// Unknown ID names are ignored silently.
void SetText(const wchar_t* idName, const std::wstring& text)
{
    if (Object* element = Named(idName))
        element->text = text;
}

void SetChecked(const wchar_t* idName, bool checked)
{
    if (Object* element = Named(idName))
        element->checked = checked;
}

void SetShown(const wchar_t* idName, bool shown)
{
    if (Object* element = Named(idName))
        element->shown = shown;
}

// The element's own address is passed as the HELE, with lParam 0. An unknown name returns FALSE
// without running any binder.
BOOL Raise(const wchar_t* idName, int eventCode, WPARAM wParam)
{
    Object* element = Named(idName);
    if (element == nullptr)
        return FALSE;
    return Dispatch(*element, reinterpret_cast<HELE>(element), eventCode, wParam, 0, false);
}

// A disabled or unknown element returns FALSE, and no binder runs.
BOOL Click(const wchar_t* idName)
{
    return IsEnabled(idName) ? Raise(idName, XE_BNCLICK) : FALSE;
}

// The message goes straight to the window's binders; it never passes through the native window or
// its message queue.
BOOL SendWindowMessage(UINT message)
{
    return Dispatch(State().window, nullptr, static_cast<int>(message), 0, 0, true);
}

void OnPositionSet(std::function<void()> hook)
{
    State().positionHook = std::move(hook);
}

HWND NativeWindow()
{
    return State().native.Get();
}

}  // namespace recording_toolkit

using recording_toolkit::Record;

// These functions do nothing. XRunXCGUI returns at once, so the program under test continues past
// its message loop.
BOOL XInitXCGUI(int)
{
    return TRUE;
}

void XRunXCGUI() {}

void XExitXCGUI() {}

BOOL XC_LoadResource(const wchar_t* resourceFile, const wchar_t* skinFolder)
{
    Record(std::wstring(L"XC_LoadResource ") + resourceFile + L" " + skinFolder);
    return TRUE;
}

HWINDOW XC_LoadLayout(const wchar_t* layoutFile, HXCGUI)
{
    Record(std::wstring(L"XC_LoadLayout ") + layoutFile);
    // The layout file is only logged. On success, the window Object's address serves as the
    // HWINDOW.
    return State().layoutLoads ? reinterpret_cast<HWINDOW>(&State().window) : nullptr;
}

// Uses the same numbering as Reset. An unknown name gives 0, which XC_GetObjectByID rejects
// because 0 − 2001 is negative.
int XC_GetResIDValue(const wchar_t* idName)
{
    const auto& elements = State().elements;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (elements[i]->idName == idName)
            return kFirstResourceId + static_cast<int>(i);
    }
    return 0;
}

// Only the window handle may be asked. A wrong window or an out-of-range ID is logged as
// "(unknown)" and returns null.
HXCGUI XC_GetObjectByID(HWINDOW window, int id)
{
    const auto& elements = State().elements;
    const int index = id - kFirstResourceId;
    if (!IsTheWindow(window) || index < 0 || index >= static_cast<int>(elements.size())) {
        Record(L"XC_GetObjectByID (unknown)");
        return nullptr;
    }
    Object* element = elements[static_cast<size_t>(index)].get();
    Record(L"XC_GetObjectByID " + element->idName);
    return reinterpret_cast<HXCGUI>(element);
}

HWND XWnd_GetHWND(HWINDOW window)
{
    // Only the window handle maps to the native window; any other handle gives null.
    return IsTheWindow(window) ? State().native.Get() : nullptr;
}

void XWnd_AdjustLayout(HWINDOW window)
{
    Record(L"XWnd_AdjustLayout " + NameOf(window));
}

void XWnd_AdjustLayoutObject(HWINDOW window)
{
    Record(L"XWnd_AdjustLayoutObject " + NameOf(window));
}

BOOL XWnd_ShowWindow(HWINDOW window, int showCommand)
{
    Record(L"XWnd_ShowWindow " + NameOf(window) + L" " + std::to_wstring(showCommand));
    return TRUE;
}

void XWnd_RedrawWnd(HWINDOW window, BOOL immediate)
{
    Record(L"XWnd_RedrawWnd " + NameOf(window) + L" " + Flag(immediate));
}

// Only the window handle sets the closed flag. Any other handle is just logged.
void XWnd_CloseWindow(HWINDOW window)
{
    Record(L"XWnd_CloseWindow " + NameOf(window));
    if (IsTheWindow(window))
        State().closed = true;
}

// Like every element call here, an unknown handle is logged as "(null)" and changes nothing.
void XEle_ShowEle(HELE element, BOOL show)
{
    Record(L"XEle_ShowEle " + NameOf(element) + L" " + Flag(show));
    if (Object* object = Find(element))
        object->shown = show != FALSE;
}

// Queries are logged as well, so tests can count how often the program reads a state.
BOOL XEle_IsShow(HELE element)
{
    Record(L"XEle_IsShow " + NameOf(element));
    Object* object = Find(element);
    return object != nullptr && object->shown;
}

void XEle_Enable(HELE element, BOOL enable)
{
    Record(L"XEle_Enable " + NameOf(element) + L" " + Flag(enable));
    if (Object* object = Find(element))
        object->enabled = enable != FALSE;
}

void XEle_RedrawEle(HELE element, BOOL immediate)
{
    Record(L"XEle_RedrawEle " + NameOf(element) + L" " + Flag(immediate));
}

BOOL XBtn_IsCheck(HELE button)
{
    Record(L"XBtn_IsCheck " + NameOf(button));
    Object* object = Find(button);
    return object != nullptr && object->checked;
}

void XBtn_SetText(HELE button, const wchar_t* text)
{
    Record(L"XBtn_SetText " + NameOf(button) + L" " + text);
    if (Object* object = Find(button))
        object->text = text;
}

void XShapeText_SetText(HXCGUI shapeText, const wchar_t* text)
{
    Record(L"XShapeText_SetText " + NameOf(shapeText) + L" " + text);
    if (Object* object = Find(shapeText))
        object->text = text;
}

void XRichEdit_SetText(HELE edit, const wchar_t* text)
{
    Record(L"XRichEdit_SetText " + NameOf(edit) + L" " + text);
    if (Object* object = Find(edit))
        object->text = text;
}

// Copies at most sizeInUnits − 1 characters and then a terminator. For example, "hello" with size
// 4 gives "hel" and returns 3. A missing buffer or a size of 0 or less returns 0 and leaves the
// buffer untouched.
int XRichEdit_GetText(HELE edit, wchar_t* buffer, int sizeInUnits)
{
    Record(L"XRichEdit_GetText " + NameOf(edit) + L" " + std::to_wstring(sizeInUnits));
    Object* object = Find(edit);
    if (object == nullptr || buffer == nullptr || sizeInUnits <= 0)
        return 0;
    size_t n = std::min(object->text.size(), static_cast<size_t>(sizeInUnits - 1));
    std::copy(object->text.begin(), object->text.begin() + static_cast<ptrdiff_t>(n), buffer);
    buffer[n] = L'\0';
    return static_cast<int>(n);
}

// This and the following setup calls up to XProgBar_SetPos only log; they change no stored state.
void XRichEdit_EnableEvent_XE_RICHEDIT_CHANGE(HELE edit, BOOL enable)
{
    Record(L"XRichEdit_EnableEvent_XE_RICHEDIT_CHANGE " + NameOf(edit) + L" " + Flag(enable));
}

void XRichEdit_SetDefaultText(HELE edit, const wchar_t* hint)
{
    Record(L"XRichEdit_SetDefaultText " + NameOf(edit) + L" " + hint);
}

void XRichEdit_SetDefaultTextColor(HELE edit, COLORREF color, BYTE alpha)
{
    Record(L"XRichEdit_SetDefaultTextColor " + NameOf(edit) + L" " + Hex(color) + L" " +
           std::to_wstring(alpha));
}

void XRichEdit_EnableMultiLine(HELE edit, BOOL enable)
{
    Record(L"XRichEdit_EnableMultiLine " + NameOf(edit) + L" " + Flag(enable));
}

void XRichEdit_EnableAutoWrap(HELE edit, BOOL enable)
{
    Record(L"XRichEdit_EnableAutoWrap " + NameOf(edit) + L" " + Flag(enable));
}

void XSView_ShowSBarV(HELE scrollView, BOOL show)
{
    Record(L"XSView_ShowSBarV " + NameOf(scrollView) + L" " + Flag(show));
}

void XProgBar_SetRange(HELE bar, int range)
{
    Record(L"XProgBar_SetRange " + NameOf(bar) + L" " + std::to_wstring(range));
}

void XProgBar_SetSpaceTwo(HELE bar, int leftSpace, int rightSpace)
{
    Record(L"XProgBar_SetSpaceTwo " + NameOf(bar) + L" " + std::to_wstring(leftSpace) + L" " +
           std::to_wstring(rightSpace));
}

// The position is stored first, then XE_PROGRESSBAR_CHANGE is dispatched with the position as
// wParam, and then the hook runs. This order lets the hook see what the handlers did. An unknown
// bar is logged, but no event or hook runs.
void XProgBar_SetPos(HELE bar, int position)
{
    Record(L"XProgBar_SetPos " + NameOf(bar) + L" " + std::to_wstring(position));
    Object* object = Find(bar);
    if (object == nullptr)
        return;
    object->position = position;
    Dispatch(*object, bar, XE_PROGRESSBAR_CHANGE, static_cast<WPARAM>(position), 0, false);
    if (State().positionHook)
        State().positionHook();
}

// Only these four event codes are accepted, each with its exact four-byte description. Any other
// code returns FALSE.
BOOL XEle_RegEventTest(int eventCode, const unsigned char paramDesc[4])
{
    static const unsigned char none[4] = {0, 0, 0, 0};
    static const unsigned char oneInt[4] = {1, 0, 0, 0};
    switch (eventCode) {
    case XE_BNCLICK:
    case XE_RICHEDIT_CHANGE:
        return std::equal(none, none + 4, paramDesc);
    case XE_BUTTON_CHECK:
    case XE_PROGRESSBAR_CHANGE:
        return std::equal(oneInt, oneInt + 4, paramDesc);
    default:
        return FALSE;
    }
}

// For an unknown element, nothing is logged or stored and FALSE is returned. A stored binder is
// released later by ReleaseBinders.
BOOL XEle_RegEventEx(HELE element, CEventBase* binder)
{
    Object* object = Find(element);
    if (object == nullptr)
        return FALSE;
    Record(L"XEle_RegEventEx " + object->idName + L" " + std::to_wstring(binder->m_nEventCode) +
           L" " + Widened(binder->GetFunName()));
    object->binders.push_back(binder);
    return TRUE;
}

// Every window event code is accepted as long as the description matches.
BOOL XWnd_RegEventTest(int, const unsigned char paramDesc[4])
{
    static const unsigned char messageParams[4] = {2, 2, 0, 0};
    return std::equal(messageParams, messageParams + 4, paramDesc);
}

// The binder is stored on the window Object, and Reset or destruction of the Toolkit releases it.
BOOL XWnd_RegEventEx(HWINDOW window, CEventBase* binder)
{
    if (!IsTheWindow(window))
        return FALSE;
    Record(L"XWnd_RegEventEx " + std::to_wstring(binder->m_nEventCode) + L" " +
           Widened(binder->GetFunName()));
    State().window.binders.push_back(binder);
    return TRUE;
}
