/*
 * Serves the fake answers over a local HTTP server. Each request becomes a FakeRequest, is
 * answered by Answer under the current options, may be changed by a queued override, is counted by
 * kind, and is then sent by Send. Send also plays out the faults: stalls, resets, short or endless
 * bodies and paced transfers. Options and overrides are shared under one mutex, while the counters
 * and the last-activity time are atomics. HttpProxyGuard sets the process's proxy variables for
 * its lifetime and restores the old values when it ends.
 */
#include "fakeservice/FakeService.h"

#include "fakeservice/FakeAnswer.h"
#include "fakeservice/PictureStream.h"

#include <cstdlib>

namespace {

// A stalled reply waits this long at most; stopping the server ends the wait earlier.
constexpr std::chrono::minutes kStallLimit{30};

// Any status other than 200 gets the reason phrase "Status". Content-Length is always the full
// body size, so cut replies announce more bytes than they send.
QByteArray HeadBlock(const FakeReply& reply) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) +
                      (reply.status == 200 ? " OK\r\n" : " Status\r\n");
    for (const auto& [name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
    }
    return head + "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
}

// Header names compare case-insensitively, as HTTP treats them.
bool HasHeader(const FakeReply& reply, const QByteArray& name) {
    for (const auto& header : reply.headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// The reply's headers (and "Connection: close" when they announce no length), then its body over
// and over until the client gives up or the server stops.
void SendEndless(const FakeReply& reply, HttpExchange& exchange) {
    // The status line says OK whatever the status is.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " OK\r\n";
    for (const auto& [name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
    }
    if (!HasHeader(reply, "Content-Length")) {
        head += "Connection: close\r\n";
    }
    bool open = exchange.sendRaw(head + "\r\n");
    // The zero-length stall is used only for its result, which ends the loop once it is false. An
    // empty body stops at once instead of looping.
    while (open && !reply.body.isEmpty() && exchange.stall(std::chrono::milliseconds(0))) {
        open = exchange.sendRaw(reply.body);
    }
    exchange.close();
}

// The head, then the body in pieces of 16 KiB at the reply's rate.
void SendPaced(const FakeReply& reply, HttpExchange& exchange) {
    constexpr qsizetype kPiece = 16 * 1024;
    // The pause is 16000 / kibPerSec ms, with a floor of 1: at 160 KiB/s, each piece waits 100 ms.
    // kibPerSec must be above 0, as Send ensures.
    const auto pause =
        std::chrono::milliseconds(std::max<qint64>(kPiece * 1000 / 1024 / reply.kibPerSec, 1));
    QByteArray head = HeadBlock(reply);
    bool open = exchange.sendRaw(head);
    for (qsizetype at = 0; open && at < reply.body.size(); at += kPiece) {
        // The stall both paces the pieces and stops the loop when it fails.
        open = exchange.stall(pause) && exchange.sendRaw(reply.body.mid(at, kPiece));
    }
    exchange.close();
}

void Send(const FakeReply& reply, HttpExchange& exchange) {
    // Latency is waited before any byte goes out; if the wait fails, the connection closes
    // unanswered.
    if (reply.latencyMs > 0 && !exchange.stall(std::chrono::milliseconds(reply.latencyMs))) {
        exchange.close();
        return;
    }
    // A streamed reply skips the fault switch entirely.
    if (reply.stream) {
        if (!SendStreamed(reply, exchange)) {
            exchange.close();
        }
        return;
    }
    // The head announces the whole body, but only its first faultAfter bytes follow, for the
    // cut-body faults below.
    const QByteArray part = HeadBlock(reply) + reply.body.left(reply.faultAfter);
    switch (reply.fault) {
        case FakeFault::None:
        case FakeFault::BrokenEncoding:  // the body itself is broken; it goes out whole
        case FakeFault::CutEncoding:
            if (reply.kibPerSec > 0) {
                SendPaced(reply, exchange);
            } else {
                exchange.respond(reply.status, reply.body, reply.headers);
            }
            break;
        case FakeFault::StallBeforeHeaders:
            // Nothing at all is sent before the wait.
            exchange.stall(kStallLimit);
            exchange.close();
            break;
        case FakeFault::StallMidBody:
            exchange.sendRaw(part);
            exchange.stall(kStallLimit);
            exchange.close();
            break;
        case FakeFault::ResetMidBody:
            exchange.sendRaw(part);
            exchange.reset();
            break;
        case FakeFault::ShortBody:
            exchange.sendRaw(part);
            exchange.close();
            break;
        case FakeFault::EndlessBody:
            SendEndless(reply, exchange);
            break;
    }
}

// The steady clock as a plain tick count, so it fits in an atomic; lastActivity() turns it back
// into a time point.
std::chrono::steady_clock::rep Now() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

}  // namespace

FakeService::FakeService(const FakeOptions& options)
    : options_(options),
      lastActivity_(Now()),
      server_([this](const HttpRequest& request, HttpExchange& exchange) {
          handle(request, exchange);
      }) {}

// Growth is process-wide, so destroying a service clears it for every set, not only for the ones
// this service grew.
FakeService::~FakeService() {
    ClearFakeGrowth();
}

void FakeService::grow(const QString& setName, const FakeGrowth& growth) {
    SetFakeGrowth(setName, growth);
}

FakeOptions FakeService::options() const {
    std::lock_guard lock(mutex_);
    // Returns a copy under the lock, so a request works with one consistent set of options.
    return options_;
}

void FakeService::setOptions(const FakeOptions& options) {
    std::lock_guard lock(mutex_);
    options_ = options;
}

int FakeService::requestCount(FakePathKind kind) const {
    // Counters are indexed by the numeric value of the kind.
    return counts_[static_cast<size_t>(kind)].load();
}

int FakeService::totalRequests() const {
    int total = 0;
    for (const std::atomic<int>& count : counts_) {
        total += count.load();
    }
    return total;
}

void FakeService::resetCounters() {
    for (std::atomic<int>& count : counts_) {
        count = 0;
    }
}

std::chrono::steady_clock::time_point FakeService::lastActivity() const {
    return std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(lastActivity_.load()));
}

void FakeService::touch() {
    lastActivity_ = Now();
}

// Overrides stay in the order they were added; the first match wins.
void FakeService::overrideNext(const FakeOverride& override) {
    std::lock_guard lock(mutex_);
    overrides_.push_back(override);
}

// A match needs the reply's kind and a piece of the request target. A content type replaces the
// header, and the body too when one is given. BrokenEncoding and CutEncoding spoil the body but
// still send it whole. Other faults make Send cut the body half way. Anything else turns the reply
// into a plain status page.
bool FakeService::TakeOverride(const FakeRequest& request, FakeReply& reply) {
    std::lock_guard lock(mutex_);
    for (auto it = overrides_.begin(); it != overrides_.end(); ++it) {
        if (it->kind != reply.kind || !request.target.contains(it->targetContains)) {
            continue;
        }
        if (!it->contentType.isEmpty()) {
            reply.setHeader("Content-Type", it->contentType);
            if (!it->body.isEmpty()) {
                reply.body = it->body;
                reply.stream.reset();
            }
        } else if (it->fault == FakeFault::BrokenEncoding) {
            // Garbage in the middle of the encoded body: whole, but it does not decode.
            const qsizetype from = std::min<qsizetype>(reply.body.size() / 2, 20);
            reply.body.replace(from, std::min<qsizetype>(32, reply.body.size() - from),
                               QByteArray(32, '\x55'));
        } else if (it->fault == FakeFault::CutEncoding) {
            // A complete answer whose compressed stream stops half way.
            reply.body = reply.body.left(reply.body.size() / 2);
        } else if (it->fault != FakeFault::None) {
            reply.fault = it->fault;
            // The stream is dropped so Send reaches the fault switch.
            reply.faultAfter = reply.body.size() / 2;
            reply.stream.reset();
        } else {
            reply = StatusReply(reply, *it);
        }
        // times counts remaining uses; an override added with times of 1 or less is used once.
        if (--it->times <= 0) {
            overrides_.erase(it);
        }
        return true;
    }
    return false;
}

// Keeps only the kind and latency of the original; its headers, stream and rate are dropped.
FakeReply FakeService::StatusReply(const FakeReply& original, const FakeOverride& override) {
    FakeReply replaced;
    replaced.kind = original.kind;
    replaced.status = override.status;
    replaced.latencyMs = original.latencyMs;
    replaced.setHeader("Content-Type", "text/html; charset=utf-8");
    if (!override.retryAfter.isEmpty()) {
        replaced.setHeader("Retry-After", override.retryAfter);
    }
    replaced.body = "<html><body>status " + QByteArray::number(override.status) + "</body></html>";
    return replaced;
}

void FakeService::handle(const HttpRequest& request, HttpExchange& exchange) {
    // Activity is marked before and after, so a long send shows up at both ends.
    touch();
    FakeRequest fake;
    fake.method = request.method;
    fake.host = request.host;
    fake.target = request.path;
    fake.headers = request.headers;
    fake.body = request.body;
    // Options are copied once, so a concurrent setOptions cannot change a reply half way.
    FakeReply reply = Answer(fake, options());
    TakeOverride(fake, reply);
    // Counted after the override; a status override keeps the kind.
    ++counts_[static_cast<size_t>(reply.kind)];
    Send(reply, exchange);
    touch();
}

HttpProxyGuard::HttpProxyGuard(const QString& proxyUrl) {
    // Saves every variable it may change, set or not, so the destructor can restore or unset each
    // one.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY", "QUORVIX_CA_BUNDLE"}) {
        const char* value = std::getenv(name);
        saved_.emplace_back(name, value ? std::optional<QByteArray>(value) : std::nullopt);
    }
    const QByteArray proxy = proxyUrl.toUtf8();
    const QByteArray caFile = TestCaBundleFile().toLocal8Bit();  // made before the first tunnel
    setenv("http_proxy", proxy.constData(), 1);
    setenv("https_proxy", proxy.constData(), 1);
    setenv("QUORVIX_CA_BUNDLE", caFile.constData(), 1);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    // The other spellings are removed so they cannot disagree with the values set above.
    for (const char* name : {"HTTPS_PROXY", "all_proxy", "ALL_PROXY", "NO_PROXY"}) {
        unsetenv(name);
    }
}

HttpProxyGuard::~HttpProxyGuard() {
    // Variables that were unset before are unset again, not set to empty.
    for (const auto& [name, value] : saved_) {
        if (value) {
            setenv(name, value->constData(), 1);
        } else {
            unsetenv(name);
        }
    }
}
