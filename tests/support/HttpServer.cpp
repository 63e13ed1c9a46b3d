/*
 * A loopback HTTP server for tests. One thread accepts connections and starts a thread per
 * connection; that thread reads requests and may start TLS, either at once or after a CONNECT
 * tunnel. It records each request and passes it, with an HttpExchange, to the current handler.
 * Shared holds the state all threads and the test thread touch: handler, recorded requests,
 * counters, TLS context and connection list. One mutex guards it, with condition variables for
 * ending stalls and for waitForRequests. The destructor sets stopping, wakes the accept thread
 * through a pipe, shuts the open sockets down and joins every connection thread.
 */
#include "support/HttpServer.h"

#include "support/TestTls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QList>

#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

// Kept in a std::list so its address stays fixed while its thread holds a reference; done is set
// under the mutex once the thread has finished, letting acceptLoop join and erase it.
struct HttpExchange::Connection {
    int id = 0;
    int fd = -1;  // -1 once closed; changed under the server's mutex
    bool done = false;
    std::thread thread;
    // Once TLS runs on the connection (a tunnel after CONNECT, or a TLS client from the start);
    // used by the connection's thread only.
    SSL* ssl = nullptr;
    QByteArray tunnelHost;  // the host a CONNECT named, without its port
};

struct HttpExchange::Shared {
    int listenFd = -1;
    // A pipe; the destructor writes a byte to its write end so that acceptLoop's poll returns.
    int wakeFds[2] = {-1, -1};
    quint16 port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable stopped;  // wakes stalling handlers
    mutable std::condition_variable arrived;  // wakes waitForRequests
    bool stopping = false;
    // Held through shared_ptr so a connection thread keeps the handler it copied alive even if
    // setHandler replaces it during a request.
    std::shared_ptr<const HttpHandler> handler;
    std::vector<HttpRequest> requests;
    bool recording = true;
    // Counts every request, including those seen while recording is off and those removed by
    // clearRequests.
    int requestCount = 0;
    int connectionCount = 0;
    int tunnelCount = 0;
    std::shared_ptr<TlsServerContext> tls;  // null: the fake hosts' certificate
    std::list<Connection> connections;
    std::thread acceptThread;

    // A connection whose fd is already -1 is left alone, so a second close does nothing. The SSL
    // pointer is taken under the lock, so only one caller frees it.
    void closeConnection(Connection& connection, bool withReset) {
        SSL* ssl = nullptr;
        {
            std::lock_guard lock(mutex);
            if (connection.fd < 0) {
                return;
            }
            ssl = std::exchange(connection.ssl, nullptr);
        }
        // Outside the lock: the closing alert may wait for a peer that reads nothing, until the
        // server's stop shuts the socket down.
        TlsFree(ssl, !withReset);
        std::lock_guard lock(mutex);
        if (withReset) {
            linger option{1, 0};
            // SO_LINGER with a zero timeout makes close send a TCP reset instead of an orderly
            // shutdown.
            setsockopt(connection.fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
        }
        ::close(connection.fd);
        connection.fd = -1;
    }
};

namespace {

// 1 MiB: readUntil gives up once more than this is buffered without the delimiter.
constexpr qsizetype kMaxHead = 1 << 20;

// On a plain socket it loops until every byte is sent; MSG_NOSIGNAL makes a send to a closed peer
// fail instead of raising SIGPIPE. Any failed send returns false.
bool SendAll(HttpExchange::Connection& connection, const char* data, qsizetype size) {
    if (connection.ssl != nullptr) {
        return TlsWrite(connection.ssl, data, size);
    }
    const int fd = connection.fd;
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= sent;
    }
    return true;
}

// Buffered reading from a connection's socket, or from its TLS once that runs.
class Reader {
public:
    explicit Reader(HttpExchange::Connection& connection) : connection_(connection) {}

