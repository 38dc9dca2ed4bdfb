#include "update_flow.h"

#include "config_reader.h"
#include "update_log.h"

#include "common/command_runner.h"
#include "common/text_conversion.h"

#include <shellapi.h>

#include <cstdio>
#include <utility>

namespace {

constexpr int32_t kInstallStep = 5;

std::wstring Wide(const std::string& ansi)
{
    std::wstring wide;
    AnsiToWide(ansi, wide);
    return wide;
}

}  // namespace

UpdateFlow::UpdateFlow(std::string programFolder, std::optional<UpdatePublicKey> updateKey, UpdaterState state,
                       UpdateView& view)
    : m_programFolder(std::move(programFolder)), m_folder(Wide(m_programFolder)), m_updateKey(updateKey),
      m_state(std::move(state)), m_view(view), m_install(m_state.lock, m_state.replaceSeam)
{
}

void UpdateFlow::Start()
{
    if (m_updateKey)
        AppendUpdateLog(m_folder, "start", "signed packages only");
    else
        AppendUpdateLog(m_folder, "start", "UNSIGNED", "built with KIT_UPDATE_UNSIGNED=1: any package installs");
    ReadConfig();
    // Shown already, the window may answer before the first transfer starts:
    // a click then must not install whatever lies in the folder.
    m_view.EnableButton(false);
    // A folder an earlier update left half-done, and that could not be put
    // right, is not updated further; the next start tries again.
    if (m_state.startRecovery == Recovery::Incomplete) {
        ShowReplaceFailure(ReplaceOutcome::RestoreFailed);
        return;
    }
    // Returns at once: the transfer runs beside the message loop.
    DownloadPackage();
}

void UpdateFlow::ReadConfig()
{
    ReadDownloadPath(m_programFolder + "//" + "tallmere.cnf", m_strDownloadPath);
}

void UpdateFlow::ButtonClicked()
{
    if (m_strStep == "download") {
        InstallPackage();
    } else if (m_strStep == "downloadzip") {
        ReadConfig();
        DownloadPackage();
    } else if (m_strStep == "runnewvision") {
        RunNewVersion();
    }
}

// At 100 the bar's own change says the download is complete.
void UpdateFlow::BarChanged(int position)
{
    if (position == 100)
        m_view.ShowStatus(L"下载完成！");
}

void UpdateFlow::DownloadPackage()
{
    const std::wstring target = m_folder + L"\\update.zip";
    // The file of an earlier transfer would be installed by the next click
    // were this one to fail.
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(target.c_str());
    // A click meanwhile would unpack a half-written package or start a
    // second transfer into the same file: the button takes none, and shows
    // it, until the transfer has ended.
    m_view.EnableButton(false);
    m_downloadListener.PostTo(m_view.PostTarget());
    m_transfer = std::make_unique<PackageTransfer>(m_downloadListener, m_state.downloadLimits);
    if (!m_transfer->Start(Wide(m_strDownloadPath), target))
        DownloadEnded(DownloadOutcome::Failed, E_FAIL);
}

void UpdateFlow::DownloadProgressed(int position)
{
    m_view.ShowBar(position);
}

void UpdateFlow::DownloadEnded(DownloadOutcome outcome, HRESULT result)
{
    m_transfer.reset();  // the end is its last word: its threads are done
    char code[16] = {};
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    AppendUpdateLog(m_folder, "download", DownloadOutcomeText(outcome), code);
    // A failed transfer leaves no file and changes no text: the next click
    // finds no package and offers a new download.
    if (outcome != DownloadOutcome::Done) {
        m_view.EnableButton(true);
        return;
    }
    if (!m_updateKey) {
        OfferInstall();
        return;
    }
    // A signed package is checked while the user reads the bar's end, not
    // after the click; the button waits for the check.
    RunInstallStep(kPackageCheckedMessage, [this] {
        m_install.CheckPackage(m_folder, *m_updateKey);
        return WPARAM{0};
    });
}

void UpdateFlow::PackageChecked()
{
    m_installStep.Collect();
    OfferInstall();
}

