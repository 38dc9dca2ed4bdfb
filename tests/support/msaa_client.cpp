/*
 * Drives another process's windows through MSAA from the test process. Top-level windows are found
 * with EnumWindows and InternalGetWindowText, which send nothing to the window. Every
 * accessibility call goes through RunGuarded: Snapshot reads a window's client object into a flat
 * Tree of Elements, and DoDefaultAction and Focus use OnElement to find a child by its help text.
 * TypeText chains the two: it takes a snapshot for the element's box, focuses the element, finds
 * the child window under the box's centre and sends it WM_CHAR. PostClick and ClickThatEnds post
 * mouse messages instead, so they never wait on the window.
 */
#include "msaa_client.h"

#include <oleacc.h>
#include <wrl/client.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <utility>

namespace msaa {

namespace {

const wchar_t kToolkitWindowClass[] = L"KitToolkitWindow";

// Runs `work` on a thread of its own with COM, and waits at most timeoutMs.
// The result lives in shared state, so a worker that outlives the wait
// writes into nothing of the caller's.
//
// A worker that finished is joined, never left to end on its own: a test
// program that exits while such a thread is still on its way out (in
// CoUninitialize, or the runtime's thread exit) has the thread killed
// holding a lock that the process's own exit then waits for, for ever. Only
// a worker stuck past the time-out is let go; its test has failed anyway.
template <class Result>
bool RunGuarded(std::function<bool(Result&)> work, Result& out, DWORD timeoutMs)
{
    struct State {
        std::promise<bool> done;
        Result result;
    };
    // The worker holds its own copy of the shared_ptr, so State stays alive even after a timed-out
    // caller has returned.
    auto state = std::make_shared<State>();
    std::future<bool> finished = state->done.get_future();
    std::thread worker([state, work]() {
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        const bool ok = work(state->result);
        // Any success code balances the initialisation, including S_FALSE for a thread that was
        // already initialised. A failed CoInitializeEx is not undone.
        if (SUCCEEDED(com))
            CoUninitialize();
        state->done.set_value(ok);
    });
    if (finished.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
        worker.detach();
        return false;
    }
    worker.join();
    if (!finished.get())
        return false;
    // out is replaced only on success. After a timeout or a failed work call it keeps whatever it
    // held before.
    out = state->result;
    return true;
}

using AccessibleRef = Microsoft::WRL::ComPtr<IAccessible>;

std::wstring TakeText(BSTR text)
{
    // SysStringLen keeps embedded nulls. The BSTR is freed here in every case, so the caller must
    // not use it afterwards.
    std::wstring out = text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return out;
}

VARIANT ChildVariant(long id)
{
    VARIANT v;
    VariantInit(&v);
    // VT_I4 with a child ID addresses a simple child through its parent. CHILDID_SELF addresses
    // the object itself.
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

Element ReadElement(IAccessible* acc, long childId)
{
    Element e;
    const VARIANT child = ChildVariant(childId);
    BSTR text = nullptr;
    if (SUCCEEDED(acc->get_accHelp(child, &text)))
        e.idName = TakeText(text);
    // Resetting the pointer before each getter means a getter that fails leaves null, not the
    // string that TakeText has already freed.
    text = nullptr;
    if (SUCCEEDED(acc->get_accName(child, &text)))
        e.name = TakeText(text);
    text = nullptr;
    if (SUCCEEDED(acc->get_accValue(child, &text)))
        e.value = TakeText(text);
    text = nullptr;
    if (SUCCEEDED(acc->get_accDefaultAction(child, &text)))
        e.defaultAction = TakeText(text);
    VARIANT v;
    VariantInit(&v);
    if (SUCCEEDED(acc->get_accRole(child, &v)) && v.vt == VT_I4)
        e.role = v.lVal;
    // get_accState writes into the same VARIANT, so it must be cleared first.
    VariantClear(&v);
    if (SUCCEEDED(acc->get_accState(child, &v)) && v.vt == VT_I4)
        e.state = v.lVal;
    VariantClear(&v);
    long left = 0, top = 0, width = 0, height = 0;
    // MSAA gives width and height, converted here to right and bottom: left 10 with width 80 gives
    // right 90.
    if (SUCCEEDED(acc->accLocation(&left, &top, &width, &height, child)))
        e.location = {left, top, left + width, top + height};
    return e;
}

// Simple children are read through their parent; children that are objects
// of their own are walked into (the kit's windows have only simple ones).
void ReadChildren(IAccessible* acc, std::vector<Element>& out, int depth)
{
    long count = 0;
    // The depth limit of 32 stops a cycle or a very deep tree from recursing without end.
    if (depth > 32 || FAILED(acc->get_accChildCount(&count)) || count <= 0)
        return;
    std::vector<VARIANT> children(static_cast<size_t>(count));
    long got = 0;
    if (FAILED(AccessibleChildren(acc, 0, count, children.data(), &got)))
        return;
    // got may be less than count. Only the VARIANTs that were filled are read and cleared.
    for (long i = 0; i < got; ++i) {
        VARIANT& child = children[static_cast<size_t>(i)];
        if (child.vt == VT_I4) {
            out.push_back(ReadElement(acc, child.lVal));
        } else if (child.vt == VT_DISPATCH && child.pdispVal != nullptr) {
            AccessibleRef sub;
            if (SUCCEEDED(child.pdispVal->QueryInterface(__uuidof(IAccessible), &sub))) {
                out.push_back(ReadElement(sub.Get(), CHILDID_SELF));
                // The object's own element comes before its descendants, which gives the tree's
                // document order.
                ReadChildren(sub.Get(), out, depth + 1);
            }
        }
        // Clearing releases the IDispatch held by an object child.
        VariantClear(&child);
    }
}

bool OpenClient(HWND window, AccessibleRef& acc)
{
    return SUCCEEDED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                                __uuidof(IAccessible), &acc));
}

bool ReadTree(HWND window, Tree& tree)
{
    AccessibleRef acc;
    if (!OpenClient(window, acc))
        return false;
    BSTR name = nullptr;
    if (SUCCEEDED(acc->get_accName(ChildVariant(CHILDID_SELF), &name)))
        tree.windowName = TakeText(name);
    // A failed name read leaves windowName empty, but the read still counts as a success.
    ReadChildren(acc.Get(), tree.elements, 0);
    return true;
}

// Runs `act` on the simple child whose help text is the ID name.
bool OnElement(HWND window, const std::wstring& idName,
               const std::function<HRESULT(IAccessible*, const VARIANT&)>& act)
{
    AccessibleRef acc;
    if (!OpenClient(window, acc))
        return false;
    long count = 0;
    if (FAILED(acc->get_accChildCount(&count)))
        return false;
    // Only simple children with IDs 1 through count are searched, never nested objects. The first
    // child whose help text matches decides the result.
    for (long id = 1; id <= count; ++id) {
        const VARIANT child = ChildVariant(id);
        BSTR help = nullptr;
        if (SUCCEEDED(acc->get_accHelp(child, &help)) && TakeText(help) == idName)
            return SUCCEEDED(act(acc.Get(), child));
    }
    return false;
}

BOOL CALLBACK CollectVisibleWindow(HWND window, LPARAM context)
{
    auto* query = reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // A process ID of 0 matches every process. Returning TRUE keeps EnumWindows going, so windows
    // are collected in its order.
    if ((query->first == 0 || owner == query->first) && IsWindowVisible(window))
        query->second.push_back(window);
    return TRUE;
}

// Read without a message to the window, so a window whose thread is busy
// cannot hold the search up.
std::wstring InternalText(HWND window)
{
    wchar_t text[512] = {};
    // Titles longer than the buffer are cut, so they never match a longer query title.
    InternalGetWindowText(window, text, 512);
    return text;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

bool Matches(HWND window, const WindowQuery& query)
{
    if (!query.className.empty() && ClassOf(window) != query.className)
        return false;
    // "*" ignores the title and only requires the toolkit's class. Any other title must match
    // exactly, case included.
    if (query.title == L"*")
        return ClassOf(window) == kToolkitWindowClass;
    return InternalText(window) == query.title;
}

HWND EditControlAt(HWND window, const RECT& location)
{
    // The centre of a screen box from 100,200 to 300,220 is (200,210). It is converted to client
    // coordinates before the hit test.
    POINT centre{(location.left + location.right) / 2, (location.top + location.bottom) / 2};
    ScreenToClient(window, &centre);
    HWND child = ChildWindowFromPointEx(window, centre, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    // ChildWindowFromPointEx returns the parent itself when no child is there, and that case is
    // treated as no edit.
    return child != nullptr && child != window ? child : nullptr;
}

}  // namespace

bool Element::Visible() const { return (state & STATE_SYSTEM_INVISIBLE) == 0; }
bool Element::Enabled() const { return (state & STATE_SYSTEM_UNAVAILABLE) == 0; }
bool Element::Checked() const { return (state & STATE_SYSTEM_CHECKED) != 0; }
bool Element::Focused() const { return (state & STATE_SYSTEM_FOCUSED) != 0; }

const Element* Tree::Find(const std::wstring& idName) const
{
    // Returns the first match in document order, pointing into elements, so it is valid only while
    // the tree is alive and unchanged.
    for (const Element& e : elements)
        if (e.idName == idName)
            return &e;
    return nullptr;
}

std::vector<HWND> VisibleWindows(DWORD processId)
{
    std::pair<DWORD, std::vector<HWND>> query{processId, {}};
    EnumWindows(&CollectVisibleWindow, reinterpret_cast<LPARAM>(&query));
    return query.second;
}

HWND FindTopWindow(const WindowQuery& query)
{
    for (HWND window : VisibleWindows(query.processId)) {
        if (Matches(window, query))
            return window;
    }
    return nullptr;
}

HWND WaitForTopWindow(const WindowQuery& query, DWORD timeoutMs, DWORD stepMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND window = FindTopWindow(query))
            return window;
        // Unsigned subtraction stays correct when GetTickCount wraps. A timeout of 0 still
        // searches once.
        if (GetTickCount() - start >= timeoutMs)
            return nullptr;
        Sleep(stepMs);
    }
}

