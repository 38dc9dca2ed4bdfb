#include <winsock2.h>
#include <ws2tcpip.h>

#include "http_test_server.h"

#include "child_process.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

namespace {

const DWORD kPollMs = 50;         // how often a waiting thread looks at the stop flag
const DWORD kIdleLimitMs = 10000;  // a connection that sends nothing this long is closed
const DWORD kLingerMs = 2000;      // time given to the client to close first after an answer
// A head that passes this size without its blank line ends the connection unanswered.
const size_t kLongestHeader = 64 * 1024;
// One send call is given at most this many bytes.
const size_t kSendPiece = 64 * 1024;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const char* ReasonPhrase(int status)
{
    // A status that is not listed gets the generic phrase "Status", while the number itself still
    // goes out.
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Waits until the socket can be read; false when the stop flag was raised or
// the time ran out.
bool WaitReadable(SOCKET socket, DWORD timeoutMs, const std::atomic<bool>& stopping)
{
    // Each round waits at most kPollMs, so a raised stop flag is seen within one slice. The time
    // counts slices rather than the clock: 10000 ms is 200 rounds. A select error (a negative
    // count) ends the wait with false.
    for (DWORD waited = 0; waited < timeoutMs && !stopping; waited += kPollMs) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(socket, &set);
        timeval slice = {0, static_cast<long>(kPollMs) * 1000};
        int ready = select(0, &set, nullptr, nullptr, &slice);
        if (ready != 0)
            return ready > 0;
    }
    return false;
}

// Sleeps in short slices; false when the stop flag was raised.
bool Pause(DWORD ms, const std::atomic<bool>& stopping)
{
    for (DWORD slept = 0; slept < ms; slept += kPollMs) {
        if (stopping)
            return false;
        // The last slice is shortened: Pause(120) sleeps 50, 50 and 20 ms.
        Sleep(std::min(kPollMs, ms - slept));
    }
    return !stopping;
}

bool SendAll(SOCKET socket, const char* bytes, size_t count, const std::atomic<bool>& stopping)
{
    while (count > 0 && !stopping) {
        int piece = static_cast<int>(std::min(count, kSendPiece));
        // send may take fewer bytes than it was given, so the loop moves on by what was actually
        // sent. A stop leaves bytes unsent, and the result is false.
        int sent = send(socket, bytes, piece, 0);
        if (sent <= 0)
            return false;
        bytes += sent;
        count -= static_cast<size_t>(sent);
    }
    return count == 0;
}

// The request line and the header lines of `head` (without its blank line).
void ParseHead(const std::string& head, HttpRequest& request)
{
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    size_t firstBlank = requestLine.find(' ');
    // Example: "GET /a?b HTTP/1.1" gives the method GET, the target /a?b and the version HTTP/1.1.
    // For "GET /x" the second blank is missing, the length passed to substr is huge, and the
    // target runs to the end of the line while the version stays empty.
    size_t secondBlank = requestLine.find(' ', firstBlank == std::string::npos ? 0 : firstBlank + 1);
    request.method = requestLine.substr(0, firstBlank);
    if (firstBlank != std::string::npos)
        request.target = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    if (secondBlank != std::string::npos)
        request.version = requestLine.substr(secondBlank + 1);

    // Lines without a colon are skipped. Blanks and tabs after the colon are stripped, and
    // trailing ones are kept. Repeated names are all kept in order.
    while (lineEnd != std::string::npos && lineEnd + 2 < head.size()) {
        size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos
                                                                           : lineEnd - start);
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        size_t valueStart = line.find_first_not_of(" \t", colon + 1);
        request.headers.emplace_back(line.substr(0, colon),
                                     valueStart == std::string::npos ? std::string()
                                                                     : line.substr(valueStart));
    }
}

size_t AnnouncedBodyLength(const HttpRequest& request)
{
    std::string length = request.Header("Content-Length");
    // A missing header, or a value that does not start with digits, counts as no body.
    return length.empty() ? 0 : static_cast<size_t>(std::strtoull(length.c_str(), nullptr, 10));
}