    // Bytes up to and including the first occurrence of the delimiter.
    std::optional<QByteArray> readUntil(const QByteArray& delimiter, qsizetype maxSize) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype pos = buffer_.indexOf(delimiter, from);
            if (pos >= 0) {
                return take(pos + delimiter.size());
            }
            // The limit is checked after the search, so a match in the chunk that crossed maxSize
            // is still returned.
            if (buffer_.size() > maxSize) {
                return std::nullopt;
            }
            // The next search starts delimiter size minus one before the end, so a delimiter split
            // across two reads is still found; with "\r\n\r\n" and 10 bytes buffered it starts at
            // 7.
            from = std::max<qsizetype>(0, buffer_.size() - delimiter.size() + 1);
            if (!fill()) {
                return std::nullopt;
            }
        }
    }

    // Bytes beyond count stay buffered for the next request on the connection; an end of the
    // connection before count bytes arrive gives nullopt.
    std::optional<QByteArray> readBytes(qsizetype count) {
        while (buffer_.size() < count) {
            if (!fill()) {
                return std::nullopt;
            }
        }
        return take(count);
    }

private:
    // One read of up to 64 KiB, from TLS once it runs, else from the socket; 0 (peer closed) or an
    // error returns false, which ends the current read.
    bool fill() {
        char chunk[65536];
        const ssize_t got = connection_.ssl != nullptr
                                ? TlsRead(connection_.ssl, chunk, sizeof chunk)
                                : ::recv(connection_.fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return false;
        }
        buffer_.append(chunk, got);
        return true;
    }

    QByteArray take(qsizetype count) {
        QByteArray out = buffer_.left(count);
        buffer_.remove(0, count);
        return out;
    }

    HttpExchange::Connection& connection_;
    QByteArray buffer_;
};

// Codes not listed get the generic phrase "Status"; the number itself is sent as given.
const char* ReasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// The request line must split into exactly three space-separated parts, or the request is refused.
// Header lines with no colon, or one at position 0, are skipped; this includes the empty lines
// left by the closing blank line. Repeated names are all kept in order.
bool ParseHead(const QByteArray& head, HttpRequest& request) {
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    const QList<QByteArray> parts = lines.value(0).split(' ');
    if (parts.size() != 3) {
        return false;
    }
    request.method = parts[0];
    request.target = parts[1];
    request.version = parts[2];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) {
            request.headers.emplace_back(lines[i].left(colon), lines[i].mid(colon + 1).trimmed());
        }
    }
    const QByteArray lower = request.target.toLower();
    const qsizetype scheme = lower.indexOf("://");
    if (scheme > 0 && (lower.startsWith("http://") || lower.startsWith("https://"))) {
        request.proxyForm = true;
        qsizetype end = scheme + 3;
        while (end < request.target.size() && request.target[end] != '/' &&
               request.target[end] != '?' && request.target[end] != '#') {
            ++end;
        }
        request.host = request.target.mid(scheme + 3, end - scheme - 3);
        request.path = request.target.mid(end);
        if (!request.path.startsWith('/')) {
            request.path.prepend('/');
        }
    } else {
        request.host = request.header("Host");
        request.path = request.target;
    }
    return true;
}

// Each chunk is a hex size line, with anything after ';' dropped, then that many bytes and a CRLF.
// readBytes takes the data and the CRLF together and left() strips the CRLF; "1a\r\n" reads 26 + 2
// bytes. A zero size ends the data, and trailer lines are then read and dropped up to the blank
// line. A size that is not hex, or an early close, fails the whole body.
std::optional<QByteArray> ReadChunkedBody(Reader& reader) {
    QByteArray body;
    for (;;) {
        const std::optional<QByteArray> sizeLine = reader.readUntil("\r\n", 1024);
        if (!sizeLine) {
            return std::nullopt;
        }
        bool ok = false;
        const qsizetype size = sizeLine->split(';').value(0).trimmed().toLongLong(&ok, 16);
        if (!ok) {
            return std::nullopt;
        }
        if (size == 0) {
            break;
        }
        const std::optional<QByteArray> data = reader.readBytes(size + 2);
        if (!data) {
            return std::nullopt;
        }
        body += data->left(size);
    }
    for (;;) {  // trailer lines up to the blank line
        const std::optional<QByteArray> line = reader.readUntil("\r\n", kMaxHead);
        if (!line || *line == "\r\n") {
            return line ? std::optional<QByteArray>(body) : std::nullopt;
        }
    }
}