std::wstring WindowText(HWND window)
{
    wchar_t text[1024] = {};
    DWORD_PTR copied = 0;
    // After a timeout or failure the zeroed buffer gives an empty string, the same as a window
    // with no text.
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                        2000, &copied);
    return text;
}

bool Snapshot(HWND window, Tree& tree, DWORD timeoutMs)
{
    return RunGuarded<Tree>([window](Tree& t) { return ReadTree(window, t); }, tree, timeoutMs);
}

bool ControlNames(HWND window, std::vector<std::wstring>& names, DWORD timeoutMs)
{
    return RunGuarded<std::vector<std::wstring>>(
        [window](std::vector<std::wstring>& found) {
            // GW_CHILD and then GW_HWNDNEXT walk only the direct children, in z-order. The whole
            // walk runs on one guarded worker.
            for (HWND control = GetWindow(window, GW_CHILD); control != nullptr;
                 control = GetWindow(control, GW_HWNDNEXT)) {
                AccessibleRef client;
                if (!IsWindowVisible(control) ||
                    FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                      reinterpret_cast<void**>(client.GetAddressOf()))))
                    continue;
                VARIANT self;
                self.vt = VT_I4;
                self.lVal = CHILDID_SELF;
                BSTR name = nullptr;
                client->get_accName(self, &name);
                const std::wstring text = TakeText(name);
                if (!text.empty())
                    found.push_back(text);
            }
            return true;
        },
        names, timeoutMs);
}

