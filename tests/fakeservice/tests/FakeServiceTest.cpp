// The fake service on the wire: the product's own fetcher reaches it through http_proxy and,
// for https, through CONNECT tunnels of https_proxy with TLS inside, in process and as the
// separate executable.

#include "fakeservice/FakeService.h"
#include "fakeservice/PictureHost.h"
#include "net/URLSource2.h"
#include "sources/PageFetch.h"
#include "sources/TiebaAlbums.h"
#include "sources/XiangceAlbums.h"
#include "support/TempDir.h"
#include "support/TestTls.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include <future>
#include <thread>

namespace {

TEST(FakeService, ProductFetchesPagesThroughTheProxy) {
    FakeService service;
    // Installs the service as the proxy, so every fetch in this test, including the plain loop
    // further down, reaches the service rather than the network.
    HttpProxyGuard proxy(service);
    for (const bool gzip : {true, false}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        FakeOptions options;
        options.gzip = gzip;
        service.setOptions(options);
        UrlRequest home = MakePageRequest(XiangceHomeUrl(QStringLiteral("demo")));
        // With an end marker the fetch keeps the page only up to the marker, so the text must hold
        // a parsable album while lacking the "feedback-tail" text after it, with and without gzip.
        home.endMarker = "id=\"feedback\"";
        const PageText page = FetchListPage(home, TEXT_UTF8, 0, StopCheck());
        ASSERT_TRUE(page.ok);
        EXPECT_EQ(ParseXiangceHomePage(page.text).size(), 1);
        EXPECT_FALSE(page.text.contains(QLatin1String("feedback-tail")));
    }
    const PageText wall = FetchListPage(
        MakePageRequest(TiebaAlbumWallUrl(QStringLiteral("demo"), 1)), TEXT_UTF8, 0, StopCheck());
    ASSERT_TRUE(wall.ok);
    EXPECT_EQ(ParseTiebaAlbumPage(wall.text).size(), 8);

    // Read to its end, a page leaves its connection for the next request to its host (one read
    // only up to its end marker ends its connection).
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(FetchListPage(MakePageRequest(XiangceHomeUrl(QStringLiteral("demo"))),
                                  TEXT_UTF8, 0, StopCheck())
                        .ok);
    }

    // Album home pages: two from the gzip loop and two from the keep-alive loop; with the one
    // forum wall that makes five in all.
    EXPECT_EQ(service.requestCount(FakePathKind::AlbumHome), 4);
    EXPECT_EQ(service.requestCount(FakePathKind::ForumWall), 1);
    EXPECT_EQ(service.totalRequests(), 5);
    const std::vector<HttpRequest> requests = service.server().requests();
    // Requests are recorded in order, so index 0 is the first gzip home page and indices 3 and 4
    // are the two keep-alive fetches.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_TRUE(requests[0].tls);  // the service pages over https, in a tunnel
    EXPECT_FALSE(requests[0].proxyForm);
    EXPECT_EQ(requests[0].host, "xiangce.baidu.com");
    EXPECT_EQ(requests[3].connection, requests[4].connection);  // kept inside the tunnel
}

// What the pages give as picture addresses, plain or (--https-pictures) https.
TEST(FakeService, PicturesOverHttpsWhenAsked) {
    FakeService service;
    HttpProxyGuard proxy(service);
    // Each pass fetches a guide page and then one picture by the scheme the page should now carry.
    for (const bool https : {false, true}) {
        SCOPED_TRACE(https ? "https" : "http");
        FakeOptions options;
        options.httpsPictures = https;
        service.setOptions(options);
        const PageText guide = FetchListPage(
            MakePageRequest(QStringLiteral("https://tieba.baidu.com/photo/bw/picture/guide?kw=demo"
                                           "&tid=1001&next=50&prev=1&pic_id=")),
            TEXT_UTF8, 0, StopCheck());
        ASSERT_TRUE(guide.ok);
        const QString scheme = https ? QStringLiteral("https:") : QStringLiteral("http:");
        // The guide text escapes its slashes as "\/" inside the picture address, so the search
        // string spells the address that way.
        EXPECT_TRUE(guide.text.contains(scheme + QStringLiteral("\\/\\/imgsrc.baidu.com")))
            << guide.text.left(300).toStdString();
        UrlResponse picture;
        ASSERT_TRUE(FetchUrl(UrlRequest(scheme + QStringLiteral("//imgsrc.baidu.com/forum/pic/"
                                                                "item/demo_1_000000.jpg")),
                             picture, 0))
            << picture.error.toStdString();
        // Both schemes must deliver a body that opens with the JPEG start-of-image bytes.
        EXPECT_TRUE(picture.body.startsWith("\xFF\xD8"));
        // The picture's request arrived over TLS only when the https scheme was used, that is,
        // through a CONNECT tunnel.
        EXPECT_EQ(service.server().lastRequest().tls, https);
    }
}