// The 100 Continue reply goes out before the body is read, since such a client waits for it; its
// send result is ignored. Chunked wins over Content-Length; with neither, the body stays empty. A
// Content-Length that is not a number converts to 0.
std::optional<HttpRequest> ReadRequest(Reader& reader, HttpExchange::Connection& connection) {
    const std::optional<QByteArray> head = reader.readUntil("\r\n\r\n", kMaxHead);
    HttpRequest request;
    if (!head || !ParseHead(*head, request)) {
        return std::nullopt;
    }
    if (request.header("Expect").toLower().contains("100-continue")) {
        SendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n", 25);
    }
    if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
        std::optional<QByteArray> body = ReadChunkedBody(reader);
        if (!body) {
            return std::nullopt;
        }
        request.body = *body;
    } else if (request.hasHeader("Content-Length")) {
        std::optional<QByteArray> body =
            reader.readBytes(request.header("Content-Length").toLongLong());
        if (!body) {
            return std::nullopt;
        }
        request.body = *body;
    }
    return request;
}

// HTTP/1.0 closes by default unless keep-alive is asked for; any version closes when the
// Connection header contains "close".
bool WantsClose(const HttpRequest& request) {
    const QByteArray connection = request.header("Connection").toLower();
    return connection.contains("close") ||
           (request.version == "HTTP/1.0" && !connection.contains("keep-alive"));
}

}  // namespace

QByteArray HttpRequest::address() const {
    return (tls ? "https://" : "http://") + host + path;
}

// First match, ignoring case; an absent header gives an empty array, so hasHeader tells absent
// from empty.
QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return QByteArray();
}

