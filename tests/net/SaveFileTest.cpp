/*
 * Checks how FetchUrl stores an answer under a request's savePath: a whole body ends up under that
 * name and nothing else is left in the folder, while a failure, a cancel or a name already taken
 * leaves the folder as it was, apart from the partial file kept when the name is taken. One local
 * HttpServer running PictureHost serves every test. Download builds each request with a short read
 * timeout so that the stalled path fails fast. Entries lists the folder's files in name order, and
 * each test compares that list with what it expects to be left.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <thread>

#include "NetTestSupport.h"
#include "net/URLSource2.h"
#include "support/Compress.h"
#include "support/HttpServer.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;

namespace {

// 3000 filler bytes and then a closing text, which the endMarker cases search for.
const QByteArray kPicture = QByteArray(3000, '\xAB') + "JPEG-END";

QStringList Entries(const TempDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// The handler does nothing for any path other than these four.
HttpHandler PictureHost() {
    return [](const HttpRequest& request, HttpExchange& ex) {
        if (request.path == "/pic.jpg") {
            ex.respond(200, kPicture, {{"Content-Type", "image/jpeg"}});
        } else if (request.path == "/packed") {
            ex.respond(200, GzipBytes(kPicture), {{"Content-Encoding", "gzip"}});
        } else if (request.path == "/stall") {
            // Announces 9000 bytes but sends 1000 and then holds the connection for ten seconds,
            // far past Download's 300 ms read timeout.
            ex.sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n" + kPicture.left(1000));
            ex.stall(10s);
        } else if (request.path == "/error") {
            ex.respond(500, "<html>server error page</html>");
        }
    };
}

UrlRequest Download(const HttpServer& server, const QString& path, const QString& savePath) {
    UrlRequest request = QuickRequest(server.url(path), 20000);
    // Short enough that the stalled body times out well before the server's ten-second stall ends.
    request.readTimeoutMs = 300;
    request.savePath = savePath;
    // Makes the 500 answer a failure instead of a body to be saved.
    request.failOnHttpError = true;
    return request;
}

TEST(SavePath, CompleteBodyIsRenamedIntoPlace) {
    HttpServer server(PictureHost());
    TempDir dir;
    UrlResponse response;
    ASSERT_TRUE(FetchUrl(Download(server, "/pic.jpg", dir.file("a.jpg")), response, 3))
        << response.error.toStdString();
    EXPECT_EQ(dir.read("a.jpg"), kPicture);
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_EQ(response.bodyLength, kPicture.size());
    EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("a.jpg")});

    // A file under the name is never written over: the whole body waits in the partial file for
    // the caller, which decides where it goes.
    dir.write("d.jpg", "a user's own file");
    // The name is already taken, so the fetch fails with Exists even though the whole body
    // arrived; the body is left in the file named with the .quorvix-part suffix.
    EXPECT_FALSE(FetchUrl(Download(server, "/pic.jpg", dir.file("d.jpg")), response, 3));
    EXPECT_EQ(response.errorKind, FetchError::Exists);
    EXPECT_EQ(response.bodyLength, kPicture.size());
    EXPECT_EQ(dir.read("d.jpg"), "a user's own file");
    EXPECT_EQ(dir.read("d.jpg.quorvix-part"), kPicture);

    // A compressed answer is stored as it came, and the markers are not applied.
    UrlRequest packed = Download(server, "/packed", dir.file("b.bin"));
    packed.endMarker = "JPEG";
    ASSERT_TRUE(FetchUrl(packed, response, 3));
    // The stored bytes are the gzip stream itself, not kPicture.
    EXPECT_EQ(dir.read("b.bin"), GzipBytes(kPicture));
    UrlRequest marked = Download(server, "/pic.jpg", dir.file("c.jpg"));
    marked.endMarker = "JPEG";
    ASSERT_TRUE(FetchUrl(marked, response, 3));
    EXPECT_EQ(dir.read("c.jpg"), kPicture);
}

TEST(SavePath, NameNearTheFileNameLimitStillSaves) {
    HttpServer server(PictureHost());
    TempDir dir;
    // 80 three-byte UTF-8 characters plus "ab.jpg" make 246 bytes. Adding the 13-byte
    // .quorvix-part suffix would pass 255 bytes, yet the save must still succeed under the exact
    // name.
    const QString name = QString(80, QChar(0x76F8)) + QStringLiteral("ab.jpg");  // 246 bytes
    UrlResponse response;
    ASSERT_TRUE(FetchUrl(Download(server, "/pic.jpg", dir.file(name)), response, 3))
        << response.error.toStdString();
    EXPECT_EQ(dir.read(name), kPicture);
    EXPECT_EQ(Entries(dir), QStringList{name});
}

TEST(SavePath, FailureLeavesNoFileUnderEitherName) {
    HttpServer server(PictureHost());
    TempDir dir;
    // A plain file where the folder of "blocker/x.jpg" should be, so that file cannot be created.
    dir.write("blocker", "a file where a folder is expected");
    const struct {
        const char* name;
        const char* path;
        QString saveName;
        uint32_t maxSizeKb;
        const char* error;
    } cases[] = {
        {"over the size limit", "/pic.jpg", QStringLiteral("big.jpg"), 2, "body over size limit"},
        {"stalled body", "/stall", QStringLiteral("slow.jpg"), 0, "timed out"},
        {"error status", "/error", QStringLiteral("err.jpg"), 0, "HTTP 500"},
        {"unwritable folder", "/pic.jpg", QStringLiteral("blocker/x.jpg"), 0, nullptr},
    };
    for (const auto& c : cases) {
        UrlRequest request = Download(server, c.path, dir.file(c.saveName));
        request.maxSizeKb = c.maxSizeKb;
        UrlResponse response;
        EXPECT_FALSE(FetchUrl(request, response, 3)) << c.name;
        // A null error means only the message's opening is checked.
        if (c.error) {
            EXPECT_EQ(response.error, QString::fromLatin1(c.error)) << c.name;
        } else {
            EXPECT_TRUE(response.error.startsWith(QStringLiteral("cannot create file")))
                << c.name << ": " << response.error.toStdString();
        }
        // Each failure reports no body and leaves only the blocker file, with neither the target
        // nor a partial file.
        EXPECT_EQ(response.bodyLength, 0) << c.name;
        EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("blocker")}) << c.name;
    }
}

TEST(SavePath, FailureKeepsAnExistingFile) {
    HttpServer server(PictureHost());
    TempDir dir;
    dir.write("keep.jpg", "earlier download");
    UrlResponse response;
    EXPECT_FALSE(FetchUrl(Download(server, "/error", dir.file("keep.jpg")), response, 3));
    EXPECT_EQ(dir.read("keep.jpg"), "earlier download");
    EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("keep.jpg")});
}

TEST(SavePath, CancelRemovesThePartialFile) {
    HttpServer server(PictureHost());
    TempDir dir;
    UrlRequest request = Download(server, "/stall", dir.file("c.jpg"));
    // Longer than the server's ten-second stall, so only the cancel can end this fetch early.
    request.readTimeoutMs = 20000;
    request.cancel = std::make_shared<std::atomic_bool>(false);
    UrlResponse response;
    bool ok = true;
    // FetchUrl blocks on the stalled body, so it runs on its own thread while this thread sets the
    // cancel flag.
    std::thread fetcher([&] { ok = FetchUrl(request, response, 3); });
    // Waits until the request has reached the server, so the cancel comes while the body is being
    // read.
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    request.cancel->store(true);
    fetcher.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(response.error, QStringLiteral("cancelled"));
    EXPECT_TRUE(Entries(dir).isEmpty());
}

}  // namespace
