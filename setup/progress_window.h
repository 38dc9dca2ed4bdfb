#pragma once
// The setup's one window: a small box with a bar while the kit is unpacked,
// shown only when the unpacking takes longer than the delay (a fast one
// shows nothing before the installer's own window), and message boxes.
// Plain Windows controls: the setup carries no skin.
#include "setup_flow.h"

#include <windows.h>

constexpr wchar_t kProgressWindowTitle[] = L"Morvane 安装";
constexpr DWORD kProgressDelayMs = 1000;

class ProgressWindow : public SetupUi {
public:
    explicit ProgressWindow(DWORD delayMs = kProgressDelayMs);
    ~ProgressWindow() override;
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    void Unpacking(uint64_t done, uint64_t total) override;
    void Unpacked() override;
    void Tell(const std::wstring& message) override;

    HWND Window() const { return m_window; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool Create();
    void Paint(HWND window) const;

    ULONGLONG m_started;
    DWORD m_delayMs;
    HWND m_window = nullptr;
    HWND m_text = nullptr;
    int m_percent = 0;
};

// "正在解压安装文件… 42%": the line above the bar.
std::wstring UnpackingText(int percent);
