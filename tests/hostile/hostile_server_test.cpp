// The uninstaller's feedback post against local servers that misbehave:
// they stall, drip, send garbage, reset, lie about lengths or redirect to
// themselves. The post must come back, empty unless a 200 arrived whose
// framing the platform accepts, without raising and within a bounded time.
#include "feedback_http/feedback_submission.h"
#include "http_test_server.h"
#include "step_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

const char kPath[] = "/index.php/ip/client/feedback";

// Returns true only when KIT_HOSTILE_FULL is set, is not empty and does not start with '0'. For
// example, "1" or "yes" select the full run, while "", "0" or "01" keep the short one.
bool FullRun()
{
    const char* full = std::getenv("KIT_HOSTILE_FULL");
    return full != nullptr && *full != '\0' && *full != '0';
}

// One misbehaving server. The label feeds SCOPED_TRACE and the printed table, and the answer is
// what the test server gives at kPath.
struct ServerCase {
    std::string what;
    HttpAnswer answer;
    const char* result;  // nullptr: whatever the platform made of the bytes
    DWORD boundMs;       // the post must have returned by then (a watchdog)
};

// Starts every faulty answer from a status and a body. The defaults of 200 and "ok" are why the
// drip case expects "ok" once every byte has come through.
HttpAnswer Faulty(HttpFault fault, int status = 200, std::string body = "ok")
{
    HttpAnswer answer{status, std::move(body)};
    answer.fault = fault;
    return answer;
}

// The case's watchdog is the stall plus kStepWaitMs, so the post has one step's wait to return
// after the server closes.
HttpAnswer Stalling(DWORD stallMs)
{
    HttpAnswer answer = Faulty(HttpFault::Stall);
    answer.stallMs = stallMs;
    return answer;
}

// The drip bound allows for 100 intervals plus one step's wait. With the full run's 1000 ms
// interval, that is 100 s plus kStepWaitMs.
HttpAnswer Dripping(DWORD intervalMs)
{
    HttpAnswer answer = Faulty(HttpFault::Drip);
    answer.intervalMs = intervalMs;
    return answer;
}

// The status line is replaced by the given text while the status and body stay at 200 and "body".
// Cases built this way expect nothing fixed, because the platform decides what such a line means.
HttpAnswer WithStatusLine(std::string line)
{
    HttpAnswer answer{200, "body"};
    answer.statusLine = std::move(line);
    return answer;
}

// Cases that write their own Content-Length header leave the flag false. Only the 307 and the
// 100000-byte header case set it.
HttpAnswer WithHeaders(std::vector<std::string> headers, std::string body, bool contentLength = false)
{
    HttpAnswer answer{200, std::move(body)};
    answer.contentLength = contentLength;
    answer.headers = std::move(headers);
    return answer;
}

