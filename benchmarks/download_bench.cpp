// Measures a package download as the updater makes it: the updater's own
// window (mainSkin beside this program, built as update.exe builds it) and
// its DownloadPackage, which fetches into "update.zip" beside this program
// on threads of its own while the window's messages move the progress bar; or URLDownloadToFileW alone into a file,
// with a callback that does nothing.
//   download_bench <url> updater
//   download_bench <url> <target file> empty
// Prints "RESULT <name> <value>" lines for benchmarks/run.sh.
#include "common/program_folder.h"
#include "common/text_conversion.h"
#include "frame/window_frame.h"
#include "update/update_window.h"
#include "updater_bench_window.h"

#include <windows.h>
#include <urlmon.h>
#include <wininet.h>

#include <cstdio>
#include <string>

namespace {

// Answers like the updater's callback but moves nothing.
class EmptyCallback : public IBindStatusCallback {
public:
    STDMETHOD(QueryInterface)(REFIID, void** object) override
    {
        if (object != nullptr)
            *object = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 0; }
    STDMETHOD_(ULONG, Release)() override { return 0; }
    STDMETHOD(OnStartBinding)(DWORD, IBinding*) override { return S_OK; }
    STDMETHOD(GetPriority)(LONG*) override { return E_NOTIMPL; }
    STDMETHOD(OnLowResource)(DWORD) override { return E_NOTIMPL; }
    STDMETHOD(OnProgress)(ULONG, ULONG, ULONG, LPCWSTR) override
    {
        ++calls;
        return E_NOTIMPL;
    }
    STDMETHOD(OnStopBinding)(HRESULT, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHOD(GetBindInfo)(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
    STDMETHOD(OnDataAvailable)(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHOD(OnObjectAvailable)(REFIID, IUnknown*) override { return E_NOTIMPL; }

    unsigned long calls = 0;
};

// From the window's start, which begins the download of the configured
// address, to the transfer's end (the skin's load, a few milliseconds, is
// counted in).
double TimeUpdaterDownload(const std::wstring& url)
{
    if (!SetFirstDownload(url)) {
        std::fprintf(stderr, "download_bench: tallmere.cnf could not be written\n");
        return -1;
    }
    XInitXCGUI(0);
    CUpdateMain updater(GetProgramFolder());
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    updater.InitWindow();
    // The transfer runs beside the window; its end arrives as a message.
    const bool ended = RunMessagesUntil([&] { return !updater.Flow().Downloading(); }, 600000);
    QueryPerformanceCounter(&end);
    // The toolkit's own way out, as the updater's frame takes it.
    XWnd_CloseWindow(g_hWindow);
    XExitXCGUI();
    const std::wstring package = GetProgramFolderW() + L"\\update.zip";
    if (!ended || GetFileAttributesW(package.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "download_bench: the download did not end whole\n");
        return -1;
    }
    return Seconds(start, end);
}

double TimeEmptyDownload(const std::wstring& url, const std::wstring& file, unsigned long& calls)
{
    EmptyCallback empty;
    DeleteUrlCacheEntryW(url.c_str());  // as the updater does before each download
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    HRESULT result = URLDownloadToFileW(nullptr, url.c_str(), file.c_str(), 0, &empty);
    QueryPerformanceCounter(&end);
    calls = empty.calls;
    if (result != S_OK) {
        std::fprintf(stderr, "download_bench: URLDownloadToFileW gave 0x%08lX\n",
                     static_cast<unsigned long>(result));
        return -1;
    }
    return Seconds(start, end);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 2 ? argv[argc - 1] : L"";
    if (!((mode == L"updater" && argc == 3) || (mode == L"empty" && argc == 4))) {
        std::fprintf(stderr, "usage: download_bench <url> updater\n"
                             "       download_bench <url> <file> empty\n");
        return 2;
    }
    CoInitialize(nullptr);
    unsigned long calls = 0;
    const double seconds = mode == L"updater" ? TimeUpdaterDownload(argv[1])
                                              : TimeEmptyDownload(argv[1], argv[2], calls);
    if (seconds < 0)
        return 1;
    std::printf("RESULT seconds %.6f\n", seconds);
    if (mode == L"empty")
        std::printf("RESULT callbacks %lu\n", calls);
    return 0;
}
