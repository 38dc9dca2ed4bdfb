// The package's transfer on its own threads, against the test server: what
// each kind of answer ends as, what it leaves on disk, and a stop in the
// middle of a stalled transfer.
#include "http_test_server.h"
#include "step_wait.h"
#include "test_files.h"
#include "update/package_transfer.h"
#include "update_package.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constexpr uint32_t kSmallBound = 1u << 20;

// Records what the transfer tells, from the transfer's thread.
class RecordingListener : public DownloadListener {
public:
    void DownloadProgressed(int position) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_positions.push_back(position);
    }
    void DownloadEnded(DownloadOutcome outcome, HRESULT) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ends.push_back(outcome);
        m_ended.notify_all();
    }
    // The first end; none when none came within timeoutMs.
    std::optional<DownloadOutcome> WaitForEnd(DWORD timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !m_ends.empty(); }))
            return std::nullopt;
        return m_ends.front();
    }
    std::vector<int> Positions()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_positions;
    }
    size_t Ends()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ends.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::vector<int> m_positions;
    std::vector<DownloadOutcome> m_ends;
};

struct TransferCase {
    const char* what;
    HttpAnswer answer;
    DownloadOutcome outcome;
};

HttpAnswer Package(const std::string& body)
{
    return HttpAnswer{200, body};
}

std::vector<TransferCase> Cases()
{
    const std::string package = NewVersionPackage();
    std::vector<TransferCase> cases;
    cases.push_back({"the whole package", Package(package), DownloadOutcome::Done});
    HttpAnswer cut = Package(package);
    cut.fault = HttpFault::CutShort;
    cut.cutAfterBytes = package.size() / 2;
    cases.push_back({"half the announced package", cut, DownloadOutcome::CutShort});
    HttpAnswer longer = Package(package);
    longer.announcedLength = static_cast<long long>(package.size()) + 1;
    cases.push_back({"one byte fewer than announced", longer, DownloadOutcome::CutShort});
    // As fast as a network brings them. (From the loopback at full speed,
    // Wine's download call neither reports nor stops until the flood pauses.)
    HttpAnswer endless = Package(std::string(65536, 'x'));
    endless.contentLength = false;
    endless.fault = HttpFault::Endless;
    endless.intervalMs = 10;
    cases.push_back({"bytes for ever", endless, DownloadOutcome::TooLarge});
    HttpAnswer huge = Package(package);
    huge.announcedLength = static_cast<long long>(kSmallBound) + 1;
    huge.fault = HttpFault::Drip;
    huge.intervalMs = 0;
    huge.holdAtByte = 400;
    cases.push_back({"more announced than the bound", huge, DownloadOutcome::TooLarge});
    // Held after the head and a few bytes, until the server stops.
    HttpAnswer held = Package(package);
    held.fault = HttpFault::Drip;
    held.intervalMs = 0;
    held.holdAtByte = 400;
    cases.push_back({"nothing more after the head", held, DownloadOutcome::Stalled});
    return cases;
}

}  // namespace

TEST(PackageTransfer, EachAnswerEndsAsItShouldAndOnlyAWholePackageStays)
{
    const DownloadLimits limits{kSmallBound, 2000};
    for (const TransferCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        HttpTestServer server;
        ASSERT_TRUE(server.Start());
        server.SetAnswer("/update.zip", c.answer);
        ScopedTempFolder folder(L"transfer");
        const std::wstring target = folder / L"update.zip";
        RecordingListener listener;
        {
            PackageTransfer transfer(listener, limits);
            ASSERT_TRUE(transfer.Start(server.WideUrl("/update.zip"), target));
            const std::optional<DownloadOutcome> outcome = listener.WaitForEnd(kStepWaitMs);
            ASSERT_TRUE(outcome.has_value()) << "no end within the watchdog";
            EXPECT_EQ(*outcome, c.outcome);
        }
        server.Stop();
        EXPECT_EQ(listener.Ends(), 1u);
        if (c.outcome == DownloadOutcome::Done) {
            EXPECT_EQ(ReadFileBytes(target), c.answer.body);
            EXPECT_EQ(listener.Positions().back(), 100);
            EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::wstring>{L"update.zip"});
        } else {
            EXPECT_TRUE(FolderEntries(folder.Path()).empty());
        }
        for (int position : listener.Positions()) {
            EXPECT_GE(position, 0);
            EXPECT_LE(position, 100);
        }
    }
}

TEST(PackageTransfer, NobodyListeningFails)
{
    ScopedTempFolder folder(L"transfer");
    RecordingListener listener;
    PackageTransfer transfer(listener, DownloadLimits{kSmallBound, 60000});
    ASSERT_TRUE(transfer.Start(L"http://127.0.0.1:1/update.zip", folder / L"update.zip"));
    EXPECT_EQ(listener.WaitForEnd(kStepWaitMs), DownloadOutcome::Failed);
    EXPECT_TRUE(FolderEntries(folder.Path()).empty());
}

// A stop while the server holds the transfer returns; nothing more is told,
// and nothing stays on disk.
TEST(PackageTransfer, StopDuringAStallEndsAtOnceAndLeavesNothing)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    HttpAnswer held = Package(NewVersionPackage());
    held.fault = HttpFault::Drip;
    held.intervalMs = 0;
    held.holdAtByte = 400;
    server.SetAnswer("/update.zip", held);
    ScopedTempFolder folder(L"transfer");
    RecordingListener listener;
    PackageTransfer transfer(listener, DownloadLimits{kSmallBound, 600000});
    ASSERT_TRUE(transfer.Start(server.WideUrl("/update.zip"), folder / L"update.zip"));
    ASSERT_TRUE(server.WaitUntilHeld(kStepWaitMs));

    // The server holds until the end of the test: a stop that waited for
    // the transfer would never return.
    const ULONGLONG start = GetTickCount64();
    transfer.Stop();
    std::printf("  stopped in %llu ms\n", GetTickCount64() - start);
    EXPECT_EQ(listener.Ends(), 0u);
    EXPECT_TRUE(FolderEntries(folder.Path()).empty());
}