std::vector<ServerCase> Cases()
{
    const bool full = FullRun();
    // The full run waits as long as a user would: a stall of 35 s outlasts
    // the usual 30 s receive time-out, and the answer arrives one byte a second.
    const DWORD stall = full ? 35000 : 2000;
    const DWORD drip = full ? 1000 : 20;
    // The announced length is wrong in both directions. "short" is 5 bytes against 100 announced,
    // and the 26-byte body against 4 announced.
    HttpAnswer longer{200, "short"};
    longer.announcedLength = 100;
    HttpAnswer shorter{200, "much longer than announced"};
    shorter.announcedLength = 4;
    HttpAnswer cutInBody = Faulty(HttpFault::CutShort, 200, std::string(500, 'b'));
    cutInBody.cutAfterBytes = 100;
    // The cut falls after 12 bytes, which is exactly the length of "HTTP/1.1 200". The answer
    // therefore ends inside the status line, before its end of line.
    HttpAnswer cutInHead = Faulty(HttpFault::CutShort);
    cutInHead.cutAfterBytes = 12;
    HttpAnswer redirect = Faulty(HttpFault::RedirectToSelf, 301, "moved");
    // The Location header names kPath itself, so following it would send a second request to the
    // same server. The request count at the end catches that.
    HttpAnswer temporary = WithHeaders({"Location: " + std::string(kPath)}, "see other", true);
    temporary.status = 307;
    // An empty result is expected wherever no 200 arrived or the connection broke. The NUL case
    // expects "ab", so the result stops at the first NUL. The 6000-byte case is held only to the
    // size limit checked below.
    std::vector<ServerCase> cases = {
        {"stall of " + std::to_string(stall) + " ms, then close", Stalling(stall), "", stall + kStepWaitMs},
        {"drip, one byte every " + std::to_string(drip) + " ms", Dripping(drip), "ok", 100 * drip + kStepWaitMs},
        {"reset after the request", Faulty(HttpFault::Reset), "", kStepWaitMs},
        {"close before reading the body", Faulty(HttpFault::CloseMidRequest), "", kStepWaitMs},
        {"cut in the status line", cutInHead, "", kStepWaitMs},
        {"cut in the body", cutInBody, nullptr, kStepWaitMs},
        {"Content-Length longer than the body", longer, nullptr, kStepWaitMs},
        {"Content-Length shorter than the body", shorter, nullptr, kStepWaitMs},
        {"Content-Length not a number", WithHeaders({"Content-Length: abc"}, "abc body"), nullptr, kStepWaitMs},
        {"Content-Length negative", WithHeaders({"Content-Length: -5"}, "negative"), nullptr, kStepWaitMs},
        {"Content-Length beyond 32 bits", WithHeaders({"Content-Length: 99999999999"}, "huge"), nullptr, kStepWaitMs},
        {"two Content-Lengths", WithHeaders({"Content-Length: 2", "Content-Length: 7"}, "1234567"), nullptr, kStepWaitMs},
        {"301 to itself", redirect, "", kStepWaitMs},
        {"307 to itself", temporary, "", kStepWaitMs},
        {"garbage status line", WithStatusLine("HTPT/9 abc garbage"), nullptr, kStepWaitMs},
        {"empty status line", WithStatusLine(""), nullptr, kStepWaitMs},
        {"status not a number", WithStatusLine("HTTP/1.1 abc OK"), nullptr, kStepWaitMs},
        {"status beyond 32 bits", WithStatusLine("HTTP/1.1 99999999999 OK"), nullptr, kStepWaitMs},
        {"status line of 20000 bytes", WithStatusLine("HTTP/1.1 200 " + std::string(20000, 'K')), nullptr, kStepWaitMs},
        {"binary status line", WithStatusLine(std::string("\x00\xff\x01HTTP/1.1 200\x00", 15)), nullptr, kStepWaitMs},
        {"header line of 100000 bytes", WithHeaders({"X-Long: " + std::string(100000, 'h')}, "long head", true), nullptr, kStepWaitMs},
        {"6000-byte answer", HttpAnswer{200, std::string(6000, 'a')}, nullptr, kStepWaitMs},
        {"answer with NUL bytes", HttpAnswer{200, std::string("ab\0cd", 5)}, "ab", kStepWaitMs},
        {"500 with a body", HttpAnswer{500, "error page"}, "", kStepWaitMs},
    };
    // Only the full run can wait this out. Its bound of 60 s leaves room for the client's own
    // time-outs to end the post.
    if (full) {
        // No close at all: Wine's WinINet waited for ever here, and the
        // uninstaller's window with it; the client's 30 s time-outs end it.
        cases.push_back({"stall without end", Stalling(600000), "", 60000});
    }
    return cases;
}

}  // namespace

TEST(HostileServers, FeedbackPostComesBackFromEveryMisbehavingServer)
{
    // Each case gets a fresh server, so request counts and answers never carry over between cases.
    for (const ServerCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        HttpTestServer server;
        ASSERT_TRUE(server.Start());
        server.SetAnswer(kPath, c.answer);
        const std::wstring url = server.WideUrl(kPath);

        const auto start = std::chrono::steady_clock::now();
        // The post runs on its own thread so this thread can enforce the bound. The URL is
        // captured by value because the lambda may outlive this iteration's wait.
        std::future<std::string> post = std::async(std::launch::async, [url] {
            return Kesto::PostFeedbackTo(url, L"切换IP失败", L"abc 123", L"");
        });
        // Stopping the server is what lets a hung post finish. The ASSERT then ends the test
        // rather than letting the future's destructor block for ever.
        if (post.wait_for(std::chrono::milliseconds(c.boundMs)) != std::future_status::ready) {
            ADD_FAILURE() << "the post had not returned after " << c.boundMs << " ms";
            server.Stop();  // closes the connection, which ends the wait
            ASSERT_EQ(post.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        }
        // If get() throws, the result stays "unset", so a set expectation also fails and shows it.
        std::string result = "unset";
        EXPECT_NO_THROW(result = post.get());
        // The time is measured after get(), so it includes any wait forced by Stop().
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start).count();
        if (c.result != nullptr) {
            EXPECT_EQ(result, c.result);
        }
        // No result may exceed 5119 bytes, even when the server sent 6000.
        EXPECT_LE(result.size(), 5119u);
        // Exactly one request must arrive: none means the post never reached the server, two means
        // a retry or a followed redirect.
        EXPECT_GE(server.RequestCount(), 1u);
        EXPECT_LE(server.RequestCount(), 1u) << "the post was sent again or a redirect followed";
        std::printf("  %-40s %7lld ms  %zu bytes back\n", c.what.c_str(), ms, result.size());
    }
}
