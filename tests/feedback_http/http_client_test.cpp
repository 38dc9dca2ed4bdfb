/*
 * Exercises CHttpClient, a WinINet client that posts a form step by step. Parameters are added
 * while the client is idle, and StartPostContext opens the connection, sends the request and makes
 * the post active. Each ContinuePost then writes the next piece of the body, either a name with
 * its equals sign and separator or up to 1024 bytes of a value, and returns a response only after
 * the last piece. PostStat reports progress while the post is active. Errors raise
 * httpclientexceptionW with a numeric code, and the WinInetWatch in each test checks handle
 * counts, write sizes, header lines and connect arguments.
 */
#include "feedback_http/http_client.h"
#include "feedback_http/http_errors.h"

#include "http_test_server.h"
#include "step_wait.h"
#include "wininet_watch.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace Kesto;

namespace {

const DWORD kWaitMs = kStepWaitMs;
// A bound on steps so that a client which never answers fails the test instead of hanging it.
const int kMostSteps = 100;

// Runs the post to its response, noting the write sizes of every step.
std::unique_ptr<CHttpResponseT> PostAll(CHttpClient& client, WinInetWatch& watch,
                                        std::vector<std::vector<DWORD>>* steps = nullptr)
{
    for (int step = 0; step < kMostSteps; ++step) {
        // Writes are cleared before each step, so every entry of steps holds that step's write
        // sizes alone.
        watch.ClearWrites();
        std::unique_ptr<CHttpResponseT> response = client.ContinuePost();
        if (steps != nullptr)
            steps->push_back(watch.Log().writeSizes);
        if (response)
            return response;
    }
    ADD_FAILURE() << "no response after " << kMostSteps << " steps";
    return nullptr;
}

// Returns the code of the exception the call raises, or MAXDWORD with a failure when it raises
// none.
DWORD CodeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const httpclientexceptionW& error) {
        return error.GetCode();
    }
    ADD_FAILURE() << "not raised";
    return MAXDWORD;
}

class HttpClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        server.SetDefaultAnswer(HttpAnswer{200, "done"});
    }

    HttpTestServer server;
};

}  // namespace

TEST_F(HttpClientTest, WritesLongValuesIn1024BytePiecesAfterTheStepThatWritesTheName)
{
    WinInetWatch watch;
    {
        CHttpClient client;
        client.AddParam(L"a", std::wstring(2500, L'x').c_str());
        client.AddParam(L"b", L"1");
        client.StartPostContext(server.WideUrl("/form").c_str(), 0);
        // 2506 is "a=" 2, the 2500 x's, and "&b=1" 4.
        EXPECT_EQ(client.PostStat().ActualTotalByte(), 2506u);
        EXPECT_EQ(client.PostStat().TotalCount(), 2u);

        std::vector<std::vector<DWORD>> steps;
        std::unique_ptr<CHttpResponseT> response = PostAll(client, watch, &steps);
        ASSERT_TRUE(response);
        // Name step "a" and "=", then 2500 = 1024 + 1024 + 452 bytes of value, then "&", "b" and
        // "=", then the value "1", then the step that only returns the response.
        EXPECT_EQ(steps, (std::vector<std::vector<DWORD>>{
                             {1, 1}, {1024}, {1024}, {452}, {1, 1, 1}, {1}, {}}));
        EXPECT_EQ(response->GetStatus(), 200u);
        // Returning the response ends the post, so the client is idle again.
        EXPECT_FALSE(client.PostStat().IsActive());
    }
    EXPECT_EQ(watch.OpenHandles(), 0u);

    ASSERT_TRUE(server.WaitForRequests(1, kWaitMs));
    HttpRequest request = server.Requests()[0];
    EXPECT_EQ(request.Header("Content-Length"), "2506");
    EXPECT_EQ(request.body, "a=" + std::string(2500, 'x') + "&b=1");
}