bool NamesHeader(const HttpAnswer& answer, const std::string& name)
{
    std::string prefix = Lower(name) + ":";
    for (const std::string& line : answer.headers) {
        if (Lower(line).compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

std::string AnswerBytes(const HttpAnswer& answer, const std::string& location)
{
    // RedirectToSelf forces a 301 whose Location is this request's own URL, so a client that
    // follows redirects loops.
    int status = answer.fault == HttpFault::RedirectToSelf ? 301 : answer.status;
    // A statusLine set in the answer is sent verbatim in place of the built one.
    std::string bytes = answer.statusLine.empty()
                            ? "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status)
                            : answer.statusLine;
    bytes += "\r\n";
    if (answer.fault == HttpFault::RedirectToSelf)
        bytes += "Location: " + location + "\r\n";
    // announcedLength wins when it is zero or more, so an answer can claim a length its body does
    // not have. Otherwise the contentLength flag announces the real size. With neither, there is
    // no length, and the end of the body is marked by the close.
    if (answer.announcedLength >= 0)
        bytes += "Content-Length: " + std::to_string(answer.announcedLength) + "\r\n";
    else if (answer.contentLength)
        bytes += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    for (const std::string& line : answer.headers)
        bytes += line + "\r\n";
    // Connection: close is added unless the answer names its own Connection header; each
    // connection serves exactly one request either way.
    if (!NamesHeader(answer, "Connection"))
        bytes += "Connection: close\r\n";
    bytes += "\r\n";
    bytes += answer.body;
    return bytes;
}

void ResetConnection(SOCKET socket)
{
    // Lingering on with a zero timeout makes closesocket abort the connection, which the client
    // sees as a reset rather than an orderly close.
    linger abort = {1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
    closesocket(socket);
}

// Lets the client close first, so the server's port is not left waiting.
void CloseGracefully(SOCKET socket, const std::atomic<bool>& stopping)
{
    // After its half is shut, the server reads and discards until the client closes, an error
    // comes, the stop flag rises, or kLingerMs pass.
    shutdown(socket, SD_SEND);
    char sink[4096];
    const ULONGLONG deadline = GetTickCount64() + kLingerMs;
    for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
        if (!WaitReadable(socket, static_cast<DWORD>(deadline - now), stopping) ||
            recv(socket, sink, sizeof sink, 0) <= 0)
            break;
    }
    closesocket(socket);
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const
{
    // Names match without case, and the first match wins. A missing header and an empty value both
    // give an empty string, which HasHeader tells apart.
    std::string wanted = Lower(name);
    for (const auto& header : headers) {
        if (Lower(header.first) == wanted)
            return header.second;
    }
    return std::string();
}

bool HttpRequest::HasHeader(const std::string& name) const
{
    std::string wanted = Lower(name);
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return Lower(header.first) == wanted; });
}

HttpTestServer::HttpTestServer() : m_defaultAnswer(std::make_shared<HttpAnswer>())
{
    WSADATA data;
    m_winsockReady = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

HttpTestServer::~HttpTestServer()
{
    Stop();
    if (m_winsockReady)
        WSACleanup();
}

bool HttpTestServer::Start(unsigned short port)
{
    // A server that already listens, or whose Winsock start failed, refuses to start.
    if (!m_winsockReady || m_listener != INVALID_SOCKET)
        return false;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET)
        return false;
    // One listener per port: never share it with another server by accident.
    BOOL exclusive = TRUE;
    setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
               sizeof exclusive);

    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Only the loopback address is bound, so no other machine can reach the server.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, SOMAXCONN) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(listener);
        return false;
    }
    m_listener = listener;
    m_port = ntohs(address.sin_port);
    // The stop flag is lowered again, so a server that was stopped can be started anew.
    m_stopping = false;
    m_acceptor = std::thread(&HttpTestServer::AcceptLoop, this);
    return true;
}

void HttpTestServer::Stop()
{
    if (m_listener == INVALID_SOCKET)
        return;
    // The flag goes up before the join, so the accept loop leaves within one poll slice, and the
    // connection threads see it in their own waits.
    m_stopping = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    closesocket(static_cast<SOCKET>(m_listener));
    m_listener = INVALID_SOCKET;

    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The threads are taken out under the lock but joined outside it, since Serve needs the
        // mutex in AnswerFor and Record to finish. The accept thread has already ended, so no
        // thread is added meanwhile.
        connections.swap(m_connections);
    }
    for (std::thread& connection : connections)
        connection.join();
}

std::string HttpTestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::wstring HttpTestServer::WideUrl(const std::string& path) const
{
    std::string url = Url(path);
    return std::wstring(url.begin(), url.end());
}

void HttpTestServer::SetDefaultAnswer(const HttpAnswer& answer)
{
    // Each answer is shared and const. A connection that has already looked up its answer keeps
    // that copy, so replacing the answer does not change a reply in progress.
    auto shared = std::make_shared<const HttpAnswer>(answer);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultAnswer = shared;
}

void HttpTestServer::SetAnswer(const std::string& path, const HttpAnswer& answer)
{
    auto shared = std::make_shared<const HttpAnswer>(answer);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[path] = shared;
}

void HttpTestServer::ServeBytes(const std::string& path, std::string bytes, bool contentLength)
{
    HttpAnswer answer;
    answer.body = std::move(bytes);
    answer.contentLength = contentLength;
    SetAnswer(path, answer);
}

std::vector<HttpRequest> HttpTestServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

size_t HttpTestServer::RequestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

bool HttpTestServer::WaitUntilHeld(DWORD timeoutMs) const
{
    // m_held is raised by a Drip connection while it waits at its holdAtByte.
    return WaitUntil([this] { return m_held.load(); }, timeoutMs);
}

bool HttpTestServer::WaitForRequests(size_t count, DWORD timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counts every request recorded since start; the predicate's value when the time runs out is
    // the result.
    return m_requestArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_requests.size() >= count; });
}

