// Measures the updater's install step as update.exe runs it: the updater's
// own window (mainSkin beside this program), "update.zip" beside it (taken as
// its first download), and the program's folder as the product folder. Times the click on "安装更新" to
// the finish ("安装完成"), the install animation's timer running through the
// message loop as in the updater: as a kit built with KIT_UPDATE_UNSIGNED=ON
// runs it (no checks of the package), or with the bench's key pinned, every
// check of a signed package included (tail, signature, manifest, the hashes
// computed while unpacking, the staging folder against the manifest).
//   install_bench updater|signed
// Or, as the reference, the unverified copy alone: the unpacking, then the
// same Xcopy, the finish at the first 200 ms tick from the 21st on at which
// the copy has ended.
//   install_bench plain
// Prints "RESULT seconds <value>" (and, signed, "RESULT download_end_check
// <value>") for benchmarks/run.sh; exits 1 when the install did not finish.
#include "common/command_runner.h"
#include "common/program_folder.h"
#include "common/text_conversion.h"
#include "frame/window_frame.h"
#include "update/update_install.h"
#include "update/update_key.h"
#include "updater_bench_window.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// The package reaches the updater as its first download does, from a copy
// beside it; with a key it is then checked as the updater checks it when a
// download has ended, before the button takes clicks, and that check is
// timed on its own. Then the click, to the finish.
double TimeUpdaterInstall(std::optional<UpdatePublicKey> key)
{
    // Renamed, not copied: the bytes the timed steps read are not still
    // being written back to the disk.
    const std::wstring folder = GetProgramFolderW();
    if (!MoveFileExW((folder + L"\\update.zip").c_str(), (folder + L"\\published.zip").c_str(),
                     MOVEFILE_REPLACE_EXISTING) ||
        !SetFirstDownload(L"file:///" + folder + L"\\published.zip")) {
        std::fprintf(stderr, "install_bench: the package could not be published beside the bench\n");
        return -1;
    }
    CoInitialize(nullptr);
    XInitXCGUI(0);
    CUpdateMain updater(GetProgramFolder(), key);
    updater.InitWindow();
    const UpdateFlow& flow = updater.Flow();
    LARGE_INTEGER start, end;
    bool finished = RunMessagesUntil([&] { return !flow.Downloading(); }, 600000);
    QueryPerformanceCounter(&start);
    finished = finished && RunMessagesUntil([&] { return !flow.Working(); }, 600000);
    QueryPerformanceCounter(&end);
    if (key)
        std::printf("RESULT download_end_check %.6f\n", Seconds(start, end));
    // What the download wrote reaches the disk before the click is timed.
    ScopedHandle downloaded(CreateFileW((folder + L"\\update.zip").c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    if (downloaded)
        FlushFileBuffers(downloaded.Get());
    downloaded.Reset();
    finished = finished && flow.Step() == "download";
    BOOL handled = FALSE;
    QueryPerformanceCounter(&start);
    if (finished) {
        updater.OnBtnInstallUpdate(&handled);
        finished = RunMessagesUntil([&] { return flow.Step() == "runnewvision"; }, 600000);
    }
    QueryPerformanceCounter(&end);
    XWnd_CloseWindow(g_hWindow);
    XExitXCGUI();
    if (!finished) {
        std::fprintf(stderr, "install_bench: the install did not finish\n");
        return -1;
    }
    return Seconds(start, end);
}

double TimePlainCopy()
{
    const std::string folder = GetProgramFolder();
    std::wstring wideFolder;
    AnsiToWide(folder, wideFolder);
    CPackageUnpacker unpacker;
    LARGE_INTEGER start, unpacked, copied;
    QueryPerformanceCounter(&start);
    if (!unpacker.UnzipPackage(wideFolder + L"\\skin", wideFolder + L"\\update.zip")) {
        std::fprintf(stderr, "install_bench: the package did not unpack\n");
        return -1;
    }
    QueryPerformanceCounter(&unpacked);
    ScopedHandle copy = StartCommand(BuildXcopyCommand(folder + "\\skin", folder), L"xcopy.exe");
    if (!copy)
        return -1;
    WaitForSingleObject(copy.Get(), INFINITE);
    QueryPerformanceCounter(&copied);
    const double tick = 0.2;
    const double ticks = std::ceil(Seconds(unpacked, copied) / tick);
    return Seconds(start, unpacked) + std::max(21.0, ticks) * tick;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc == 2 ? argv[1] : L"";
    if (mode != L"updater" && mode != L"signed" && mode != L"plain") {
        std::fprintf(stderr, "usage: install_bench updater|signed|plain\n");
        return 2;
    }
    const double seconds = mode == L"plain"     ? TimePlainCopy()
                           : mode == L"signed" ? TimeUpdaterInstall(PinnedUpdateKey())
                                               : TimeUpdaterInstall(std::nullopt);
    if (seconds < 0)
        return 1;
    std::printf("RESULT seconds %.6f\n", seconds);
    return 0;
}