TEST_F(HttpClientTest, CountsThePostAsItGoes)
{
    WinInetWatch watch;
    CHttpClient client;
    client.AddParam(L"v", std::wstring(1500, L'y').c_str());
    client.StartPostContext(server.WideUrl("/").c_str(), 0);
    const CHttpPostStatT& stat = client.PostStat();
    // The first step writes only "v=", so 2 bytes are posted and the whole 1500-byte value is
    // still pending.
    EXPECT_EQ(client.ContinuePost(), nullptr);
    EXPECT_EQ(stat.PostedCount(), 1u);
    EXPECT_EQ(stat.ActualPostedByte(), 2u);
    EXPECT_EQ(stat.CurrParamRemainByte(), 1500u);
    EXPECT_EQ(client.ContinuePost(), nullptr);
    EXPECT_EQ(stat.CurrParamPostedByte(), 1024u);
    EXPECT_FALSE(stat.CurrParamIsComplete());
    // The third step writes the remaining 1500 - 1024 = 476 bytes, completing the value and the
    // body.
    EXPECT_EQ(client.ContinuePost(), nullptr);
    EXPECT_TRUE(stat.CurrParamIsComplete());
    EXPECT_EQ(stat.ActualPostedByte(), stat.ActualTotalByte());
    // The step after the last write is the one that returns the response.
    EXPECT_NE(client.ContinuePost(), nullptr);
}

TEST_F(HttpClientTest, NoParametersGiveAnEmptyBodyAndAResponseAtTheFirstStep)
{
    WinInetWatch watch;
    CHttpClient client;
    client.StartPostContext(server.WideUrl("/empty").c_str(), 0);
    std::unique_ptr<CHttpResponseT> response = client.ContinuePost();
    ASSERT_TRUE(response);
    // With no parameters there is nothing to write, so the very first step already gives the
    // response.
    EXPECT_TRUE(watch.Log().writeSizes.empty());
    EXPECT_EQ(response->GetStatus(), 200u);
    BYTE buffer[16] = {};
    // ReadContent returns the number of bytes read, and 0 once the body has been read to its end.
    EXPECT_EQ(response->ReadContent(buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), "done");
    EXPECT_EQ(response->ReadContent(buffer, sizeof buffer), 0u);

    ASSERT_TRUE(server.WaitForRequests(1, kWaitMs));
    EXPECT_EQ(server.Requests()[0].Header("Content-Length"), "0");
    EXPECT_EQ(server.Requests()[0].body, "");
}

TEST_F(HttpClientTest, EmptyAndAbsentValuesGoOutAsTheNameAndAnEqualsSign)
{
    WinInetWatch watch;
    CHttpClient client;
    client.AddParam(L"empty", L"");
    client.AddParam(L"absent", nullptr);
    client.StartPostContext(server.WideUrl("/").c_str(), 0);
    ASSERT_TRUE(PostAll(client, watch));
    ASSERT_TRUE(server.WaitForRequests(1, kWaitMs));
    // Parameters go out sorted by name, not in the order they were added, and a null value is sent
    // like an empty one.
    EXPECT_EQ(server.Requests()[0].body, "absent=&empty=");
}

TEST_F(HttpClientTest, TheCodePageOrUtf8EncodesNamesAndValues)
{
    WinInetWatch watch;
    CHttpClient client;
    client.AddParam(L"caf\u00E9", L"\u00E9 \u00E9");
    client.StartPostContext(server.WideUrl("/").c_str(), 0);
    ASSERT_TRUE(PostAll(client, watch));
    // SetUseUtf8 returns the previous setting: false at first, then true when it is switched back.
    EXPECT_FALSE(client.SetUseUtf8(true));
    client.StartPostContext(server.WideUrl("/").c_str(), 0);
    ASSERT_TRUE(PostAll(client, watch));
    EXPECT_TRUE(client.SetUseUtf8(false));

    ASSERT_TRUE(server.WaitForRequests(2, kWaitMs));
    // Without UTF-8, é is the single code-page byte E9; with UTF-8 it becomes the two bytes C3 A9.
    EXPECT_EQ(server.Requests()[0].body, "caf%E9=%E9+%E9");  // the ANSI code page, 1252 here
    EXPECT_EQ(server.Requests()[1].body, "caf%C3%A9=%C3%A9+%C3%A9");
}

