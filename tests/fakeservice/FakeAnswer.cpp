/*
 * Turns one fake HTTP request into a fake reply. ClassifyRequest sorts the request by host and
 * path into a FakePathKind, and Answer builds the reply for that kind. Pictures go to PictureReply
 * and range handling, and unknown paths get a 404. Page kinds first go to HostileReply; if it
 * gives nothing, they are routed by host to the album-service or forum builders, which read their
 * arguments from the query string. Pages, but never pictures, may then have picture addresses
 * switched to https and be compressed as the options and the client's Accept-Encoding allow.
 */
#include "fakeservice/FakeAnswer.h"

#include "fakeservice/AlbumServicePages.h"
#include "fakeservice/FakeText.h"
#include "fakeservice/ForumPages.h"
#include "fakeservice/HostilePages.h"
#include "fakeservice/PictureHost.h"
#include "support/Compress.h"

using namespace fake;

namespace {

// Lower-cases the Host header and drops any port, so "Name:8080" compares equal to "name".
QByteArray HostName(const FakeRequest& request) {
    QByteArray host = request.host.toLower();
    const qsizetype colon = host.indexOf(':');
    return colon < 0 ? host : host.left(colon);
}

// The file name of a picture address ("/forum/pic/item/<id>.jpg" gives "<id>").
QString PictureId(const QByteArray& path) {
    // Drops the last four characters, the ".jpg" that ClassifyRequest requires of every picture
    // path, and keeps only what follows the last slash.
    const QByteArray file = path.mid(path.lastIndexOf('/') + 1);
    return DecodedText(file.left(file.size() - 4));
}

// The path below a prefix, percent-decoded ("/u/demo" below "/u/" gives "demo").
QString PathRest(const QByteArray& path, qsizetype prefixLength) {
    return DecodedText(path.mid(prefixLength));
}

// The picture hosts' addresses of a page, plain and JSON-escaped, turned to https.
void GivePicturesOverHttps(QByteArray& body) {
    for (const char* slashes : {"//", "\\/\\/"}) {
        const QByteArray plain = QByteArray("http:") + slashes;
        const QByteArray secure = QByteArray("https:") + slashes;
        body.replace(plain + kForumPictureHost, secure + kForumPictureHost);
        // Only the four album picture hosts lettered a to d are rewritten; another letter before
        // the suffix stays on http.
        for (const char host : {'a', 'b', 'c', 'd'}) {
            const QByteArray name = QByteArray(1, host) + kAlbumPictureHostSuffix;
            body.replace(plain + name, secure + name);
        }
    }
}

FakeReply NotFound() {
    FakeReply reply;
    reply.status = 404;
    reply.setHeader("Content-Type", "text/html; charset=utf-8");
    reply.body =
        "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body>"
        "</html>\n";
    return reply;
}

bool IsPicture(FakePathKind kind) {
    return kind == FakePathKind::ForumPicture || kind == FakePathKind::AlbumPicture;
}

// Each number given to PathRest is the length of the prefix that ClassifyRequest matched: "/u/" is
// 3, "/album/list/" is 12, "/picture/album/list/" is 20 and "/picture/detail/" is 16.
FakeReply AlbumServiceReply(FakePathKind kind, const FakeRequest& request, const QByteArray& path) {
    const QByteArray& target = request.target;
    switch (kind) {
        case FakePathKind::AlbumHome:
            return AlbumHomePage(PathRest(path, 3));
        case FakePathKind::AlbumList:
            return AlbumListPage(PathRest(path, 12), QueryText(target, "album_sign"),
                                 QueryNumber(target, "size", 2000));
        case FakePathKind::AlbumPictureList: {
            const QString sign = PathRest(path, 20);
            // Without format=json, the picture list answers with the verify page instead of data.
            if (QueryValue(target, "format") != "json") {
                return AlbumVerifyPage(sign);
            }
            // Here pn counts from 0 and size defaults to 100; the cookie must be exactly "1" to
            // count as verified.
            return AlbumPictureListPage(sign, QueryNumber(target, "pn", 0),
                                        QueryNumber(target, "size", 100),
                                        request.cookie("verified") == "1");
        }
        case FakePathKind::AlbumLogin:
            return AlbumLoginPage();
        case FakePathKind::AlbumDetail: {
            QString user = PathRest(path, 16);
            // Keeps only the first segment: "demo/7" gives "demo". With no slash, indexOf gives -1
            // and left(-1) keeps the whole text.
            return AlbumDetailPage(user.left(user.indexOf(QLatin1Char('/'))));
        }
        default:
            return NotFound();
    }
}

FakeReply ForumReply(FakePathKind kind, const FakeRequest& request) {
    const QByteArray& target = request.target;
    // kw and tid are read once for every forum kind; a missing tid becomes 0.
    const QString forum = QueryText(target, "kw");
    const qint64 tid = QueryNumber(target, "tid", 0);
    switch (kind) {
        case FakePathKind::ForumWall:
            // Forum page numbers start at 1, unlike the album service's pn.
            return ForumWallPage(forum, QueryNumber(target, "pn", 1),
                                 QueryNumber(target, "rn", 30));
        case FakePathKind::ForumPictureList:
            return ForumPictureListPage(forum, tid, QueryNumber(target, "pn", 1),
                                        QueryNumber(target, "rn", 200));
        case FakePathKind::ForumPost:
            return ForumPostPage(forum, tid);
        case FakePathKind::ForumGuide:
            // prev is used only as a flag: any value above 0 passes true.
            return ForumGuidePage(forum, tid, QueryText(target, "pic_id"),
                                  QueryNumber(target, "next", 50),
                                  QueryNumber(target, "prev", 0) > 0);
        default:
            return NotFound();
    }
}

}  // namespace

