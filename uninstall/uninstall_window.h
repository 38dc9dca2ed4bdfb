#pragma once
// The uninstaller's one window: page 1 shows how long the product has been
// installed and offers to keep it or go on, page 2 plays a short progress
// animation, page 3 asks why the user leaves and starts the removal. What
// happens is UninstallFlow's; the window forwards its events and shows.
#include "uninstall_flow.h"

#include "toolkit/xcgui.h"

#include <string>

class CMainDlg : private UninstallView {
public:
    explicit CMainDlg(std::string programFolder);

    void InitWindow();

    int OnBtnClick(HELE hEle, BOOL* pbHandled);
    int OnCekClick(HELE hEle, BOOL bCheck, BOOL* pbHandled);
    int OnTimeBegin(WPARAM wParam, LPARAM lParam, BOOL* pbHandled);

private:
    int InitElements();

    void ShowPage(int page) override;
    void ShowDays(const std::wstring& days) override;
    void ShowProgress(int position) override;
    void StartTicks() override;
    void StopTicks() override;
    FeedbackAnswers ReadForm() override;  // feedback_form.cpp
    void Close() override;

    std::string m_programFolder;
    UninstallFlow m_flow;
    HELE m_hBtnSayGoodbye = nullptr;
    HELE m_hBtnGiveup = nullptr;
    HELE m_hBtnGiveChance = nullptr;
    HELE m_hBtnClose = nullptr;
    HELE m_hCekChangeError = nullptr;
    HELE m_hCekRepeatMore = nullptr;
    HELE m_hCekUnchangedIP = nullptr;
    HELE m_hEditOtherReason = nullptr;
    HELE m_hEditConectedWay = nullptr;
    HELE m_hEleUninstallPage1 = nullptr;
    HELE m_hEleUninstallPage2 = nullptr;
    HELE m_hEleUninstallPage3 = nullptr;
    HELE m_hUninstallProgress = nullptr;
    HELE m_hTextShowDay = nullptr;
};