TEST_F(HttpClientTest, ParametersAndTheUtf8FlagCannotChangeDuringAPost)
{
    WinInetWatch watch;
    CHttpClient client;
    client.AddParam(L"kept", L"1");
    client.StartPostContext(server.WideUrl("/").c_str(), 0);
    // An active post refuses both changes with the method named in the message, and leaves the
    // post active.
    try {
        client.AddParam(L"added", L"2");
        FAIL() << "not raised";
    } catch (const httpclientexceptionW& error) {
        EXPECT_STREQ(error.GetMessageText(),
                     L"CHttpClientT::AddParam: It is not allowed to call this method if the POST "
                     L"context is active.");
    }
    try {
        client.SetUseUtf8(true);
        FAIL() << "not raised";
    } catch (const httpclientexceptionW& error) {
        EXPECT_STREQ(error.GetMessageText(),
                     L"CHttpClientT::SetUseUtf8: It is not allowed to call this method if the POST "
                     L"context is active.");
    }
    EXPECT_TRUE(client.PostStat().IsActive());
    ASSERT_TRUE(PostAll(client, watch));

    // Idle again: the parameters are kept and may grow.
    client.AddParam(L"added", L"2");
    client.StartPostContext(server.WideUrl("/").c_str(), 0);
    ASSERT_TRUE(PostAll(client, watch));
    ASSERT_TRUE(server.WaitForRequests(2, kWaitMs));
    EXPECT_EQ(server.Requests()[0].body, "kept=1");
    EXPECT_EQ(server.Requests()[1].body, "added=2&kept=1");
}

TEST_F(HttpClientTest, ASecondStartClosesTheFirstPostsHandles)
{
    WinInetWatch watch;
    CHttpClient client;
    client.AddParam(L"n", L"v");
    client.StartPostContext(server.WideUrl("/first").c_str(), 0);
    // Starting a post holds three handles open.
    ASSERT_EQ(watch.OpenHandles(), 3u);
    client.StartPostContext(server.WideUrl("/second").c_str(), 0);
    // The second start closes the first post's three handles before opening three of its own, so
    // six were opened but only three are open.
    EXPECT_EQ(watch.OpenHandles(), 3u);
    EXPECT_EQ(watch.Log().opened, 6u);
    std::unique_ptr<CHttpResponseT> response = PostAll(client, watch);
    ASSERT_TRUE(response);
    // The response keeps handles of its own until it is destroyed.
    response.reset();
    EXPECT_EQ(watch.OpenHandles(), 0u);
}

TEST_F(HttpClientTest, DestroyingTheClientMidPostClosesItsHandles)
{
    WinInetWatch watch;
    {
        CHttpClient client;
        client.AddParam(L"n", std::wstring(3000, L'z').c_str());
        client.StartPostContext(server.WideUrl("/").c_str(), 0);
        // Two steps leave the post in the middle of the 3000-byte value when the client goes out
        // of scope.
        client.ContinuePost();
        client.ContinuePost();
        EXPECT_EQ(watch.OpenHandles(), 3u);
    }
    EXPECT_EQ(watch.OpenHandles(), 0u);
}

TEST_F(HttpClientTest, StepsWithoutAPostAreRefused)
{
    CHttpClient client;
    // Stepping without a started post raises code 104, and reading a count of the idle statistics
    // raises too.
    EXPECT_EQ(CodeOf([&] { client.ContinuePost(); }), 104u);
    try {
        client.PostStat().TotalCount();
        FAIL() << "not raised";
    } catch (const httpclientexceptionW& error) {
        EXPECT_STREQ(error.GetMessageText(),
                     L"CHttpPostStatT::TotalCount: The post context is not active.");
    }
}

