#pragma once
// One download of the package, on threads of its own so that the window
// that asked for it keeps answering. What it has to say (the bar position,
// the end) goes to a listener, which the window turns into posted messages.
// No toolkit.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

// How a transfer ended.
enum class DownloadOutcome {
    Done,      // the whole package is in the target file, and no more than it
    Failed,    // the platform reported a failure (no server, refused, aborted redirections...)
    Stalled,   // nothing arrived for the stall bound
    TooLarge,  // more than the size bound was announced or arrived
    CutShort,  // reported complete, but fewer bytes than announced are in the file
    Stopped,   // the owner stopped it
};
const char* DownloadOutcomeText(DownloadOutcome outcome);

struct DownloadLimits {
    uint32_t maxBytes;  // a package larger than this is refused
    DWORD stallMs;      // a transfer that receives nothing this long fails
};
// The bounds update.exe ships with (the defaults of KIT_UPDATE_MAX_BYTES and
// KIT_UPDATE_STALL_MS in update/CMakeLists.txt), for a window whose start
// names none.
constexpr DownloadLimits kShippedDownloadLimits = {1073741824u, 30000};

// Told on the transfer's thread; each call must return at once.
class DownloadListener {
public:
    virtual void DownloadProgressed(int position) = 0;  // each new bar position, 0..100
    virtual void DownloadEnded(DownloadOutcome outcome, HRESULT code) = 0;  // once, last

protected:
    ~DownloadListener() = default;
};

class PackageTransfer {
public:
    PackageTransfer(DownloadListener& listener, DownloadLimits limits);
    // Stops a running transfer (see Stop).
    ~PackageTransfer();
    PackageTransfer(const PackageTransfer&) = delete;
    PackageTransfer& operator=(const PackageTransfer&) = delete;

    // Fetches url into target. The bytes arrive in target + ".part", which
    // becomes target only once whole and checked, so target never holds a
    // partial package. False when the transfer could not start; the
    // listener then hears nothing.
    bool Start(const std::wstring& url, const std::wstring& target);

    // Aborts a running transfer and waits for its end at most stopWaitMs;
    // the listener hears nothing more, and no part file stays. A transfer
    // the platform does not let go of in time ends with the process.
    void Stop(DWORD stopWaitMs = kStopWaitMs);

    static constexpr DWORD kStopWaitMs = 700;
    static_assert(kStopWaitMs < 1000, "a window closed during a transfer ends its program within a second");

    struct Shared;  // what the transfer's threads and this object share

private:
    std::shared_ptr<Shared> m_shared;
    std::thread m_worker;   // the transfer itself
    std::thread m_watcher;  // aborts it on a stall or a stop
};
