// Fetching "update.zip" into the program folder. The transfer runs on
// threads of its own; the bar and the texts change here, on the window's
// thread, from what it posts.
#include "common/program_folder.h"
#include "common/text_conversion.h"
#include "frame/window_frame.h"
#include "update_log.h"
#include "update_window.h"

#include <cstdio>
#include <memory>

void CUpdateMain::DownloadPackage(std::string address)
{
    std::wstring url;
    AnsiToWide(address, url);
    m_strAppDir = GetProgramFolder();
    std::wstring target;
    AnsiToWide(m_strAppDir + "\\" + "update.zip", target);

    // The file of an earlier transfer would be installed by the next click
    // were this one to fail.
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(target.c_str());
    // A click meanwhile would unpack a half-written package or start a
    // second transfer into the same file: the button takes none, and shows
    // it, until the transfer has ended.
    XEle_Enable(m_hBtnInstallUpdate, FALSE);
    m_downloadListener.PostTo(XWnd_GetHWND(g_hWindow));
    m_transfer = std::make_unique<PackageTransfer>(m_downloadListener, m_state.downloadLimits);
    if (!m_transfer->Start(url, target))
        EndDownload(DownloadOutcome::Failed, E_FAIL);
}

int CUpdateMain::OnDownloadProgress(WPARAM position, LPARAM, BOOL* pbHandled)
{
    XProgBar_SetPos(m_hProgressBar, static_cast<int>(position));
    XEle_RedrawEle(m_hProgressBar, FALSE);
    *pbHandled = TRUE;
    return 0;
}

int CUpdateMain::OnDownloadEnded(WPARAM outcome, LPARAM code, BOOL* pbHandled)
{
    EndDownload(static_cast<DownloadOutcome>(outcome), static_cast<HRESULT>(code));
    *pbHandled = TRUE;
    return 0;
}

void CUpdateMain::EndDownload(DownloadOutcome outcome, HRESULT result)
{
    m_transfer.reset();  // the end is its last word: its threads are done
    std::wstring folder;
    AnsiToWide(m_strAppDir, folder);
    char code[16] = {};
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    AppendUpdateLog(folder, "download", DownloadOutcomeText(outcome), code);
    // A failed transfer leaves no file and changes no text: the next click
    // finds no package and offers a new download.
    if (outcome != DownloadOutcome::Done) {
        XEle_Enable(m_hBtnInstallUpdate, TRUE);
        return;
    }
    if (!m_updateKey) {
        OfferInstall();
        return;
    }
    // A signed package is checked while the user reads the bar's end, not
    // after the click; the button waits for the check.
    RunInstallStep(kPackageCheckedMessage, [this, folder, key = *m_updateKey] {
        m_install.CheckPackage(folder, key);
        return WPARAM{0};
    });
}

int CUpdateMain::OnPackageChecked(WPARAM, LPARAM, BOOL* pbHandled)
{
    m_installStep.Collect();
    OfferInstall();
    *pbHandled = TRUE;
    return 0;
}

void CUpdateMain::OfferInstall()
{
    XEle_Enable(m_hBtnInstallUpdate, TRUE);
    XShapeText_SetText(m_hTextDownLoadShow, L"等待安装...");
    XBtn_SetText(m_hBtnInstallUpdate, L"安装更新");
    XEle_RedrawEle(m_hEleUpdateMain, FALSE);
    m_strStep = "download";
}

int CUpdateMain::OnProgressBarChange(int position, BOOL* pbHandled)
{
    if (position == 100)
        XShapeText_SetText(m_hTextDownLoadShow, L"下载完成！");
    *pbHandled = TRUE;
    return 0;
}