bool DoDefaultAction(HWND window, const std::wstring& idName, DWORD timeoutMs)
{
    // The action has no result of its own; only its success is passed back through RunGuarded.
    int unused = 0;
    return RunGuarded<int>(
        [window, idName](int&) {
            return OnElement(window, idName, [](IAccessible* acc, const VARIANT& child) {
                return acc->accDoDefaultAction(child);
            });
        },
        unused, timeoutMs);
}

bool Focus(HWND window, const std::wstring& idName, DWORD timeoutMs)
{
    int unused = 0;
    return RunGuarded<int>(
        [window, idName](int&) {
            return OnElement(window, idName, [](IAccessible* acc, const VARIANT& child) {
                return acc->accSelect(SELFLAG_TAKEFOCUS, child);
            });
        },
        unused, timeoutMs);
}

bool WaitForElement(HWND window, const std::wstring& idName,
                    const std::function<bool(const Element&)>& condition, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs)
            return false;
        Tree tree;
        // Each snapshot is given only the time that is left: with a timeout of 1000 and 300 spent,
        // it gets 700. A failed snapshot is simply tried again after the pause.
        if (Snapshot(window, tree, timeoutMs - spent)) {
            const Element* e = tree.Find(idName);
            if (e != nullptr && condition(*e))
                return true;
        }
        Sleep(50);
    }
}