// Each size check needs at least one character after its prefix, so a bare "/u/" is Unknown rather
// than a home page with an empty user.
FakePathKind ClassifyRequest(const FakeRequest& request) {
    const QByteArray host = HostName(request);
    const QByteArray path = TargetPath(request.target);
    if (host == kAlbumServiceHost) {
        if (path.startsWith("/u/") && path.size() > 3) {
            return FakePathKind::AlbumHome;
        }
        if (path.startsWith("/album/list/") && path.size() > 12) {
            return FakePathKind::AlbumList;
        }
        if (path.startsWith("/picture/album/list/") && path.size() > 20) {
            return FakePathKind::AlbumPictureList;
        }
        if (path == "/login") {
            return FakePathKind::AlbumLogin;
        }
        if (path.startsWith("/picture/detail/") && path.size() > 16) {
            return FakePathKind::AlbumDetail;
        }
    } else if (host == kForumHost) {
        if (path == "/photo/g") {
            return FakePathKind::ForumWall;
        }
        if (path == "/photo/g/bw/picture/list") {
            return FakePathKind::ForumPictureList;
        }
        if (path == "/photo/p") {
            return FakePathKind::ForumPost;
        }
        if (path == "/photo/bw/picture/guide") {
            return FakePathKind::ForumGuide;
        }
    } else if (host == kForumPictureHost) {
        if (path.startsWith("/forum/pic/item/") && path.endsWith(".jpg")) {
            return FakePathKind::ForumPicture;
        }
    } else if (host.endsWith(kAlbumPictureHostSuffix)) {
        if (path.startsWith("/album/") && path.endsWith(".jpg")) {
            return FakePathKind::AlbumPicture;
        }
    }
    return FakePathKind::Unknown;
}

FakeReply Answer(const FakeRequest& request, const FakeOptions& options) {
    const FakePathKind kind = ClassifyRequest(request);
    const QByteArray path = TargetPath(request.target);
    FakeReply reply;
    // Pictures are answered and range-cut first, and they skip every body rewrite and every
    // compression step below.
    if (IsPicture(kind)) {
        reply = PictureReply(PictureId(path), options);
        AnswerRange(reply, request, options);
    } else if (kind == FakePathKind::Unknown) {
        reply = NotFound();
    } else if (std::optional<FakeReply> hostile = HostileReply(kind, request)) {
        reply = std::move(*hostile);
    } else if (HostName(request) == kAlbumServiceHost) {
        reply = AlbumServiceReply(kind, request, path);
    } else {
        reply = ForumReply(kind, request);
    }
    if (!IsPicture(kind)) {
        // The https rewrite must run before compression, because it searches the plain text.
        if (options.httpsPictures) {
            GivePicturesOverHttps(reply.body);
        }
        // Vary is set even when the body goes out uncompressed.
        reply.setHeader("Vary", "Accept-Encoding");
        const QByteArray accepted = request.header("Accept-Encoding").toLower();
        // Deflate wins when the client accepts both encodings. The test is a plain substring
        // match, so "gzip;q=0" still counts as accepting gzip.
        if (options.deflate && accepted.contains("deflate")) {
            reply.body = ZlibBytes(reply.body);
            reply.setHeader("Content-Encoding", "deflate");
        } else if (options.gzip && accepted.contains("gzip")) {
            reply.body = GzipBytes(reply.body);
            reply.setHeader("Content-Encoding", "gzip");
        }
    }
    reply.kind = kind;
    // Latency applies to every reply, including 404s; the transfer rate applies only to pictures.
    reply.latencyMs = options.latencyMs;
    if (IsPicture(kind)) {
        reply.kibPerSec = options.pictureKibPerSec;
    }
    return reply;
}