bool HttpRequest::hasHeader(const QByteArray& name) const {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

HttpExchange::HttpExchange(Shared& server, Connection& connection, HttpRequest request)
    : server_(server), connection_(connection), request_(std::move(request)) {}

// The caller's headers go first. Content-Length comes from the body only when withLength is set
// and the caller gave none. Without a length, the end of the body is marked by closing, so
// "Connection: close" is added and serve ends the connection after the handler. For HEAD the head
// is sent without the body.
bool HttpExchange::respond(int status, const QByteArray& body, const HttpHeaders& headers,
                           bool withLength) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : headers) {
        out += name + ": " + value + "\r\n";
        hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (withLength && !hasLength) {
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    if (!withLength) {
        out += "Connection: close\r\n";
        closeAfter_ = true;
    }
    out += "\r\n";
    if (request_.method != "HEAD") {
        out += body;
    }
    return sendRaw(out);
}

// Marks the exchange answered even when nothing is sent, so serve adds no 404; after close or
// reset it sends nothing and returns false.
bool HttpExchange::sendRaw(const QByteArray& bytes) {
    answered_ = true;
    return !ended_ && SendAll(connection_, bytes.constData(), bytes.size());
}

// Waits on the server's mutex, which is released during the wait; returns false as soon as the
// server is stopping and true when the full time has passed.
bool HttpExchange::stall(std::chrono::milliseconds duration) {
    std::unique_lock lock(server_.mutex);
    return !server_.stopped.wait_for(lock, duration, [this] { return server_.stopping; });
}

// ended_ makes serve leave its loop and turns any later sendRaw into a no-op; the socket closes
// with an orderly shutdown.
void HttpExchange::close() {
    answered_ = true;
    ended_ = true;
    server_.closeConnection(connection_, false);
}

// As close, but the socket ends with a TCP reset.
void HttpExchange::reset() {
    answered_ = true;
    ended_ = true;
    server_.closeConnection(connection_, true);
}

// Port 0 lets the kernel choose, and the choice is read back. The handler is set before the accept
// thread starts, so the first request sees it. Any setup failure throws.
HttpServer::HttpServer(HttpHandler handler) : shared_(std::make_unique<HttpExchange::Shared>()) {
    setHandler(std::move(handler));
    HttpExchange::Shared& s = *shared_;
    s.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(s.listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(s.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.listenFd, 256) != 0 ||
        ::getsockname(s.listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe(s.wakeFds) != 0) {
        throw std::runtime_error("cannot start the test HTTP server");
    }
    s.port = ntohs(address.sin_port);
    s.acceptThread = std::thread([this] { acceptLoop(); });
}

// The order matters. Setting stopping and notifying releases stalling handlers. The wake byte ends
// acceptLoop, so no connection is added once the list is walked. shutdown then unblocks threads
// stuck in a read or write. Only after that are the threads joined and the sockets closed.
HttpServer::~HttpServer() {
    HttpExchange::Shared& s = *shared_;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
    }
    s.stopped.notify_all();
    [[maybe_unused]] const ssize_t written = ::write(s.wakeFds[1], "x", 1);
    s.acceptThread.join();
    {
        std::lock_guard lock(s.mutex);
        for (HttpExchange::Connection& connection : s.connections) {
            if (connection.fd >= 0) {
                ::shutdown(connection.fd, SHUT_RDWR);  // wakes a blocked read or write
            }
        }
    }
    // No lock is needed here: the accept thread has ended, so the list no longer changes.
    for (HttpExchange::Connection& connection : s.connections) {
        connection.thread.join();
        s.closeConnection(connection, false);
    }
    ::close(s.listenFd);
    ::close(s.wakeFds[0]);
    ::close(s.wakeFds[1]);
}

// Blocks in poll on the listener and the wake pipe; a wake byte or a poll error ends the loop,
// while a failed accept just waits for the next connection.
void HttpServer::acceptLoop() {
    HttpExchange::Shared& s = *shared_;
    for (;;) {
        pollfd fds[2] = {{s.listenFd, POLLIN, 0}, {s.wakeFds[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) {
            return;
        }
        const int fd = ::accept4(s.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        const int on = 1;
        // Turns off Nagle's algorithm so small responses go out at once.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::lock_guard lock(s.mutex);
        for (auto it = s.connections.begin(); it != s.connections.end();) {
            // Reaping happens only here, so finished entries stay in the list until the next
            // connection arrives or the destructor runs.
            if (it->done) {  // finished connections are reaped as new ones arrive
                it->thread.join();
                it = s.connections.erase(it);
            } else {
                ++it;
            }
        }
        // id and fd are set before the thread starts, so serve sees them.
        HttpExchange::Connection& connection = s.connections.emplace_back();
        connection.id = ++s.connectionCount;
        connection.fd = fd;
        connection.thread = std::thread([this, &connection] { serve(connection); });
    }
}

namespace {

// Writes to a peer that has gone fail with EPIPE instead of ending the process: OpenSSL writes
// with plain write(). The signal of such a write goes to the writing thread, which ignores it.
void BlockBrokenPipeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// The first byte of a TLS handshake record; a plain HTTP request starts with a letter.
bool StartsWithTls(int fd) {
    unsigned char first = 0;
    // MSG_PEEK leaves the byte for the TLS handshake or for the HTTP reader; a socket that is
    // closed or fails counts as not TLS, and the reader then fails on its own.
    return ::recv(fd, &first, 1, MSG_PEEK) == 1 && first == 0x16;
}

}  // namespace

std::shared_ptr<TlsServerContext> HttpServer::tlsContext() const {
    std::lock_guard lock(shared_->mutex);
    // A context set by setTls applies only to handshakes that start after it is set; with none
    // set, every server uses the fake hosts' context.
    return shared_->tls ? shared_->tls : TlsServerContext::FakeHosts();
}

bool HttpServer::startTls(HttpExchange::Connection& connection) {
    // On failure connection.ssl stays null and the caller ends the connection.
    SSL* ssl = tlsContext()->Accept(connection.fd);
    if (ssl == nullptr) {
        return false;
    }
    connection.ssl = ssl;
    return true;
}

void HttpServer::serve(HttpExchange::Connection& connection) {
    BlockBrokenPipeSignal();
    HttpExchange::Shared& s = *shared_;
    Reader reader(connection);
    // A client whose first byte is a TLS handshake gets TLS at once; a failed handshake skips the
    // loop and closes the connection.
    bool open = !StartsWithTls(connection.fd) || startTls(connection);
    while (open) {
        std::optional<HttpRequest> request = ReadRequest(reader, connection);
        if (!request) {
            break;
        }
        // Only a plain connection opens a tunnel; a CONNECT inside TLS goes to the handler like
        // any other request.
        if (request->method == "CONNECT" && connection.ssl == nullptr) {
            // A tunnel, as a proxy opens one: this server is the far end itself and speaks TLS
            // inside it with its certificate.
            const QByteArray authority = request->target;
            const qsizetype colon = authority.lastIndexOf(':');
            // The port is dropped at the last colon, so "a.test:443" gives "a.test"; an authority
            // with no colon is kept whole.
            connection.tunnelHost = colon > 0 ? authority.left(colon) : authority;
            {
                std::lock_guard lock(s.mutex);
                ++s.tunnelCount;
            }
            const QByteArray established = "HTTP/1.1 200 Connection established\r\n\r\n";
            open = SendAll(connection, established.constData(), established.size()) &&
                   startTls(connection);
            // The loop goes on reading through the new TLS layer with the same Reader.
            continue;
        }
        request->connection = connection.id;
        request->arrived = std::chrono::steady_clock::now();
        if (connection.ssl != nullptr) {
            request->tls = true;
            // A request in a tunnel that has no Host header falls back to the host the CONNECT
            // named.
            if (request->host.isEmpty()) {
                request->host = connection.tunnelHost;
            }
        }
        std::shared_ptr<const HttpHandler> handler;
        {
            std::lock_guard lock(s.mutex);
            // The handler is copied and the request counted and recorded under the lock before the
            // handler runs, so waitForRequests may return while the request is still being
            // handled.
            handler = s.handler;
            ++s.requestCount;
            if (s.recording) {
                s.requests.push_back(*request);
            }
        }
        s.arrived.notify_all();
        HttpExchange exchange(s, connection, std::move(*request));
        try {
            if (*handler) {
                (*handler)(exchange.request(), exchange);
            }
        } catch (...) {
            // A handler that throws closes the connection without a response.
            exchange.close();
        }
        if (!exchange.answered()) {
            exchange.respond(404, "no handler for this request");
        }
        // The connection stays open for further requests unless it was closed or reset, was
        // answered without a length, or the client asked to close.
        if (exchange.ended_ || exchange.closeAfter_ || WantsClose(exchange.request())) {
            break;
        }
    }
    // done is set last and under the lock, so acceptLoop joins only threads that have finished
    // serving.
    s.closeConnection(connection, false);
    std::lock_guard lock(s.mutex);
    connection.done = true;
}

void HttpServer::setHandler(HttpHandler handler) {
    // Requests that arrive afterwards use the new handler; a request being handled keeps its copy.
    auto shared = std::make_shared<const HttpHandler>(std::move(handler));
    std::lock_guard lock(shared_->mutex);
    shared_->handler = std::move(shared);
}

quint16 HttpServer::port() const {
    return shared_->port;
}

QString HttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(shared_->port);
}

std::vector<HttpRequest> HttpServer::requests() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->requests;
}

HttpRequest HttpServer::lastRequest() const {
    std::lock_guard lock(shared_->mutex);
    // An empty HttpRequest when nothing has been recorded.
    return shared_->requests.empty() ? HttpRequest() : shared_->requests.back();
}

void HttpServer::clearRequests() {
    std::lock_guard lock(shared_->mutex);
    // Only the recorded requests go; requestCount keeps counting from where it was.
    shared_->requests.clear();
}

void HttpServer::setRecording(bool on) {
    std::lock_guard lock(shared_->mutex);
    shared_->recording = on;
}

int HttpServer::requestCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->requestCount;
}

void HttpServer::setTls(std::shared_ptr<TlsServerContext> context) {
    std::lock_guard lock(shared_->mutex);
    shared_->tls = std::move(context);
}

int HttpServer::tunnelCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->tunnelCount;
}

int HttpServer::connectionCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->connectionCount;
}

bool HttpServer::waitForRequests(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(shared_->mutex);
    // count is compared with the total requestCount, which includes requests cleared or made while
    // recording was off; returns false on timeout.
    return shared_->arrived.wait_for(lock, timeout, [&] { return shared_->requestCount >= count; });
}
