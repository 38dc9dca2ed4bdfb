#pragma once
// What the installer does, without a window: the route's checks, the product
// folder, the copy and the setup script, the percentage count that waits
// for them, registration, the desktop shortcut and the product's start. The
// window (CInstall) forwards its events here and shows what the flow asks
// for through InstallView.
#include "install_job.h"

#include <optional>
#include <string>

constexpr wchar_t kDefaultRoute[] = L"C:\\Program Files (x86)";

class InstallView {
public:
    virtual std::wstring ReadRoute() = 0;  // the route box, whole
    virtual void ShowRoute(const std::wstring& route) = 0;
    virtual void ShowFreeSpace(const std::wstring& text) = 0;
    virtual void ShowDriveLabel(const std::wstring& text) = 0;
    virtual void ShowPage(int page) = 0;  // 1 first, 2 custom, 3 progress
    virtual void ShowPercent(const std::wstring& text) = 0;
    virtual void ShowStartButton() = 0;  // in place of the percentage
    virtual void StartTicks() = 0;       // Tick() every 50 ms until StopTicks()
    virtual void StopTicks() = 0;
    virtual void Notice(const std::wstring& text) = 0;  // a message box; returns on OK
    // The folder the user picked (empty for an item without a folder), or
    // nothing when the dialog was cancelled.
    virtual std::optional<std::wstring> PickFolder() = 0;
    virtual void Close() = 0;

protected:
    ~InstallView() = default;
};

class InstallFlow {
public:
    InstallFlow(std::string programFolder, InstallView& view);

    // Stops the running product; false, after telling the user, where the
    // installer does not run (Windows XP).
    bool Begin();
    void Start();                                 // drive C:'s space, whatever the route
    void RouteTyped(const std::wstring& route);   // the drive labels follow the box
    bool PickRoute();                             // false when the user cancelled
    void StartInstallJob();                       // an install button
    void Tick();                                  // the percentage, held at 99 while the job runs
    void TryNow();                                // shortcut, the product started, close

private:
    bool RouteRefused(const std::wstring& route, std::string& ansiRoute);
    bool ProductInstalled() const;
    void ReturnAfterFailedCopy();
    void FinishInstalledProduct();
    void ShowDriveInfo(const std::wstring& route);
    std::wstring ProductFolder() const { return m_strRoute + L"\\Vemora"; }
    std::wstring KitProductFolder() const;

    std::string m_programFolder;
    InstallView& m_view;
    int m_nPercent = 1;  // next percentage the count shows
    std::wstring m_strRoute = kDefaultRoute;
    InstallJob m_job;    // the copy and the setup script, until both have ended
};
