/*
 * Tests the retrying fetchers against a local HttpServer: FetchUrl, which blocks, and
 * FetchUrlAsync, which reports through a callback. Sequence scripts a server that answers a fixed
 * series of bodies. AsyncResults collects callback outcomes under a mutex so the test thread can
 * wait on a condition variable until enough have arrived. Most tests run the same request both
 * ways against one server and check request counts, which keep accumulating across both runs. The
 * last test runs in a child process because it shuts the network thread down.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "NetTestSupport.h"
#include "net/NetworkThread.h"
#include "net/URLSource2.h"
#include "support/Compress.h"
#include "support/HttpServer.h"

using namespace std::chrono_literals;

namespace {

// Answers the bodies in turn, repeating the last one.
HttpHandler Sequence(std::vector<QByteArray> bodies, HttpHeaders headers = {}) {
    // The counter is shared by every copy of the handler and is atomic, so requests served on
    // different connections each take a distinct position.
    auto next = std::make_shared<std::atomic_int>(0);
    return [=](const HttpRequest&, HttpExchange& ex) {
        // fetch_add returns the count before this request, and clamping holds it at the last
        // index: with three bodies, calls 0, 1, 2 and 3 get bodies 0, 1, 2 and 2.
        const int i = std::min<int>(next->fetch_add(1), static_cast<int>(bodies.size()) - 1);
        ex.respond(200, bodies[static_cast<size_t>(i)], headers);
    };
}

// Collects the outcomes of FetchUrlAsync calls.
class AsyncResults {
public:
    FetchDone callback() {
        // The callback captures this, so the AsyncResults must outlive every fetch it was given.
        // It records the calling thread so tests can check where callbacks ran.
        return [this](UrlResponse&& response, bool ok) {
            std::lock_guard lock(mutex_);
            results_.push_back({std::move(response), ok, std::this_thread::get_id()});
            changed_.notify_all();
        };
    }
    bool waitFor(size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        // Returns false when fewer than count results arrived within the timeout. The predicate
        // also covers spurious wakeups and results that came in before the wait began.
        return changed_.wait_for(lock, timeout, [&] { return results_.size() >= count; });
    }
    struct Result {
        UrlResponse response;
        bool ok;
        std::thread::id thread;
    };
    // Returns a copy taken under the lock, so callers can iterate while late callbacks still
    // append.
    std::vector<Result> results() {
        std::lock_guard lock(mutex_);
        return results_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Result> results_;
};

// With attempts at zero, neither form sends anything. The blocking call returns false, and the
// asynchronous one is accepted but reports failure through its callback.
TEST(FetchUrl, ZeroAttemptsMakesNoRequest) {
    HttpServer server([](const HttpRequest&, HttpExchange& ex) { ex.respond(200, "x"); });
    UrlRequest request = QuickRequest(server.url("/"));
    request.attempts = 0;
    UrlResponse response;
    EXPECT_FALSE(FetchUrl(request, response, 0));

    AsyncResults async;
    ASSERT_TRUE(FetchUrlAsync(request, 0, async.callback()));
    ASSERT_TRUE(async.waitFor(1, 5s));
    EXPECT_FALSE(async.results()[0].ok);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(FetchUrl, RetriesUntilTheAnswerIsValid) {
    const struct {
        const char* name;
        std::vector<QByteArray> bodies;
        uint32_t minValidLength;
        QByteArray retryMarker;
        uint8_t attempts;
        bool ok;
        int requests;
    } cases[] = {
        {"too short, then long", {"short", "long enough body"}, 10, {}, 3, true, 2},
        {"marker twice, then clean", {"busy", "busy", "content"}, 0, "busy", 3, true, 3},
        {"empty body with a marker set", {""}, 0, "busy", 2, false, 2},
        {"always short", {"x"}, 5, {}, 3, false, 3},
        {"first answer fine", {"fine"}, 0, {}, 3, true, 1},
    };
    // requests counts the bodies a fetch consumed before it stopped. For example, 'marker twice'
    // sees busy, busy, content and succeeds on the third request, while an empty body counts as
    // invalid when a marker is set and fails both attempts.
    for (const auto& c : cases) {
        HttpServer server(Sequence(c.bodies));
        UrlRequest request = QuickRequest(server.url("/page"));
        request.minValidLength = c.minValidLength;
        request.retryMarker = c.retryMarker;
        request.attempts = c.attempts;
        UrlResponse response;
        EXPECT_EQ(FetchUrl(request, response, 0), c.ok) << c.name;
        EXPECT_EQ(server.requestCount(), c.requests) << c.name;

        AsyncResults async;
        // A fresh Sequence restarts at the first body, but requestCount keeps counting, hence
        // twice the expected requests after the asynchronous run.
        server.setHandler(Sequence(c.bodies));
        ASSERT_TRUE(FetchUrlAsync(request, 0, async.callback()));
        ASSERT_TRUE(async.waitFor(1, 5s)) << c.name;
        EXPECT_EQ(async.results()[0].ok, c.ok) << c.name << " (async)";
        EXPECT_EQ(server.requestCount(), 2 * c.requests) << c.name << " (async)";
    }
}

TEST(FetchUrl, ValidityIsJudgedOnTheDecodedBody) {
    // The decoded body is 200 bytes, so the single attempt passes only if minValidLength counts
    // decoded bytes.
    const QByteArray plain(200, 'p');
    HttpServer server(Sequence({GzipBytes(plain)}, {{"Content-Encoding", "gzip"}}));
    UrlRequest request = QuickRequest(server.url("/gz"));
    request.extraHeaders = QStringLiteral("Accept-Encoding: gzip");
    request.minValidLength = 100;  // the compressed body is shorter than that
    request.attempts = 1;
    UrlResponse response;
    EXPECT_TRUE(FetchUrl(request, response, 0));
    EXPECT_EQ(response.body, plain);
}

TEST(FetchUrl, DefaultsMakeOneAttemptAndPauseASecond) {
    HttpServer server([](const HttpRequest&, HttpExchange& ex) { ex.reset(); });
    // Built without QuickRequest so the default retry delay applies. The reset connection fails
    // the only attempt, yet the call still takes at least a second.
    UrlRequest request(server.url("/fail"), QString(), 2000);
    UrlResponse response;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(FetchUrl(request, response, 0));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_FALSE(response.error.isEmpty());
}

TEST(FetchUrlAsync, RunsManyTransfersAtOnceOnTheNetworkThread) {
    constexpr int kCount = 40;
    Rendezvous together(kCount);
    HttpServer server([&](const HttpRequest& request, HttpExchange& ex) {
        // Every handler blocks until all 40 have arrived, so a body starting with 'together'
        // proves the transfers were in flight at once rather than queued.
        const bool all = together.arriveAndWait(10s);
        ex.respond(200, (all ? "together " : "alone ") + request.path);
    });
    AsyncResults async;
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(
            FetchUrlAsync(QuickRequest(server.url("/p%1").arg(i), 20000), 3, async.callback()));
    }
    ASSERT_TRUE(async.waitFor(kCount, 30s));
    EXPECT_EQ(together.peak(), kCount);
    for (const auto& result : async.results()) {
        EXPECT_TRUE(result.ok);
        EXPECT_TRUE(result.response.body.startsWith("together /p"));
        // Callbacks run off the submitting thread.
        EXPECT_NE(result.thread, std::this_thread::get_id());
    }
    // One connection per concurrent transfer.
    EXPECT_EQ(server.connectionCount(), kCount);

    // A second round reuses the open connections.
    AsyncResults again;
    server.setHandler([](const HttpRequest&, HttpExchange& ex) { ex.respond(200, "again"); });
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(FetchUrlAsync(QuickRequest(server.url("/q"), 20000), 3, again.callback()));
    }
    ASSERT_TRUE(again.waitFor(15, 30s));
    // Fifteen further requests open no new connection, so the count stays at 40.
    EXPECT_EQ(server.connectionCount(), kCount);
}

TEST(FetchUrlAsync, CancelEndsTransfersAndRetryPauses) {
    HttpServer server([](const HttpRequest& request, HttpExchange& ex) {
        if (request.path == "/stall") {
            ex.stall(10s);
        } else {
            ex.respond(200, "");
        }
    });
    // A single flag is shared by both requests. One store cancels both a transfer stalled
    // mid-exchange and one waiting out a 30-second retry pause after its empty body fails
    // minValidLength.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    UrlRequest stalled = QuickRequest(server.url("/stall"), 20000);
    stalled.cancel = cancel;
    UrlRequest retrying = QuickRequest(server.url("/empty"), 20000);
    retrying.cancel = cancel;
    retrying.minValidLength = 1;
    retrying.attempts = 3;
    retrying.retryDelaySec = 30;
    AsyncResults async;
    ASSERT_TRUE(FetchUrlAsync(stalled, 0, async.callback()));
    ASSERT_TRUE(FetchUrlAsync(retrying, 0, async.callback()));
    // Waiting until both requests reach the server ensures cancellation hits transfers already
    // under way.
    ASSERT_TRUE(server.waitForRequests(2, 5s));
    cancel->store(true);
    // Both callbacks arriving within five seconds shows that neither the 10-second stall nor the
    // 30-second pause was waited out.
    ASSERT_TRUE(async.waitFor(2, 5s));
    for (const auto& result : async.results()) {
        EXPECT_FALSE(result.ok);
    }
}

// After the owner's shutdown a fetch fails cleanly, and an asynchronous one is refused without
// its callback ever running (a callback inside the submitting call would run under the
// submitter's lock).
TEST(NetworkThreadDeathTest, FetchesAfterTheShutdownFailCleanly) {
    // The threadsafe style re-executes the test binary for the child, so the shutdown happens in a
    // fresh process and the other tests keep their network thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 7 only if the first fetch succeeded, the shutdown reported success, the
    // later fetch failed with the Stopped kind, and the asynchronous submission was refused
    // without calling back; otherwise it exits with 8. _Exit skips static destructors and atexit
    // handlers.
    EXPECT_EXIT(
        {
            HttpServer server([](const HttpRequest&, HttpExchange& ex) { ex.respond(200, "x"); });
            UrlResponse response;
            const bool before = FetchUrl(QuickRequest(server.url("/")), response, 0);
            const bool stopped = NetworkThread::ShutdownIfStarted(3s);
            const bool after = FetchUrl(QuickRequest(server.url("/")), response, 0);
            bool ran = false;
            const bool accepted = FetchUrlAsync(QuickRequest(server.url("/")), 0,
                                                [&](UrlResponse&&, bool) { ran = true; });
            std::_Exit(before && stopped && !after && response.errorKind == FetchError::Stopped &&
                               !accepted && !ran
                           ? 7
                           : 8);
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace
