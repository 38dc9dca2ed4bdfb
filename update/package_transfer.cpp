#include "package_transfer.h"

#include "bind_status_callback.h"
#include "common/com_apartment.h"

#include <urlmon.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

struct PackageTransfer::Shared : TransferMonitor {
    Shared(DownloadListener& listener_, DownloadLimits limits_)
        : listener(&listener_), limits(limits_), lastData(GetTickCount64())
    {
    }

    void BindingStarted(IBinding* started) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (started != nullptr)
            started->AddRef();
        binding.reset(started);
        changed.notify_all();  // a stop that came first aborts it now
    }

    bool Progressed(ULONG transferred, ULONG total) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (transferred != received)
            lastData = GetTickCount64();
        received = transferred;
        announced = total;
        // Returning false aborts the binding from its own thread.
        if (transferred > limits.maxBytes || total > limits.maxBytes)
            EndFor(DownloadOutcome::TooLarge);
        const int position = ProgressPosition(transferred, total);
        if (!ending && position != shownPosition && listener != nullptr) {
            shownPosition = position;
            listener->DownloadProgressed(position);
        }
        return !ending;
    }

    void CacheFileNamed(const wchar_t* path) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        cacheFile = path;
    }

    // Under the mutex: the first reason to end is the one reported.
    void EndFor(DownloadOutcome why)
    {
        if (ending)
            return;
        ending = true;
        reason = why;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    DownloadListener* listener;  // null once the owner has stopped listening
    const DownloadLimits limits;
    ComRef<IBinding> binding;    // while the platform's transfer call runs
    bool ending = false;         // a reason to end was found; reason holds it
    bool abortSent = false;
    bool aborting = false;       // the watcher holds a reference to the binding
    bool finished = false;       // the worker has judged and cleaned up
    DownloadOutcome reason = DownloadOutcome::Done;
    ULONG received = 0;
    ULONG announced = 0;         // the server's Content-Length; 0 when it gave none
    ULONGLONG lastData;          // when a byte last arrived (or the transfer started)
    int shownPosition = -1;
    long long onDisk = 0;        // the most bytes seen in the files
    std::wstring part;           // where the bytes arrive
    std::wstring cacheFile;
};

namespace {

using Shared = PackageTransfer::Shared;

constexpr ULONGLONG kDiskLookMs = 200;
constexpr int kCacheRemoveAttempts = 6;
constexpr DWORD kCacheRemovePauseMs = 50;
// An abort returns at once; this only bounds a platform that does not.
constexpr DWORD kAbortEndMs = 10000;

long long FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void RemoveFile(const std::wstring& path)
{
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

bool IsHttpAddress(const std::wstring& url)
{
    return _wcsnicmp(url.c_str(), L"http://", 7) == 0 || _wcsnicmp(url.c_str(), L"https://", 8) == 0;
}

// The platform holds its copy a moment after an abort, and for as long as
// a server holds the connection: one still held then goes at the next start
// of Windows (the updater runs as administrator).
void RemoveCacheCopy(const std::wstring& path, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND)
            return;
        Sleep(kCacheRemovePauseMs);
    }
    MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// Wine's download call reports success for a transfer cut short and for a
// file the disk had no room for: what lies in the file decides.
DownloadOutcome Judge(Shared& shared, HRESULT code, const std::wstring& part)
{
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.ending)
        return shared.reason;
    if (code != S_OK)
        return DownloadOutcome::Failed;
    const long long size = FileSize(part);
    if (size < 0)
        return DownloadOutcome::Failed;
    if (size > static_cast<long long>(shared.limits.maxBytes))
        return DownloadOutcome::TooLarge;
    if (size < static_cast<long long>(shared.announced))
        return DownloadOutcome::CutShort;
    return DownloadOutcome::Done;
}