void HttpTestServer::AcceptLoop()
{
    while (!m_stopping) {
        // The loop goes round on a timeout as well, and it re-checks the stop flag each time.
        if (!WaitReadable(static_cast<SOCKET>(m_listener), kPollMs, m_stopping))
            continue;
        SOCKET connection = accept(static_cast<SOCKET>(m_listener), nullptr, nullptr);
        if (connection == INVALID_SOCKET)
            continue;
        ++m_connectionCount;
        // The lock is held while the thread is created, so a Serve that needs the mutex waits
        // until its thread is in the list.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.emplace_back(&HttpTestServer::Serve, this, connection);
    }
}

std::shared_ptr<const HttpAnswer> HttpTestServer::AnswerFor(const std::string& target) const
{
    // The query is cut off before lookup, so "/f?x=1" finds the answer set for "/f". An unknown
    // path gets the default answer, which starts as a default HttpAnswer.
    std::string path = target.substr(0, target.find('?'));
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_answers.find(path);
    return found != m_answers.end() ? found->second : m_defaultAnswer;
}

void HttpTestServer::Record(HttpRequest request)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(std::move(request));
    }
    // Waiters are woken after the lock is released, so they can take it at once.
    m_requestArrived.notify_all();
}

void HttpTestServer::Serve(uintptr_t socket)
{
    const SOCKET connection = static_cast<SOCKET>(socket);
    HttpRequest request;
    char buffer[16384];
    auto receive = [&]() {
        if (!WaitReadable(connection, kIdleLimitMs, m_stopping))
            return false;
        int n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        request.raw.append(buffer, static_cast<size_t>(n));
        return true;
    };

    // The request line and the header.
    size_t headEnd = std::string::npos;
    while ((headEnd = request.raw.find("\r\n\r\n")) == std::string::npos) {
        // A head that grows past the limit, or a connection that goes idle or closed first, ends
        // without an answer. Whatever arrived is still recorded, unless nothing arrived at all.
        if (request.raw.size() > kLongestHeader || !receive()) {
            if (!request.raw.empty())
                Record(request);
            closesocket(connection);
            return;
        }
    }
    ParseHead(request.raw.substr(0, headEnd), request);
    std::shared_ptr<const HttpAnswer> answer = AnswerFor(request.target);

    const size_t bodyStart = headEnd + 4;
    const size_t bodyLength = AnnouncedBodyLength(request);
    // CloseMidRequest does not wait for the body, so only the body bytes that came with the head
    // are recorded, and complete is false when more were announced.
    if (answer->fault != HttpFault::CloseMidRequest) {
        while (request.raw.size() - bodyStart < bodyLength && receive()) {
        }
    }
    // Bytes beyond the announced length are left out of the body; bodyStart never passes the
    // data's size, since the blank line was found in it.
    request.body = request.raw.substr(bodyStart, bodyLength);
    request.complete = request.raw.size() - bodyStart >= bodyLength;
    // The Location keeps the full target, query included.
    const std::string location = Url(request.target);
    // The request is recorded before any byte of the answer goes out, so a test waiting in
    // WaitForRequests sees it before the client has its reply.
    Record(request);

    const std::string bytes = AnswerBytes(*answer, location);
    switch (answer->fault) {
    case HttpFault::CloseMidRequest:
        closesocket(connection);
        return;
    case HttpFault::Reset:
        ResetConnection(connection);
        return;
    case HttpFault::Stall:
        Pause(answer->stallMs, m_stopping);
        closesocket(connection);
        return;
    case HttpFault::CutShort:
        // At most cutAfterBytes of the whole answer go out, head included, and then the connection
        // closes.
        SendAll(connection, bytes.data(), std::min(bytes.size(), answer->cutAfterBytes), m_stopping);
        closesocket(connection);
        return;
    case HttpFault::Drip:
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Drip sends one byte at a time with intervalMs between them. At holdAtByte it raises
            // m_held and waits until m_released is raised or the server stops. Example: with
            // holdAtByte 10, bytes 0 to 9 go out, then the sending stops until release. The flag
            // drops again at the next byte.
            m_held = i == answer->holdAtByte;
            while (m_held && !m_released && Pause(kPollMs, m_stopping)) {
            }
            if (!SendAll(connection, &bytes[i], 1, m_stopping) ||
                !Pause(answer->intervalMs, m_stopping))
                break;
        }
        // Drip, None and RedirectToSelf end in the graceful close below; the other faults return
        // after closing at once.
        break;
    case HttpFault::None:
    case HttpFault::RedirectToSelf:
        SendAll(connection, bytes.data(), bytes.size(), m_stopping);
        break;
    case HttpFault::Endless:
        // After the full answer, the body is sent again every intervalMs until the server stops or
        // a send fails. An empty body is sent only once.
        if (SendAll(connection, bytes.data(), bytes.size(), m_stopping) && !answer->body.empty()) {
            while (Pause(answer->intervalMs, m_stopping) &&
                   SendAll(connection, answer->body.data(), answer->body.size(), m_stopping)) {
            }
        }
        closesocket(connection);
        return;
    }
    CloseGracefully(connection, m_stopping);
}
