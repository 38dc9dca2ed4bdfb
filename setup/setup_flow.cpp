/*
 * Runs one setup from start to end. It clears folders that ended runs left behind, unpacks the
 * appended kit into a fresh SetupFolder while reporting through SetupUi, then starts install.exe
 * from there and waits for it. The folder is removed before any failure is told to the user.
 */
#include "setup_flow.h"

#include "installer_run.h"
#include "payload_unpack.h"
#include "setup_folder.h"

namespace {

const wchar_t kDamagedMessage[] = L"安装包已损坏，请重新下载。";
const wchar_t kNoSpaceMessage[] = L"系统临时文件夹所在的磁盘空间不足，无法解压安装文件。请清理磁盘后重试。";
const wchar_t kCannotUnpackMessage[] = L"无法在系统临时文件夹中解压安装文件。请以管理员身份重新运行安装包。";
const wchar_t kCannotStartMessage[] = L"无法启动安装程序。请重新运行安装包。";

const wchar_t* MessageOf(PayloadOutcome outcome)
{
    switch (outcome) {
    case PayloadOutcome::Damaged:
        return kDamagedMessage;
    case PayloadOutcome::NoSpace:
        return kNoSpaceMessage;
    default:
        return kCannotUnpackMessage;
    }
}

}  // namespace

int RunSetup(const std::wstring& setupFile, const std::wstring& tempFolder, SetupUi& ui)
{
    RemoveEndedSetupFolders(tempFolder);
    // This stays CannotWrite when the folder is never ready, so that case gets the cannot-unpack
    // message.
    PayloadOutcome outcome = PayloadOutcome::CannotWrite;
    InstallerRun run = {false, 0, 0};
    {
        SetupFolder folder(tempFolder);
        if (folder.Ready())
            outcome = UnpackPayload(setupFile, folder.Path(),
                                    [&ui](uint64_t done, uint64_t total) { ui.Unpacking(done, total); });
        ui.Unpacked();
        if (outcome == PayloadOutcome::Unpacked)
            run = RunInstallerAndWait(folder.Path());
    }  // the folder goes before any message: a refusal leaves nothing behind
    if (outcome != PayloadOutcome::Unpacked) {
        ui.Tell(MessageOf(outcome));
        return 1;
    }
    if (!run.started) {
        ui.Tell(kCannotStartMessage);
        return 1;
    }
    // The installer's DWORD exit code becomes the setup's own.
    return static_cast<int>(run.exitCode);
}
