#pragma once
// The updater's window: downloads "update.zip" from the address in
// "tallmere.cnf", unpacks it into "skin", copies that over the program
// folder and starts the new "Morvane.exe", one button click at a time.
#include "background_step.h"
#include "package_signature.h"
#include "package_transfer.h"
#include "posted_download_listener.h"
#include "product_lock.h"
#include "replace_recovery.h"
#include "toolkit/xcgui.h"
#include "update_install.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// Posted by the install's steps, which run off the window's thread.
// wParam: the InstallStart.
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

class CUpdateMain {
public:
    // With a key, only packages signed with it are installed, each checked
    // against its signed manifest, and none of an older release or product
    // than the installed one. Without one (a kit built with
    // KIT_UPDATE_UNSIGNED=1) any package is, and the log says so.
    explicit CUpdateMain(std::optional<UpdatePublicKey> updateKey = std::nullopt,
                         UpdaterState state = {})
        : m_updateKey(updateKey), m_state(std::move(state)),
          m_install(m_state.lock, m_state.replaceSeam)
    {
    }
    CUpdateMain(const CUpdateMain&) = delete;
    CUpdateMain& operator=(const CUpdateMain&) = delete;

    void InitWindow();
    void InitElements();
    void BindWindowMessages();  // the timer's and the background steps'

    void ReadConfig();                         // config_reader.cpp
    void DownloadPackage(std::string address); // package_download.cpp

    int OnProgress(WPARAM wParam, LPARAM lParam, BOOL* pbHandled);  // update_steps.cpp
    int OnProgressBarChange(int position, BOOL* pbHandled);         // package_download.cpp
    int OnDownloadProgress(WPARAM position, LPARAM, BOOL* pbHandled);        // package_download.cpp
    int OnDownloadEnded(WPARAM outcome, LPARAM code, BOOL* pbHandled);       // package_download.cpp
    int OnPackageChecked(WPARAM, LPARAM, BOOL* pbHandled);                   // package_download.cpp
    int OnBtnInstallUpdate(BOOL* pbHandled);                        // update_steps.cpp
    int OnInstallStarted(WPARAM start, LPARAM, BOOL* pbHandled);     // update_steps.cpp
    int OnInstallChecked(WPARAM outcome, LPARAM, BOOL* pbHandled);   // update_steps.cpp

    std::optional<UpdatePublicKey> m_updateKey;
    UpdaterState m_state;
    std::string m_strDownloadPath;        // from "tallmere.cnf"
    std::string m_strAppDir;              // program folder, set by each download
    int32_t m_nInstallPos = 0;            // install animation counter
    UpdateInstall m_install;              // touched only by m_installStep while it runs
    BackgroundStep m_installStep;         // last of the two: it ends before m_install goes
    std::string m_strStep = "download";   // "download", "downloadzip" or "runnewvision"
    PostedDownloadListener m_downloadListener;   // outlives the transfer it listens to
    std::unique_ptr<PackageTransfer> m_transfer;  // while a download runs
    HELE m_hEleUpdateMain = nullptr;      // main area, redrawn after text changes
    HELE m_hProgressBar = nullptr;
    HELE m_hTextDownLoadShow = nullptr;   // status messages
    HELE m_hBtnInstallUpdate = nullptr;

private:
    void EndDownload(DownloadOutcome outcome, HRESULT result);
    void OfferInstall();
    void InstallPackage();
    void RunInstallStep(UINT doneMessage, std::function<WPARAM()> step);
    void ShowBrokenPackage();
    void ShowInstallFinish();
    void ShowReplaceFailure(ReplaceOutcome outcome);
    void DownloadAgain();
    void RunNewVersion();
};