TEST(FakeService, PictureFaultsReachTheFetcher) {
    FakeService service;
    HttpProxyGuard proxy(service);
    struct Case {
        const char* id;
        bool ok;
    };
    // Only the first id is expected to fetch; the other four must make FetchUrl return false.
    const Case cases[] = {{"f_1_000001-b70000", true},
                          {"f_1_000002-reset", false},
                          {"f_1_000003-short", false},
                          {"f_1_000004-stall", false},
                          {"f_1_000005-stallhead", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        UrlRequest request(
            QStringLiteral("http://imgsrc.baidu.com/forum/pic/item/%1.jpg").arg(c.id), QString(),
            500);
        // Retry delay set to zero, so the failing cases finish without waiting between any
        // attempts.
        request.retryDelaySec = 0;
        UrlResponse response;
        EXPECT_EQ(FetchUrl(request, response, 0), c.ok);
        if (c.ok) {
            EXPECT_EQ(response.body,
                      PictureBytes(QString::fromUtf8(c.id), PictureVariant::Jpeg, 70000));
        }
    }
    // Five cases and five counted picture requests.
    EXPECT_EQ(service.requestCount(FakePathKind::ForumPicture), 5);
}

// The program makes its own CA and prints where it is, or shows the certificate it is given;
// either way https goes through its CONNECT tunnels, plain http in proxy form.
TEST(FakeServiceExecutable, PrintsItsPortAndServesUntilStdinCloses) {
    TempDir folder;
    // A certificate for *.baidu.com, written out for the second case to hand to the program
    // through --tls-cert and --tls-key.
    const TlsIdentity given = ProcessTestCa().Issue({QStringLiteral("*.baidu.com")}, {});
    folder.write(QStringLiteral("cert.pem"), given.certificatePem);
    folder.write(QStringLiteral("key.pem"), given.keyPem);
    struct Case {
        const char* what;
        QStringList arguments;
    };
    const Case cases[] = {
        {"its own CA", {}},
        {"a certificate given",
         {QStringLiteral("--tls-cert"), folder.file(QStringLiteral("cert.pem")),
          QStringLiteral("--tls-key"), folder.file(QStringLiteral("key.pem"))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The program lives on a thread of its own: ThreadSanitizer's record of a thread does
        // not survive starting a process (see support/CliRun.cpp).
        std::promise<QByteArrayList> firstLines;
        // Two handshakes with the owner thread: firstLines carries the program's startup output to
        // this thread, and fetched holds the program open until the fetches here are done.
        std::promise<void> fetched;
        std::thread owner([&] {
            QProcess process;
            process.start(QStringLiteral(QUORVIX_FAKESERVICE_EXE),
                          QStringList{QStringLiteral("--picture-bytes"), QStringLiteral("5000"),
                                      QStringLiteral("--idle-exit-sec"), QStringLiteral("60")} +
                              c.arguments);
            QByteArrayList lines;
            // With its own CA the program prints a PORT line and a CA line; with a given
            // certificate, only the PORT line.
            const int expected = c.arguments.isEmpty() ? 2 : 1;
            // Reading stops once enough lines have arrived, or after 10 seconds with no new
            // output.
            while (lines.size() < expected && process.waitForReadyRead(10000)) {
                while (process.canReadLine()) {
                    lines << process.readLine().trimmed();
                }
            }
            firstLines.set_value(lines);
            fetched.get_future().wait();
            // Closing stdin is what ends the program, so this runs only after the fetches have
            // finished.
            process.closeWriteChannel();
            EXPECT_TRUE(process.waitForFinished(10000));
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 0);
        });
        const QByteArrayList lines = firstLines.get_future().get();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines[0].startsWith("PORT ")) << lines[0].toStdString();
        // The text after "PORT " (five characters); if it does not parse, toInt gives 0 and the
        // fetches below are skipped.
        const int port = lines[0].mid(5).toInt();
        // The test CA bundle serves the given-certificate case; with its own CA, the path after
        // "CA " replaces it.
        QString caFile = TestCaBundleFile();
        if (c.arguments.isEmpty()) {
            ASSERT_EQ(lines.size(), 2);
            ASSERT_TRUE(lines[1].startsWith("CA ")) << lines[1].toStdString();
            caFile = QString::fromLocal8Bit(lines[1].mid(3));
        }
        if (port > 0) {
            HttpProxyGuard proxy(QStringLiteral("http://127.0.0.1:%1").arg(port));
            // Set before any fetch, pointing QUORVIX_CA_BUNDLE at the CA file chosen above.
            qputenv("QUORVIX_CA_BUNDLE", caFile.toLocal8Bit());
            UrlResponse response;
            // A plain http picture sent to the proxy; its size must match the --picture-bytes 5000
            // the program was started with.
            EXPECT_TRUE(FetchUrl(
                UrlRequest(QStringLiteral("http://c.hiphotos.baidu.com/album/pic/item/d_1_0.jpg")),
                response, 0));
            EXPECT_EQ(response.body.size(), 5000);
            EXPECT_TRUE(response.body.startsWith("\xFF\xD8"));
            // Two https fetches, both through the program's CONNECT tunnels.
            for (int i = 0; i < 2; ++i) {
                EXPECT_TRUE(FetchUrl(UrlRequest(QStringLiteral(
                                         "https://tieba.baidu.com/photo/g?kw=demo&pn=1&rn=30")),
                                     response, 0))
                    << response.error.toStdString();
                EXPECT_EQ(response.statusCode, 200);
            }
        }
        // Set even when the port was not parsed, so the owner thread can close stdin and be
        // joined.
        fetched.set_value();
        owner.join();
        if (c.arguments.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(caFile));  // the CA's folder goes with the program
        }
    }
}

}  // namespace