void Transfer(std::shared_ptr<Shared> shared, std::wstring url, std::wstring target)
{
    const std::wstring part = shared->part;
    HRESULT code = E_FAIL;
    {
        ComApartment com;
        // A cached copy would be an old package.
        DeleteUrlCacheEntryW(url.c_str());
        RemoveFile(part);
        CBindStatusBack callback(*shared);
        code = com.Ready() ? URLDownloadToFileW(nullptr, url.c_str(), part.c_str(), 0, &callback)
                           : com.Result();
        std::unique_lock<std::mutex> lock(shared->mutex);
        // An abort that crossed the transfer's end still holds the binding;
        // its last release would reach the callback, which ends here.
        shared->changed.wait_for(lock, std::chrono::milliseconds(kAbortEndMs),
                                 [&] { return !shared->aborting; });
        shared->binding.reset();  // released in its own apartment
    }
    DownloadOutcome outcome = Judge(*shared, code, part);
    if (outcome == DownloadOutcome::Done) {
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
            outcome = DownloadOutcome::Failed;
    }
    if (outcome != DownloadOutcome::Done)
        RemoveFile(part);
    // The platform's own copy would hold up to the whole bound on the disk.
    // Only an HTTP transfer's is the cache's own: a local address names the
    // published file itself.
    // A stopped transfer's owner is closing: it does not wait for retries.
    std::wstring cacheFile;
    int attempts = kCacheRemoveAttempts;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        cacheFile = shared->cacheFile;
        if (shared->listener == nullptr)
            attempts = 1;
    }
    if (!cacheFile.empty() && IsHttpAddress(url))
        RemoveCacheCopy(cacheFile, attempts);
    DeleteUrlCacheEntryW(url.c_str());
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->finished = true;
    if (shared->listener != nullptr)
        shared->listener->DownloadEnded(outcome, code);
    shared->changed.notify_all();
}

// Under the mutex: Wine reports no progress while bytes keep coming faster
// than it writes them, so the bytes on disk count as arrived too.
void LookAtTheDisk(Shared& shared)
{
    const long long size = std::max(FileSize(shared.cacheFile), FileSize(shared.part));
    if (size <= shared.onDisk)
        return;
    shared.onDisk = size;
    shared.lastData = GetTickCount64();
    if (size > static_cast<long long>(shared.limits.maxBytes))
        shared.EndFor(DownloadOutcome::TooLarge);
}

// Nothing calls back while the transfer waits for a byte: this thread ends
// a stall, a flood past the size bound and a stop by aborting the binding
// from outside.
void Watch(std::shared_ptr<Shared> shared)
{
    std::unique_lock<std::mutex> lock(shared->mutex);
    while (!shared->finished) {
        LookAtTheDisk(*shared);
        const ULONGLONG now = GetTickCount64();
        const ULONGLONG deadline = shared->lastData + shared->limits.stallMs;
        if (now >= deadline)
            shared->EndFor(DownloadOutcome::Stalled);
        if (shared->ending && shared->binding && !shared->abortSent) {
            shared->abortSent = true;
            shared->aborting = true;
            IBinding* binding = shared->binding.get();
            binding->AddRef();
            ComRef<IBinding> held(binding);
            lock.unlock();  // the abort may call back into the transfer
            held->Abort();
            held.reset();
            lock.lock();
            shared->aborting = false;
            shared->changed.notify_all();
            continue;
        }
        const ULONGLONG wait = shared->ending ? kDiskLookMs : std::min(deadline - now, kDiskLookMs);
        shared->changed.wait_for(lock, std::chrono::milliseconds(wait));
    }
}

}  // namespace

const char* DownloadOutcomeText(DownloadOutcome outcome)
{
    switch (outcome) {
    case DownloadOutcome::Done: return "done";
    case DownloadOutcome::Failed: return "failed";
    case DownloadOutcome::Stalled: return "failed, nothing arrived within the stall bound";
    case DownloadOutcome::TooLarge: return "failed, larger than the size bound";
    case DownloadOutcome::CutShort: return "failed, shorter than the server announced";
    case DownloadOutcome::Stopped: return "stopped";
    }
    return "failed";
}

PackageTransfer::PackageTransfer(DownloadListener& listener, DownloadLimits limits)
    : m_shared(std::make_shared<Shared>(listener, limits))
{
}

PackageTransfer::~PackageTransfer()
{
    Stop();
}

bool PackageTransfer::Start(const std::wstring& url, const std::wstring& target)
{
    if (m_worker.joinable())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->part = target + L".part";
        m_shared->lastData = GetTickCount64();
    }
    try {
        m_worker = std::thread(Transfer, m_shared, url, target);
        m_watcher = std::thread(Watch, m_shared);
    } catch (const std::system_error&) {
        Stop();
        return false;
    }
    return true;
}

void PackageTransfer::Stop(DWORD stopWaitMs)
{
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        m_shared->listener = nullptr;
        m_shared->EndFor(DownloadOutcome::Stopped);
        finished = m_shared->changed.wait_for(lock, std::chrono::milliseconds(stopWaitMs), [&] {
            return m_shared->finished || !m_worker.joinable();
        });
        // Still held by the platform: its threads end with the process; the
        // part file goes now if it can, else when the worker wakes.
        if (!finished && !m_shared->part.empty())
            RemoveFile(m_shared->part);
    }
    for (std::thread* thread : {&m_worker, &m_watcher}) {
        if (!thread->joinable())
            continue;
        if (finished)
            thread->join();
        else
            thread->detach();
    }
}
