/*
 * Shows the unpacking progress in a small window that is made lazily, on the first Unpacking call
 * after the delay since construction has passed. Each call updates the text and repaints the bar
 * only when the whole percent changes. It then pumps the thread's queued messages, because the
 * caller unpacks on this same thread. The window procedure finds its object through GWLP_USERDATA,
 * and Unpacked (also run by the destructor) destroys the window.
 */
#include "progress_window.h"

#include "common/screen_dc.h"

#include <string>

namespace {

constexpr wchar_t kWindowClass[] = L"MorvaneSetupProgress";
constexpr int kWidth = 360;  // at 96 dpi
constexpr int kHeight = 110;
constexpr int kMargin = 16;
constexpr int kTextHeight = 20;
constexpr int kBarHeight = 16;

int Scaled(int pixels, int dpi)
{
    // Converts a 96-dpi size to the screen's dpi: at 144 dpi the 360-pixel width becomes 540.
    return MulDiv(pixels, dpi, 96);
}

// The window answers while the unpacking runs on the same thread: the
// messages that came meanwhile are handled between two entries.
void HandlePendingMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

std::wstring UnpackingText(int percent)
{
    return L"正在解压安装文件… " + std::to_wstring(percent) + L"%";
}

ProgressWindow::ProgressWindow(DWORD delayMs) : m_started(GetTickCount64()), m_delayMs(delayMs) {}

ProgressWindow::~ProgressWindow()
{
    Unpacked();
}

void ProgressWindow::Unpacking(uint64_t done, uint64_t total)
{
    // Nothing shows before the delay, and a failed Create is simply tried again on the next call,
    // so reporting never stops the unpacking.
    if (m_window == nullptr && (GetTickCount64() - m_started < m_delayMs || !Create()))
        return;
    // An empty total counts as finished; otherwise the share is truncated, so 999 of 1000 bytes
    // shows 99%.
    const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    if (percent != m_percent) {
        m_percent = percent;
        SetWindowTextW(m_text, UnpackingText(percent).c_str());
        InvalidateRect(m_window, nullptr, FALSE);
    }
    HandlePendingMessages();
}

void ProgressWindow::Unpacked()
{
    if (m_window == nullptr)
        return;
    DestroyWindow(m_window);
    m_window = nullptr;
    // The static text is a child of the window and was destroyed with it.
    m_text = nullptr;
    HandlePendingMessages();
}

void ProgressWindow::Tell(const std::wstring& message)
{
    MessageBoxW(nullptr, message.c_str(), L"提示框", MB_OK | MB_ICONERROR);
}

bool ProgressWindow::Create()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kWindowClass;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    RegisterClassExW(&windowClass);  // fails harmlessly when registered before

    const int dpi = ScreenDpi();
    RECT frame = {0, 0, Scaled(kWidth, dpi), Scaled(kHeight, dpi)};
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // The scaled size is the client area; AdjustWindowRect adds the caption and borders so the
    // centring below uses the full outer size.
    AdjustWindowRect(&frame, style, FALSE);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    m_window = CreateWindowExW(0, kWindowClass, kProgressWindowTitle, style,
                               (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr, nullptr,
                               instance, this);
    if (m_window == nullptr)
        return false;
    m_text = CreateWindowExW(0, L"STATIC", UnpackingText(0).c_str(), WS_CHILD | WS_VISIBLE, Scaled(kMargin, dpi),
                             Scaled(kMargin, dpi), Scaled(kWidth - 2 * kMargin, dpi), Scaled(kTextHeight, dpi),
                             m_window, nullptr, instance, nullptr);
    SendMessageW(m_text, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    m_percent = 0;
    ShowWindow(m_window, SW_SHOWNORMAL);
    UpdateWindow(m_window);
    return true;
}

void ProgressWindow::Paint(HWND window) const
{
    const ScopedPaint paint(window);
    const HDC dc = paint.Dc();
    const int dpi = ScreenDpi();
    // The bar sits 12 unscaled pixels below the text line, between the same side margins.
    RECT bar = {Scaled(kMargin, dpi), Scaled(kMargin + kTextHeight + 12, dpi), Scaled(kWidth - kMargin, dpi),
                Scaled(kMargin + kTextHeight + 12 + kBarHeight, dpi)};
    FrameRect(dc, &bar, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT filled = bar;
    InflateRect(&filled, -1, -1);
    // The fill lies inside the one-pixel frame: at 96 dpi the interior is 326 pixels wide, so 50%
    // fills 163.
    filled.right = filled.left + (filled.right - filled.left) * m_percent / 100;
    FillRect(dc, &filled, GetSysColorBrush(COLOR_HIGHLIGHT));
}

LRESULT CALLBACK ProgressWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // The this pointer passed to CreateWindowExW arrives with this message; any message before
        // it finds no object and goes to DefWindowProcW.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT:
        if (self != nullptr) {
            self->Paint(window);
            return 0;
        }
        break;
    case WM_CLOSE:
        return 0;  // the unpacking cannot be left half-way; the folder would stay
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