TEST_F(HttpClientTest, TheObjectNameIsThePathQueryAndFragmentOrASlash)
{
    struct Case {
        std::string suffix;
        std::string object;
    } cases[] = {
        {"", "/"},
        {"/", "/"},
        {"?q=1", "/?q=1"},
        {"/a/b?c=d", "/a/b?c=d"},
    };
    WinInetWatch watch;
    for (const Case& c : cases) {
        CHttpClient client;
        client.StartPostContext(server.WideUrl(c.suffix).c_str(), 0);
        ASSERT_TRUE(PostAll(client, watch));
        EXPECT_EQ(watch.Log().requestObjects.back(), c.object);
        EXPECT_EQ(watch.Log().requestVerbs.back(), "POST");
    }
    ASSERT_TRUE(server.WaitForRequests(4, kWaitMs));
    // Requests 2 and 3 show that the server receives the query part as sent.
    EXPECT_EQ(server.Requests()[2].target, "/?q=1");
    EXPECT_EQ(server.Requests()[3].target, "/a/b?c=d");
}

TEST_F(HttpClientTest, CacheControlGoesOutOnlyWithThePragmaNoCacheFlag)
{
    WinInetWatch watch;
    CHttpClient client;
    client.StartPostContext(server.WideUrl("/").c_str(), 0);
    ASSERT_TRUE(PostAll(client, watch));
    // Without the flag the only extra header is Content-Type.
    EXPECT_EQ(watch.Log().headerLines,
              (std::vector<std::string>{"Content-Type: application/x-www-form-urlencoded\r\n"}));

    client.StartPostContext(server.WideUrl("/").c_str(), INTERNET_FLAG_PRAGMA_NOCACHE);
    ASSERT_TRUE(PostAll(client, watch));
    // The watch was not cleared, so the three lines are the first post's one and the second post's
    // two, with Cache-Control added before Content-Type.
    ASSERT_EQ(watch.Log().headerLines.size(), 3u);
    EXPECT_EQ(watch.Log().headerLines[1], "Cache-Control: no-cache\r\n");
    // 25 bytes: "Cache-Control" 13, ": " 2, "no-cache" 8, and CRLF 2.
    EXPECT_EQ(watch.Log().headerLengths[1], 25u);

    ASSERT_TRUE(server.WaitForRequests(2, kWaitMs));
    EXPECT_FALSE(server.Requests()[0].HasHeader("Cache-Control"));
    EXPECT_EQ(server.Requests()[1].Header("Cache-Control"), "no-cache");
}

// What the connection attempt is given, without a connection being made.
TEST(HttpClientUrl, HttpsInAnyCaseUsesPort443AndTheSecureFlag)
{
    struct Case {
        const wchar_t* url;
        INTERNET_PORT port;
        bool secure;
    } cases[] = {
        {L"https://127.0.0.1/x", 443, true},
        {L"HTTPS://127.0.0.1/x", 443, true},
        {L"hTtPs://127.0.0.1/x", 443, true},
        {L"https://127.0.0.1:8443/x", 8443, true},
        {L"http://127.0.0.1/x", 80, false},
        {L"httpsx://127.0.0.1/x", 80, false},
        {L"ftp://127.0.0.1/x", 80, false},
        {L"http://127.0.0.1:8080/x", 8080, false},
        {L"http://127.0.0.1:65535/x", 65535, false},
        {L"http://127.0.0.1:/x", 80, false},
    };
    WinInetWatch watch;
    // Every send fails to connect, so StartPostContext raises after the connect call is recorded,
    // without any network traffic.
    watch.ReplaceSend(&SendFailsToConnect);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.url).c_str());
        CHttpClient client;
        try {
            client.StartPostContext(c.url, 0);
            ADD_FAILURE() << "the send was refused: StartPostContext must raise";
        } catch (const httpclientexceptionW& error) {
            // A failed send raises code 407 and carries the WinINet error as the system error.
            EXPECT_EQ(error.GetCode(), 407u);
            EXPECT_EQ(error.GetSystemError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
        }
        ASSERT_FALSE(watch.Log().connectPorts.empty());
        EXPECT_EQ(watch.Log().connectPorts.back(), c.port);
        EXPECT_EQ(watch.Log().connectHosts.back(), "127.0.0.1");
        EXPECT_EQ((watch.Log().requestFlags.back() & INTERNET_FLAG_SECURE) != 0, c.secure);
        // A start that raises leaves none of its handles open.
        EXPECT_EQ(watch.OpenHandles(), 0u);
    }
}