bool TypeText(HWND window, const std::wstring& idName, const std::wstring& text, DWORD timeoutMs)
{
    Tree tree;
    // The snapshot is needed for the element's screen box, and the focus must move before the edit
    // window is looked up.
    if (!Snapshot(window, tree, timeoutMs))
        return false;
    const Element* e = tree.Find(idName);
    if (e == nullptr || !Focus(window, idName, timeoutMs))
        return false;
    HWND edit = EditControlAt(window, e->location);
    if (edit == nullptr)
        return false;
    for (wchar_t unit : text) {
        DWORD_PTR result = 0;
        // Sends each UTF-16 unit as its own message with a repeat count of 1, so a character
        // outside the BMP goes as two surrogates. Each message may use the full timeout.
        if (!SendMessageTimeoutW(edit, WM_CHAR, unit, 1, SMTO_NORMAL, timeoutMs, &result))
            return false;
    }
    return true;
}

void PostClick(HWND window, const RECT& box)
{
    POINT at{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    ScreenToClient(window, &at);
    // Both messages go to the same point. Posting returns at once, so nothing reports whether the
    // window handled the click.
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

bool ClickThatEnds(HWND window, const wchar_t* idName)
{
    Tree tree;
    // Uses the default timeout. Only visibility is checked: a disabled element still gets the
    // click.
    if (!Snapshot(window, tree))
        return false;
    const Element* element = tree.Find(idName);
    if (element == nullptr || !element->Visible())
        return false;
    PostClick(window, element->location);
    return true;
}

bool PressKey(HWND window, WORD virtualKey, DWORD timeoutMs)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    // The focus is taken from the window's GUI thread. When it cannot be read, the key goes to the
    // window itself.
    HWND target = GetGUIThreadInfo(thread, &info) && info.hwndFocus != nullptr ? info.hwndFocus : window;
    const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(target, WM_KEYDOWN, virtualKey, 1 | (scan << 16), SMTO_NORMAL,
                               timeoutMs, &result) &&
           SendMessageTimeoutW(target, WM_KEYUP, virtualKey, 1 | (scan << 16) | 0xC0000000u,
                               SMTO_NORMAL, timeoutMs, &result);
}

std::wstring RoleText(long role)
{
    wchar_t text[128] = {};
    // A length of 0 means there is no text for the role, so the number is shown instead.
    return GetRoleTextW(static_cast<DWORD>(role), text, 128) > 0 ? text : std::to_wstring(role);
}

std::wstring StateText(long state)
{
    static const struct {
        long bit;
        const wchar_t* name;
    } kStates[] = {{STATE_SYSTEM_CHECKED, L"checked"},     {STATE_SYSTEM_UNAVAILABLE, L"unavailable"},
                   {STATE_SYSTEM_INVISIBLE, L"invisible"}, {STATE_SYSTEM_FOCUSED, L"focused"},
                   {STATE_SYSTEM_FOCUSABLE, L"focusable"}, {STATE_SYSTEM_HOTTRACKED, L"hot"}};
    std::wstring text;
    // Names are joined in table order, so CHECKED|FOCUSED gives "checked,focused". Bits not in the
    // table are ignored, and a state with none of these bits gives "normal".
    for (const auto& s : kStates)
        if ((state & s.bit) != 0)
            text += (text.empty() ? L"" : L",") + std::wstring(s.name);
    return text.empty() ? L"normal" : text;
}

}  // namespace msaa
