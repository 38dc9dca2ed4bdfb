// Measures the updater's install step as update.exe runs it: the updater's
// own window (mainSkin beside this program), "update.zip" beside it, and the
// program's folder as the product folder. Times the click on "安装更新" to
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
#include "update/update_window.h"
#include "updater_bench_window.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// Runs the message loop until the step reaches the relaunch, or the time
// runs out (a bench that cannot finish must not stall the run).
bool RunUntilFinished(CUpdateMain& updater, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (updater.m_strStep != "runnewvision") {
        if (GetTickCount64() >= deadline)
            return false;
        MSG message;
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0)
            continue;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

// With a key, the package is checked first as the updater checks it when
// its download has ended, before the button takes clicks; that check is
// timed on its own.
double TimeUpdaterInstall(std::optional<UpdatePublicKey> key)
{
    CoInitialize(nullptr);
    XInitXCGUI(0);
    CUpdateMain updater(key);
    if (!ShowUpdaterWindow(updater)) {
        std::fprintf(stderr, "install_bench: the updater's skin did not load\n");
        return -1;
    }
    updater.m_strAppDir = GetProgramFolder();
    LARGE_INTEGER start, end;
    if (key) {
        std::wstring folder;
        AnsiToWide(updater.m_strAppDir, folder);
        QueryPerformanceCounter(&start);
        updater.m_install.CheckPackage(folder, *key);
        QueryPerformanceCounter(&end);
        std::printf("RESULT download_end_check %.6f\n", Seconds(start, end));
    }
    BOOL handled = FALSE;
    QueryPerformanceCounter(&start);
    updater.OnBtnInstallUpdate(&handled);
    const bool finished = RunUntilFinished(updater, 600000);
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