TEST(HttpClientUrl, BadPortsAndEmptyHostsAreRefusedBeforeAnyConnection)
{
    struct Case {
        const wchar_t* url;
        DWORD code;
    } cases[] = {
        {L"http://127.0.0.1:123456/x", 107},
        {L"http://127.0.0.1:80a/x", 107},
        {L"http://127.0.0.1:65536/x", 107},
        {L"http://127.0.0.1:-1/x", 107},
        {L"http://127.0.0.1: 80/x", 107},
        {L"http:///index.php", 103},
        {L"http://", 103},
        {L"", 103},
        {nullptr, 103},
    };
    WinInetWatch watch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CHttpClient client;
        EXPECT_EQ(CodeOf([&] { client.StartPostContext(c.url, 0); }), c.code);
        // Code 107 for a bad port and 103 for a missing host both come before any connect call.
        EXPECT_TRUE(watch.Log().connectPorts.empty());
        EXPECT_EQ(watch.OpenHandles(), 0u);
        EXPECT_FALSE(client.PostStat().IsActive());
    }
    EXPECT_EQ(watch.Log().opened, std::size(cases));  // one Internet handle each, closed again
}

TEST_F(HttpClientTest, AWriteThatReportsSuccessWithoutWritingEndsThePostWith408)
{
    WinInetWatch watch;
    CHttpClient client;
    client.AddParam(L"n", L"value");
    client.StartPostContext(server.WideUrl("/").c_str(), 0);
    // The replacement takes effect only after the start, so it applies only to the body writes.
    watch.ReplaceWrite(&WriteNothingButSucceed);
    try {
        client.ContinuePost();
        FAIL() << "not raised";
    } catch (const httpclientexceptionW& error) {
        // The write reported success but wrote nothing, which the client treats as a failed write
        // with code 408 and ends the post.
        EXPECT_EQ(error.GetCode(), 408u);
        EXPECT_STREQ(error.GetMessageText(), L"::InternetWriteFile failed.");
    }
    EXPECT_EQ(watch.Log().writeSizes, std::vector<DWORD>{1});  // one call, not a loop
    EXPECT_FALSE(client.PostStat().IsActive());
    EXPECT_EQ(watch.OpenHandles(), 0u);
}

TEST_F(HttpClientTest, AShortWriteIsContinuedWithTheRest)
{
    WinInetWatch watch;
    CHttpClient client;
    client.AddParam(L"name", L"value-1234");
    client.StartPostContext(server.WideUrl("/").c_str(), 0);
    watch.ReplaceWrite(&WriteThreeBytesAtMost);
    std::vector<std::vector<DWORD>> steps;
    ASSERT_TRUE(PostAll(client, watch, &steps));
    // With writes of at most 3 bytes: "name" takes 3 then 1 and "=" takes 1; the 12-byte value
    // "value%2D1234" is retried with 12, 9, 6 and 3 bytes left; then the response follows.
    EXPECT_EQ(steps, (std::vector<std::vector<DWORD>>{{4, 1, 1}, {12, 9, 6, 3}, {}}));
    ASSERT_TRUE(server.WaitForRequests(1, kWaitMs));
    // The hyphen is sent percent-encoded as %2D.
    EXPECT_EQ(server.Requests()[0].body, "name=value%2D1234");
}
