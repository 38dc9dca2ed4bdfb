#pragma once
// The updater's window: a status line, a bar and one button. What happens is
// UpdateFlow's; the window forwards its clicks, ticks and the messages the
// flow's transfer and steps post, and shows what the flow asks for.
#include "update_flow.h"

#include "toolkit/xcgui.h"

#include <optional>
#include <string>

class CUpdateMain : private UpdateView {
public:
    CUpdateMain(std::string programFolder, std::optional<UpdatePublicKey> updateKey = std::nullopt,
                UpdaterState state = {});

    void InitWindow();
    const UpdateFlow& Flow() const { return m_flow; }  // for whoever watches

    int OnProgress(WPARAM wParam, LPARAM lParam, BOOL* pbHandled);
    int OnProgressBarChange(int position, BOOL* pbHandled);
    int OnDownloadProgress(WPARAM position, LPARAM, BOOL* pbHandled);
    int OnDownloadEnded(WPARAM outcome, LPARAM code, BOOL* pbHandled);
    int OnPackageChecked(WPARAM, LPARAM, BOOL* pbHandled);
    int OnBtnInstallUpdate(BOOL* pbHandled);
    int OnInstallStarted(WPARAM start, LPARAM, BOOL* pbHandled);
    int OnInstallChecked(WPARAM outcome, LPARAM, BOOL* pbHandled);

private:
    void InitElements();
    void BindWindowMessages();  // the timer's, the transfer's and the steps'

    void ShowTexts(const std::wstring& status, const std::wstring& button) override;
    void ShowStatus(const std::wstring& status) override;
    void EnableButton(bool enabled) override;
    void ShowBar(int position) override;
    void StartTicks() override;
    void StopTicks() override;
    HWND PostTarget() override;
    void Close() override;

    std::string m_programFolder;
    UpdateFlow m_flow;
    HELE m_hEleUpdateMain = nullptr;      // main area, redrawn after text changes
    HELE m_hProgressBar = nullptr;
    HELE m_hTextDownLoadShow = nullptr;   // status messages
    HELE m_hBtnInstallUpdate = nullptr;
};
