#pragma once
// The installer's one window: a first page with quick and custom install
// behind an accept box, a custom page with the install route, and a progress
// page whose last button starts the product. What happens is InstallFlow's;
// the window forwards its events and shows.
#include "install_flow.h"

#include "toolkit/xcgui.h"

#include <optional>
#include <string>

class CInstall : private InstallView {
public:
    explicit CInstall(std::string programFolder);

    void InitWindow();

    int OnBtnClick(HELE hEle, BOOL* pbHandled);
    int OnBtnCekClick(HELE hEle, BOOL bCheck, BOOL* pbHandled);
    int OnRichEditChange(BOOL* pbHandled);
    int OnTimeBegin(WPARAM wParam, LPARAM lParam, BOOL* pbHandled);

private:
    void InitElements();

    std::wstring ReadRoute() override;
    void ShowRoute(const std::wstring& route) override;
    void ShowFreeSpace(const std::wstring& text) override;
    void ShowDriveLabel(const std::wstring& text) override;
    void ShowPage(int page) override;
    void ShowPercent(const std::wstring& text) override;
    void ShowStartButton() override;
    void StartTicks() override;
    void StopTicks() override;
    void Notice(const std::wstring& text) override;
    std::optional<std::wstring> PickFolder() override;
    void Close() override;

    std::string m_programFolder;
    InstallFlow m_flow;
    HELE m_hBtnQuickInstall = nullptr;
    HELE m_hBtnCekAccept = nullptr;
    HELE m_hUserInstall = nullptr;
    HELE m_hBtnQuick2 = nullptr;
    HELE m_hBtnQuickStat = nullptr;
    HELE m_hBtnChangeRoute = nullptr;
    HELE m_hBtnTryRightnow = nullptr;
    HELE m_hEleFirstPage = nullptr;
    HELE m_hElePage2 = nullptr;
    HELE m_hElePage3 = nullptr;
    HELE m_hEleTextPercentContent = nullptr;
    HELE m_hEditRoute = nullptr;
    HELE m_hTextPercent = nullptr;
    HELE m_hTextLeave = nullptr;
    HELE m_hTextLocation = nullptr;
};