void UpdateFlow::OfferInstall()
{
    m_view.EnableButton(true);
    m_view.ShowTexts(L"等待安装...", L"安装更新");
    m_strStep = "download";
}

// A click during the animation starts the install anew once the copy has
// ended: the running replace is checked first, so two never overlap. While
// the copy or a step still runs the click is not taken; the window's thread
// never waits for them.
void UpdateFlow::InstallPackage()
{
    if (m_installStep.Running() || m_install.CopyRunning())
        return;
    // An animation still running ends with its replace; the new one starts its own.
    m_view.StopTicks();
    m_view.ShowTexts(L"正在安装更新....", L"安装更新中...");
    RunInstallStep(kInstallStartedMessage,
                   [this] { return static_cast<WPARAM>(m_install.Start(m_folder, m_updateKey)); });
}

// The button takes no click until the step has said how it ended.
void UpdateFlow::RunInstallStep(UINT doneMessage, std::function<WPARAM()> step)
{
    m_view.EnableButton(false);
    m_installStep.Start(m_view.PostTarget(), doneMessage, std::move(step));
}

void UpdateFlow::InstallStarted(InstallStart start)
{
    m_installStep.Collect();
    m_view.EnableButton(true);
    switch (start) {
    case InstallStart::CopyStarted:
        m_view.ShowBar(0);
        m_view.StartTicks();
        break;
    case InstallStart::Refused:
        ShowBrokenPackage();
        break;
    case InstallStart::FolderNotWhole:
        ShowReplaceFailure(ReplaceOutcome::RestoreFailed);
        break;
    case InstallStart::EarlierFailed:
    case InstallStart::NotMovedAside:
        ShowReplaceFailure(m_install.Outcome());
        break;
    }
}

// A copy that outlasts the animation holds the bar at 100 until it ends;
// then the copy is checked, and only a whole one offers the new version.
void UpdateFlow::Tick()
{
    if (m_installStep.Running())
        return;
    const bool finished = m_nInstallPos >= 100 && !m_install.CopyRunning();
    if (m_nInstallPos < 100)
        m_nInstallPos += kInstallStep;
    m_view.ShowBar(m_nInstallPos);
    if (finished) {
        m_view.StopTicks();
        RunInstallStep(kInstallCheckedMessage, [this] { return static_cast<WPARAM>(m_install.Finish()); });
    }
}

// Comes after the bar's last change: at 100 its change event puts
// "下载完成！" up, which the finish texts must follow, not precede.
void UpdateFlow::InstallChecked(ReplaceOutcome outcome)
{
    m_installStep.Collect();
    m_view.EnableButton(true);
    if (outcome == ReplaceOutcome::Replaced)
        ShowInstallFinish();
    else
        ShowReplaceFailure(outcome);
}

void UpdateFlow::ShowBrokenPackage()
{
    m_view.ShowTexts(L"安装包加载失败，请重新下载....", L"下载安装包");
    m_strStep = "downloadzip";
}

void UpdateFlow::ShowReplaceFailure(ReplaceOutcome outcome)
{
    // After a failed replace the next one counts from 0 again: from 100 the
    // bar would jump to the end, and say "下载完成！", while its copy runs.
    m_nInstallPos = 0;
    // The step stays "download": the next click unpacks and tries again.
    m_view.ShowTexts(outcome == ReplaceOutcome::Restored ? L"更新失败，已恢复原版本" : L"更新失败，请重新安装 Morvane",
                     L"重新安装");
}

void UpdateFlow::ShowInstallFinish()
{
    m_view.ShowTexts(L"安装完成", L"运行新版本");
    m_strStep = "runnewvision";
}

void UpdateFlow::RunNewVersion()
{
    RunCommand("\"" + m_programFolder + "\\delskin.bat" + "\"");
    RunCommand("delskin.bat");
    // By its full path in the program folder, so the new version starts
    // whatever the updater's own current folder is.
    const std::wstring product = m_folder + L"\\Morvane.exe";
    ShellExecuteW(nullptr, L"open", product.c_str(), nullptr, m_folder.c_str(), SW_SHOWNORMAL);
    Sleep(100);
    m_view.Close();
}
