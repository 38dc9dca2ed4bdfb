#pragma once
// What the updater does, without a window: reads "tallmere.cnf", downloads
// "update.zip" into the program folder, checks and installs it over the
// product, counts the install animation, and starts the new version, one
// button click at a time. The transfer and the install's steps run off the
// window's thread and post their ends to the view's window; the window
// (CUpdateMain) forwards those messages, its clicks and ticks here, and shows
// what the flow asks for through UpdateView.
#include "background_step.h"
#include "package_signature.h"
#include "package_transfer.h"
#include "posted_download_listener.h"
#include "product_lock.h"
#include "replace_recovery.h"
#include "update_install.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Posted by the install's steps. wParam: the InstallStart.
constexpr UINT kInstallStartedMessage = kDownloadEndedMessage + 1;
// wParam: the ReplaceOutcome of the finished copy.
constexpr UINT kInstallCheckedMessage = kDownloadEndedMessage + 2;
// The signed package just downloaded has been checked (UpdateInstall::CheckPackage).
constexpr UINT kPackageCheckedMessage = kDownloadEndedMessage + 3;

// What the updater's start (updater_start.h) found and holds.
struct UpdaterState {
    Recovery startRecovery = Recovery::NothingPending;
    const ProductLock* lock = nullptr;  // the product folder's, handed to the copy
    ReplaceSeam replaceSeam;            // tests stop a replace half-way through it
    DownloadLimits downloadLimits = kShippedDownloadLimits;
};

class UpdateView {
public:
    // The status line and the button's caption, then the area redrawn.
    virtual void ShowTexts(const std::wstring& status, const std::wstring& button) = 0;
    virtual void ShowStatus(const std::wstring& status) = 0;
    virtual void EnableButton(bool enabled) = 0;
    // The bar's change event follows at once: the view calls BarChanged.
    virtual void ShowBar(int position) = 0;
    virtual void StartTicks() = 0;  // Tick() every 200 ms until StopTicks()
    virtual void StopTicks() = 0;
    virtual HWND PostTarget() = 0;  // the window the transfer and the steps post to
    virtual void Close() = 0;

protected:
    ~UpdateView() = default;
};

class UpdateFlow {
public:
    // With a key, only packages signed with it are installed, each checked
    // against its signed manifest, and none of an older release or product
    // than the installed one. Without one (a kit built with
    // KIT_UPDATE_UNSIGNED=1) any package is, and the log says so.
    UpdateFlow(std::string programFolder, std::optional<UpdatePublicKey> updateKey, UpdaterState state,
               UpdateView& view);
    UpdateFlow(const UpdateFlow&) = delete;
    UpdateFlow& operator=(const UpdateFlow&) = delete;

    void Start();  // the log's first line, the configuration, the first download
    void ButtonClicked();
    void BarChanged(int position);
    void Tick();
    void DownloadProgressed(int position);
    void DownloadEnded(DownloadOutcome outcome, HRESULT result);
    void PackageChecked();
    void InstallStarted(InstallStart start);
    void InstallChecked(ReplaceOutcome outcome);

    // For whoever watches: the button's step, a transfer or a step of the
    // install running, the copy.
    const std::string& Step() const { return m_strStep; }
    bool Downloading() const { return m_transfer != nullptr; }
    bool Working() const { return m_installStep.Running(); }
    HANDLE CopyProcess() const { return m_install.CopyProcess(); }

private:
    void ReadConfig();
    void DownloadPackage();
    void OfferInstall();
    void InstallPackage();
    void RunInstallStep(UINT doneMessage, std::function<WPARAM()> step);
    void ShowBrokenPackage();
    void ShowInstallFinish();
    void ShowReplaceFailure(ReplaceOutcome outcome);
    void RunNewVersion();

    const std::string m_programFolder;
    const std::wstring m_folder;  // the same, in UTF-16
    const std::optional<UpdatePublicKey> m_updateKey;
    UpdaterState m_state;
    UpdateView& m_view;
    std::string m_strDownloadPath;       // from "tallmere.cnf"
    int32_t m_nInstallPos = 0;           // install animation counter
    std::string m_strStep = "download";  // "download", "downloadzip" or "runnewvision"
    UpdateInstall m_install;             // touched only by m_installStep while it runs
    BackgroundStep m_installStep;        // after m_install: it ends before m_install goes
    PostedDownloadListener m_downloadListener;   // outlives the transfer it listens to
    std::unique_ptr<PackageTransfer> m_transfer;  // while a download runs
};
