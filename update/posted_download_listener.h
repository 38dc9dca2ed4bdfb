#pragma once
// Hands what a transfer reports to a window as posted messages, so the bar
// and the texts change only on the window's own thread. No toolkit.
#include "package_transfer.h"

#include <windows.h>

// wParam: the bar position.
constexpr UINT kDownloadProgressMessage = 2125;
// wParam: the DownloadOutcome; lParam: the platform's result code.
constexpr UINT kDownloadEndedMessage = 2126;

class PostedDownloadListener : public DownloadListener {
public:
    void PostTo(HWND window) { m_window = window; }

    void DownloadProgressed(int position) override;
    void DownloadEnded(DownloadOutcome outcome, HRESULT code) override;

private:
    HWND m_window = nullptr;
};
