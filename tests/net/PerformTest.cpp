/*
 * Tests single exchanges through UrlResponse::Perform against a local HttpServer whose handlers
 * script raw responses, including stalls, resets and bodies split over several writes. Each test
 * checks what Perform returns and what it leaves in the response: body, statusCode, header block,
 * error text and error kind, and for saved files the bytes on disk. The cases cover headers sent,
 * content decoding, the connect and read time-outs, size limits, begin and end markers, redirects,
 * proxy use, connection reuse and cancellation.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "NetTestSupport.h"
#include "net/URLSource2.h"
#include "support/Compress.h"
#include "support/HttpServer.h"
#include "support/TempDir.h"
#include "text/StringCtrl.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kLongStall = 10s;  // far beyond every time-out used here

// Fills size bytes with the alphabet repeating, so byte 27 is 'b'. The varying pattern makes a cut
// or shifted body show up in comparisons.
QByteArray Pattern(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('a' + i % 26);
    }
    return bytes;
}

// Elapsed wall time in fractional seconds, for the upper bounds that show a stall was not waited
// out.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Perform, SendsAgentReloadAndExtraHeaders) {
    HttpServer server([](const HttpRequest&, HttpExchange& ex) { ex.respond(200, "ok"); });
    UrlRequest request = QuickRequest(server.url("/page"));
    // Two headers joined by CRLF in extraHeaders arrive at the server as two separate request
    // headers.
    request.extraHeaders = QStringLiteral("Accept-Encoding: gzip, deflate\r\nReferer: http://r/");
    UrlResponse response;
    ASSERT_TRUE(response.Perform(request, 0));
    HttpRequest seen = server.lastRequest();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.path, "/page");
    EXPECT_EQ(seen.header("User-Agent"),
              "Mozilla/5.0 (Windows NT 5.1) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/44.0.12.87 Safari/537.36");
    EXPECT_EQ(seen.header("Cache-Control"), "no-cache");
    EXPECT_EQ(seen.header("Accept-Encoding"), "gzip, deflate");
    EXPECT_EQ(seen.header("Referer"), "http://r/");

    // FETCH_NO_RELOAD drops the no-cache header that flags 0 sends.
    ASSERT_TRUE(response.Perform(request, FETCH_NO_RELOAD));
    EXPECT_FALSE(server.lastRequest().hasHeader("Cache-Control"));
}

TEST(Perform, DecodesTheBodyAsItArrivesAndReportsTheHeaderBlock) {
    const QByteArray packed = GzipBytes("<html>中文</html>tail");
    HttpServer server([&](const HttpRequest&, HttpExchange& ex) {
        ex.respond(200, packed, {{"Content-Encoding", "gzip"}, {"X-Page", "1"}});
    });
    UrlRequest request = QuickRequest(server.url("/gz"));
    request.extraHeaders = QStringLiteral("Accept-Encoding: gzip, deflate");
    request.endMarker = "</html>";  // applied to the decoded bytes as they arrive
    UrlResponse response;
    ASSERT_TRUE(response.Perform(request, 0));
    EXPECT_EQ(server.lastRequest().header("Accept-Encoding"), "gzip, deflate");
    // The decoded body stops before the marker, so both the marker and the trailing text are
    // absent.
    EXPECT_EQ(response.body, QStringLiteral("<html>中文").toUtf8());
    EXPECT_EQ(response.statusCode, 200);
    // The header block is kept raw, from the status line through the blank line that ends it.
    EXPECT_TRUE(response.headers.startsWith(QStringLiteral("HTTP/1.1 200 OK\r\n")));
    EXPECT_TRUE(response.headers.contains(QStringLiteral("X-Page: 1\r\n")));
    EXPECT_TRUE(response.headers.endsWith(QStringLiteral("\r\n\r\n")));
}

// What arrives in a content encoding: decoded for pages, a failure when it does not decode, and
// as stored for a saved file (a picture asks for no encoding).
TEST(Perform, ContentEncodingsOfPagesAndPictures) {
    // Repeating a short page 300 times gives a body that compresses well and is long enough to
    // damage in the middle.
    const QByteArray plain = QByteArray("<p>page</p>").repeated(300);
    QByteArray broken = GzipBytes(plain);
    // Overwrites the 40 bytes starting at offset 20 of the compressed stream, so the gzip data no
    // longer decodes.
    broken.replace(20, 40, QByteArray(40, '\x55'));
    const struct {
        const char* name;
        QByteArray body;
        const char* encoding;
        bool ok;
        FetchError kind;
    } cases[] = {
        {"gzip", GzipBytes(plain), "gzip", true, FetchError::None},
        {"deflate", ZlibBytes(plain), "deflate", true, FetchError::None},
        {"broken gzip", broken, "gzip", false, FetchError::Decoding},
        {"garbage as deflate", QByteArray("no deflate at all"), "deflate", false,
         FetchError::Decoding},
        {"raw deflate", RawDeflateBytes(plain), "deflate", true, FetchError::None},
        // A whole answer whose compressed stream stops half way: the rest of the page is missing.
        {"cut gzip", GzipBytes(plain).left(GzipBytes(plain).size() / 2), "gzip", false,
         FetchError::Decoding},
        {"cut deflate", ZlibBytes(plain).left(ZlibBytes(plain).size() / 2), "deflate", false,
         FetchError::Decoding},
        {"unknown encoding", QByteArray("??"), "br", false, FetchError::Decoding},
    };
    TempDir dir;
    for (const auto& c : cases) {
        HttpServer server([&](const HttpRequest&, HttpExchange& ex) {
            ex.respond(200, c.body, {{"Content-Encoding", c.encoding}});
        });
        UrlRequest page = QuickRequest(server.url("/page"));
        page.extraHeaders = QStringLiteral("Accept-Encoding: gzip, deflate");
        UrlResponse response;
        EXPECT_EQ(response.Perform(page, 0), c.ok) << c.name;
        EXPECT_EQ(response.errorKind, c.kind) << c.name;
        if (c.ok) {
            EXPECT_EQ(response.body, plain) << c.name;
        }

        // A request with savePath sends no Accept-Encoding and writes the bytes exactly as served.
        // Every case therefore succeeds here, including the broken and unknown encodings that fail
        // as pages.
        UrlRequest picture = page;
        picture.savePath = dir.file(QString::fromLatin1(c.name) + QStringLiteral(".jpg"));
        ASSERT_TRUE(response.Perform(picture, 0)) << c.name << response.error.toStdString();
        EXPECT_FALSE(server.lastRequest().hasHeader("Accept-Encoding")) << c.name;
        EXPECT_EQ(dir.read(QString::fromLatin1(c.name) + QStringLiteral(".jpg")), c.body) << c.name;
    }
}

TEST(Perform, StallBeforeHeadersFailsAfterTheConnectTimeout) {
    HttpServer server([](const HttpRequest&, HttpExchange& ex) { ex.stall(kLongStall); });
    UrlRequest request = QuickRequest(server.url("/slow"));
    // The server never sends headers, so only the 300 ms connect limit can end this exchange; the
    // read limit is 20 seconds.
    request.connectTimeoutMs = 300;
    request.readTimeoutMs = 20000;
    UrlResponse response;
    response.headers = QStringLiteral("previous");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(response.Perform(request, 0));
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_EQ(response.error, QStringLiteral("timed out"));
    EXPECT_EQ(response.statusCode, 0);
    // A failure before any header block leaves headers untouched and statusCode at zero.
    EXPECT_EQ(response.headers, QStringLiteral("previous"));  // no header block arrived
}

TEST(Perform, StallMidBodyFailsAfterTheReadTimeoutKeepingWhatArrived) {
    HttpServer server([](const HttpRequest&, HttpExchange& ex) {
        ex.sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nfirst part");
        ex.stall(kLongStall);
    });
    UrlRequest request = QuickRequest(server.url("/body"));
    request.connectTimeoutMs = 20000;
    // Headers and part of the body arrive, then nothing, so the 300 ms read limit ends the
    // exchange.
    request.readTimeoutMs = 300;
    UrlResponse response;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(response.Perform(request, 0));
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_EQ(response.error, QStringLiteral("timed out"));
    // What arrived before the stall stays in the body even though the call fails.
    EXPECT_EQ(response.body, "first part");
    EXPECT_EQ(response.statusCode, 200);
}

// The limits bound each step without progress, never the whole exchange.
TEST(Perform, SlowButSteadyExchangesSucceed) {
    // The whole exchange takes about 150 + 150 + 10 × 60 = 900 ms, more than twice either 400 ms
    // limit. It succeeds because no single wait exceeds 150 ms.
    HttpServer server([](const HttpRequest&, HttpExchange& ex) {
        ex.stall(150ms);  // waiting for the response, within the connect limit
        ex.sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
        ex.stall(150ms);  // after the headers, the read limit applies
        for (char c : QByteArray("0123456789")) {
            ex.sendRaw(QByteArray(1, c));
            ex.stall(60ms);
        }
    });
    UrlRequest request = QuickRequest(server.url("/steady"));
    request.connectTimeoutMs = 400;
    request.readTimeoutMs = 400;
    UrlResponse response;
    ASSERT_TRUE(response.Perform(request, 0)) << response.error.toStdString();
    EXPECT_EQ(response.body, "0123456789");
}

TEST(Perform, ConnectionResetFails) {
    HttpServer server([](const HttpRequest&, HttpExchange& ex) {
        // Only 4 of the 5000 announced bytes arrive before the reset.
        ex.sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nsome");
        ex.reset();
    });
    UrlResponse response;
    EXPECT_FALSE(response.Perform(QuickRequest(server.url("/reset")), 0));
    EXPECT_EQ(response.error, QStringLiteral("connection reset"));
}

TEST(Perform, RefusedConnectionFails) {
    QString url;
    {
        // The server is destroyed at the end of this block, so its port no longer accepts and the
        // later connection is refused.
        HttpServer server;
        url = server.url("/gone");
    }
    UrlResponse response;
    EXPECT_FALSE(response.Perform(QuickRequest(url), 0));
    EXPECT_EQ(response.error, QStringLiteral("connection refused"));
}

TEST(Perform, ContentLengthIsReadByItsNameInAnyLetterCase) {
    HttpServer server([](const HttpRequest& request, HttpExchange& ex) {
        QByteArray head = "HTTP/1.1 200 OK\r\n";
        if (request.path == "/exact") {
            head += "Content-Length: 100\r\n";
        } else if (request.path == "/lower") {
            head += "content-length: 100\r\n";
        } else {
            // Another field whose name ends the same is not the length.
            head += "X-Original-Content-Length: 10\r\nContent-Length: 4096\r\n";
        }
        // /other sends 4096 bytes, above the 1 KB minimum, while the decoy field claims 10.
        const qsizetype size = request.path == "/other" ? 4096 : 100;
        ex.sendRaw(head + "\r\n" + QByteArray(size, 'x'));
    });
    UrlRequest request = QuickRequest(server.url("/exact"));
    // A minimum of 1 KB, which the announced 100 bytes fall below whatever letter case the field
    // name uses.
    request.minSizeKb = 1;
    UrlResponse response;
    for (const char* path : {"/exact", "/lower"}) {
        request.url = server.url(path);
        EXPECT_FALSE(response.Perform(request, 0)) << path;
        EXPECT_EQ(response.error, QStringLiteral("body under size limit")) << path;
        EXPECT_TRUE(response.body.isEmpty()) << path;  // failed at the headers, nothing read
    }
    request.url = server.url("/other");
    EXPECT_TRUE(response.Perform(request, 0)) << response.error.toStdString();
    EXPECT_EQ(response.body.size(), 4096);
}

TEST(Perform, ContentLengthAboveMaximumFailsAtTheHeaders) {
    HttpServer server([](const HttpRequest&, HttpExchange& ex) {
        // 2049 is one byte over the 2 KB limit, counting a kilobyte as 1024 bytes, as the next
        // test confirms.
        ex.sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 2049\r\n\r\n");
        ex.stall(kLongStall);  // the body would never come; it is not waited for
    });
    UrlRequest request = QuickRequest(server.url("/big"), 20000);
    request.maxSizeKb = 2;
    UrlResponse response;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(response.Perform(request, 0));
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_EQ(response.error, QStringLiteral("body over size limit"));
}

TEST(Perform, BodyOfExactlyTheMaximumIsAcceptedOneByteMoreIsNot) {
    // No Content-Length: the limit is enforced while reading.
    HttpServer server([](const HttpRequest& request, HttpExchange& ex) {
        // With no Content-Length, the size is known only while reading: 2048 bytes is exactly the
        // 2 KB limit and 2049 is one over.
        const qsizetype size = request.path == "/exact" ? 2048 : 2049;
        ex.sendRaw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + Pattern(size));
        if (size == 2048) {
            // Closing marks the end of the body for the exact case.
            ex.close();
        } else {
            ex.stall(kLongStall);  // the extra byte alone must end the exchange
        }
    });
    UrlRequest request = QuickRequest(server.url("/exact"), 20000);
    request.maxSizeKb = 2;
    UrlResponse response;
    ASSERT_TRUE(response.Perform(request, 0)) << response.error.toStdString();
    EXPECT_EQ(response.body, Pattern(2048));
    EXPECT_EQ(response.bodyLength, 2048);

    request.url = server.url("/over");
    const auto start = std::chrono::steady_clock::now();
    // This fails within five seconds although the server stalls for ten, so the 2049th byte alone
    // ends the read.
    EXPECT_FALSE(response.Perform(request, 0));
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_EQ(response.error, QStringLiteral("body over size limit"));
}

TEST(Perform, EndMarkerStopsReadingAtOnce) {
    HttpServer server([](const HttpRequest&, HttpExchange& ex) {
        // The announced 100000 bytes never arrive; finding the marker ends the read and counts as
        // success.
        ex.sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nabc<!--footer-->def");
        ex.stall(kLongStall);
    });
    UrlRequest request = QuickRequest(server.url("/page"), 20000);
    request.endMarker = "<!--footer-->";
    UrlResponse response;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(response.Perform(request, 0)) << response.error.toStdString();
    EXPECT_LT(SecondsSince(start), 5.0);
    // Only what precedes the marker is kept.
    EXPECT_EQ(response.body, "abc");
}

TEST(Perform, BeginMarkerLeavesWhatFollowsItsLastOccurrence) {
    HttpServer server([](const HttpRequest&, HttpExchange& ex) {
        ex.sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 22\r\n\r\n");
        ex.sendRaw("one[[two[");  // the second marker arrives split over two writes
        ex.sendRaw("[three]]four");
    });
    UrlRequest request = QuickRequest(server.url("/page"));
    request.beginMarker = "[[";
    request.endMarker = "]]";
    UrlResponse response;
    ASSERT_TRUE(response.Perform(request, 0)) << response.error.toStdString();
    // The joined body is one[[two[[three]]four. Text after the last [[ is kept, then the end
    // marker cuts off ]]four, leaving three.
    EXPECT_EQ(response.body, "three");
}

TEST(Perform, RedirectsAreFollowedAndTheFinalHeadersKept) {
    HttpServer server([](const HttpRequest& request, HttpExchange& ex) {
        if (request.path == "/old") {
            // The 302 carries its own body and header, and neither may survive into the result.
            ex.respond(302, "moved", {{"Location", "/new?x=1"}, {"X-Hop", "first"}});
        } else if (request.path == "/loop") {
            ex.respond(301, {}, {{"Location", "/loop"}});
        } else {
            ex.respond(200, "final body", {{"X-Hop", "last"}});
        }
    });
    UrlResponse response;
    ASSERT_TRUE(response.Perform(QuickRequest(server.url("/old")), 0));
    EXPECT_EQ(response.body, "final body");
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_TRUE(response.headers.startsWith(QStringLiteral("HTTP/1.1 200 OK\r\n")));
    EXPECT_TRUE(response.headers.contains(QStringLiteral("X-Hop: last")));
    // The header block holds only the final response, with no trace of the redirect status.
    EXPECT_FALSE(response.headers.contains(QStringLiteral("302")));
    EXPECT_EQ(server.lastRequest().path, "/new?x=1");

    // /loop redirects to itself, so only the redirect limit ends it.
    EXPECT_FALSE(response.Perform(QuickRequest(server.url("/loop")), 0));
    EXPECT_EQ(response.error, QStringLiteral("too many redirects"));
    // The first part made two requests, /old and /new, and the loop adds at most 11 more.
    EXPECT_LE(server.requestCount(), 2 + 11);
}

TEST(Perform, ErrorStatusWithBodyIsAFetchUnlessTheRequestRefusesIt) {
    HttpServer server(
        [](const HttpRequest&, HttpExchange& ex) { ex.respond(404, "<html>not here</html>"); });
    UrlRequest request = QuickRequest(server.url("/missing"));
    UrlResponse response;
    // By default a 404 with a body counts as a successful fetch and keeps the body.
    ASSERT_TRUE(response.Perform(request, 0));
    EXPECT_EQ(response.statusCode, 404);
    EXPECT_EQ(response.body, "<html>not here</html>");

    // failOnHttpError turns the same answer into a failure whose error names the status, and the
    // body is emptied.
    request.failOnHttpError = true;
    EXPECT_FALSE(response.Perform(request, 0));
    EXPECT_EQ(response.error, QStringLiteral("HTTP 404"));
    EXPECT_TRUE(response.body.isEmpty());
}

TEST(Perform, InterimResponsesAreNotPartOfTheHeaderBlock) {
    HttpServer server([](const HttpRequest&, HttpExchange& ex) {
        // The interim response comes before the real one on the same connection.
        ex.sendRaw("HTTP/1.1 100 Continue\r\n\r\n");
        ex.respond(200, "after interim");
    });
    UrlResponse response;
    ASSERT_TRUE(response.Perform(QuickRequest(server.url("/")), 0));
    // The header block starts at the final status line, so the interim one was discarded.
    EXPECT_TRUE(response.headers.startsWith(QStringLiteral("HTTP/1.1 200 OK\r\n")));
    EXPECT_EQ(response.body, "after interim");
}

TEST(Perform, GetTextOfAFetchedPage) {
    const QByteArray gbk = WideToGbk(QStringLiteral("贴吧相册"));
    HttpServer server([&](const HttpRequest& request, HttpExchange& ex) {
        if (request.path == "/gbk") {
            ex.respond(200, gbk, {{"Content-Type", "text/html; charset=GBK"}});
        } else {
            ex.respond(200, QByteArray("before\0after", 12));
        }
    });
    UrlResponse response;
    QString text;
    ASSERT_TRUE(response.Perform(QuickRequest(server.url("/gbk")), 0));
    // TEXT_UTF8 is passed, yet the charset=GBK in the response headers decides the code page.
    response.GetText(text, TEXT_UTF8);
    EXPECT_EQ(text, QStringLiteral("贴吧相册"));

    ASSERT_TRUE(response.Perform(QuickRequest(server.url("/zero")), 0));
    // The body keeps all 12 bytes, zero included; only GetText stops at the zero.
    EXPECT_EQ(response.body.size(), 12);
    response.GetText(text, TEXT_UTF8);
    EXPECT_EQ(text, QStringLiteral("before"));
}

TEST(Perform, RequestBodyOverOnePieceArrivesWhole) {
    HttpServer server([](const HttpRequest& request, HttpExchange& ex) {
        ex.respond(200, QByteArray::number(request.body.size()));
    });
    UrlRequest request = QuickRequest(server.url("/post"));
    request.verb = QStringLiteral("POST");
    // 5000 bytes, so the body may go out in more than one write. The server answers with the size
    // it received.
    request.postBody = Pattern(5000);
    request.extraHeaders = QStringLiteral("Content-Type: application/x-www-form-urlencoded");
    UrlResponse response;
    ASSERT_TRUE(response.Perform(request, 0));
    const HttpRequest seen = server.lastRequest();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, Pattern(5000));
    // Content-Length is derived from the post body, while Content-Type comes from extraHeaders.
    EXPECT_EQ(seen.header("Content-Length"), "5000");
    EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(Perform, ControlCharactersOfTheAddressArePercentEncoded) {
    HttpServer server([](const HttpRequest&, HttpExchange& ex) { ex.respond(200, "ok"); });
    // The token ends in a newline, a control character that cannot appear raw in a request line.
    const QString token = MakeRandomToken();
    ASSERT_TRUE(token.endsWith(QLatin1Char('\n')));
    UrlResponse response;
    ASSERT_TRUE(response.Perform(QuickRequest(server.url("/list?kw=%E8%B4%B4 吧&_=") + token), 0));
    // Existing percent escapes pass through unchanged, the space becomes %20, the non-ASCII
    // character becomes its UTF-8 escapes, and the trailing newline becomes %0A.
    const QByteArray expected =
        "/list?kw=%E8%B4%B4%20%E5%90%A7&_=" + token.chopped(1).toLatin1() + "%0A";
    EXPECT_EQ(server.lastRequest().target, expected);
}

TEST(Perform, ProxyFromTheEnvironment) {
    HttpServer server([](const HttpRequest&, HttpExchange& ex) { ex.respond(200, "proxied"); });
    // Points http_proxy at the local server for this test only; the destructor restores the
    // setting from the global environment afterwards.
    ScopedEnv proxy("http_proxy", server.proxyUrl().toLatin1());
    UrlResponse response;
    ASSERT_TRUE(response.Perform(QuickRequest("http://some.example.invalid/path?q=1"), 0))
        << response.error.toStdString();
    EXPECT_EQ(response.body, "proxied");
    const HttpRequest seen = server.lastRequest();
    // The request line carries the absolute address, the form a proxy receives, with host and path
    // split out of it.
    EXPECT_TRUE(seen.proxyForm);
    EXPECT_EQ(seen.target, "http://some.example.invalid/path?q=1");
    EXPECT_EQ(seen.host, "some.example.invalid");
    EXPECT_EQ(seen.path, "/path?q=1");
}

TEST(Perform, ConnectionsAreReused) {
    HttpServer server([](const HttpRequest&, HttpExchange& ex) { ex.respond(200, "again"); });
    UrlResponse response;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(response.Perform(QuickRequest(server.url("/r")), 0));
    }
    // Three sequential exchanges on one response share a single connection.
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST(Perform, CancelAbortsTheExchangeInFlight) {
    HttpServer server([](const HttpRequest&, HttpExchange& ex) {
        ex.sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial");
        ex.stall(kLongStall);
    });
    UrlRequest request = QuickRequest(server.url("/cancel"), 20000);
    request.cancel = std::make_shared<std::atomic_bool>(false);
    UrlResponse response;
    bool ok = true;
    // Perform runs on its own thread because it blocks on the stalled body.
    std::thread fetcher([&] { ok = response.Perform(request, 0); });
    // Waiting for the request ensures the cancel lands while the exchange is in flight, not before
    // it starts.
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    const auto start = std::chrono::steady_clock::now();
    request.cancel->store(true);
    fetcher.join();
    // Cancellation ends the exchange within two seconds, though the stall lasts ten.
    EXPECT_LT(SecondsSince(start), 2.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(response.error, QStringLiteral("cancelled"));
}

}  // namespace
