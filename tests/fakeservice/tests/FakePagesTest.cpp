// The fake service's pages, asked for without a network and read with the product's parsers and
// marker functions, so every page has the shape the listers cut their values from.

#include "fakeservice/AlbumServicePages.h"
#include "fakeservice/FakeAnswer.h"
#include "fakeservice/ForumPages.h"
#include "fakeservice/PictureHost.h"
#include "net/URLSource2.h"
#include "sources/Hosts.h"
#include "sources/TiebaAlbums.h"
#include "sources/TiebaPost.h"
#include "sources/XiangceAlbums.h"
#include "text/StringCtrl.h"

#include "support/Compress.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

namespace {

// The Accept-Encoding the helpers send by default, so page replies come back gzipped unless a test
// passes another value.
const QByteArray kAcceptGzip = "gzip, deflate";

// Turns an absolute URL into the request the proxy would record: host is everything between "://"
// and the next slash, target the rest with its query, so the URL must have a path. Accept-Encoding
// and Cookie are added only when non-empty, so an empty QByteArray asks for an uncompressed reply.
FakeRequest RequestFor(const QString& url, const QByteArray& acceptEncoding = kAcceptGzip,
                       const QByteArray& cookie = {}) {
    const QByteArray bytes = url.toUtf8();
    const qsizetype hostStart = bytes.indexOf("://") + 3;
    const qsizetype pathStart = bytes.indexOf('/', hostStart);
    FakeRequest request;
    request.host = bytes.mid(hostStart, pathStart - hostStart);
    request.target = bytes.mid(pathStart);
    if (!acceptEncoding.isEmpty()) {
        request.headers.emplace_back("Accept-Encoding", acceptEncoding);
    }
    if (!cookie.isEmpty()) {
        request.headers.emplace_back("Cookie", cookie);
    }
    return request;
}

// The first header of that name in any letter case; empty when absent.
QByteArray HeaderOf(const FakeReply& reply, const QByteArray& name) {
    for (const auto& [key, value] : reply.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

// The reply read as the product's fetcher reads a page (decoding, code page, entities).
QString PageText(const FakeReply& reply, unsigned textFlags = TEXT_UTF8) {
    // Rebuilds a raw response head from the reply's status and headers, so the product's own
    // UrlResponse picks the code page and resolves entities as it does for fetched pages.
    UrlResponse response;
    response.headers = QStringLiteral("HTTP/1.1 %1 X\r\n").arg(reply.status);
    for (const auto& [name, value] : reply.headers) {
        response.headers += QString::fromUtf8(name + ": " + value + "\r\n");
    }
    // Only gzip is undone here, recognised by the exact header line as written into the response
    // head above.
    response.body = response.headers.contains(QLatin1String("Content-Encoding: gzip"))
                        ? Gunzip(reply.body)
                        : reply.body;
    QString text;
    response.GetText(text, textFlags);
    return text;
}

// One page as the product's listers see it: a request with gzip accepted and the optional cookie,
// answered by Answer without options, then decoded as UTF-8.
QString Page(const QString& url, const QByteArray& cookie = {}) {
    return PageText(Answer(RequestFor(url, kAcceptGzip, cookie)));
}

QStringList Keys(const QList<ST_PERLISTRECORD>& albums) {
    QStringList keys;
    for (const ST_PERLISTRECORD& album : albums) {
        keys.append(album.strKey);
    }
    return keys;
}

// What a lister cuts from one list entry: the address (the bare id for forum lists) and the
// description.
struct ListedPicture {
    QString address;
    QString description;
};

// The album-service picture list of one album, page by page as its lister reads it.
QList<ListedPicture> ListAlbumServicePictures(const QString& sign, const QByteArray& cookie,
                                              int* pages = nullptr) {
    // Pages are read until one yields no "picture_name" entry, pn advancing by the count found, as
    // the lister does. For 250 pictures, pn 0, 100 and 200 yield 100, 100 and 50, pn 250 yields
    // none, so *pages ends at 4; the 99-page cap stops a list that never empties.
    QList<ListedPicture> pictures;
    for (int offset = 0, page = 1; page < 100; ++page) {
        const QString url =
            XiangceHost() + QStringLiteral(
                                "/picture/album/list/%1?format=json&size=100&pn=%2&width="
                                "80&t=x&resolution=1280")
                                .arg(sign, QString::number(offset));
        QStringList pieces;
        const qsizetype found =
            SplitByMarker(Page(url, cookie), QStringLiteral("picture_name"), pieces);
        // Set before the break so the count includes the empty page that ended the walk.
        if (pages) {
            *pages = page;
        }
        if (found == 0) {
            break;
        }
        offset += static_cast<int>(found);
        // Piece 0 is the text before the first marker and holds no picture.
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            QString& piece = pieces[i];
            ListedPicture picture;
            picture.description = UnescapeUnicode(
                ExtractBetween(piece, QStringLiteral("\":\""), QStringLiteral("\""), 1));
            QString thumbnail =
                ExtractBetween(piece, QStringLiteral("img_src\":\""), QStringLiteral("\""), 1);
            // JSON escapes slashes as "\/"; undoing them gives a plain URL to cut.
            thumbnail.replace(QLatin1String("\\/"), QLatin1String("/"));
            QString head = thumbnail;
            // Keeps the thumbnail's scheme and host up to "album", then appends "album/pic/item"
            // and the file name, turning the thumbnail address into the full-size address the
            // picture host serves.
            CutAt(head, QStringLiteral("album"));
            picture.address = head + QStringLiteral("album/pic/item") +
                              thumbnail.mid(thumbnail.lastIndexOf(u'/'));
            pictures.append(picture);
        }
    }
    return pictures;
}

// One forum picture-list page: the ids and descriptions in page order.
QList<ListedPicture> ForumPicturePage(const QString& forum, qint64 tid, int page) {
    // Only kw, tid and pn vary; rn=200 sets the page size the tests below count on.
    const QString url = TiebaHost() + QStringLiteral(
                                          "/photo/g/bw/picture/list?kw=%1&alt=jview&rn="
                                          "200&tid=%2&pn=%3&ps=0&pe=200&wall_type=v&_=x")
                                          .arg(forum, QString::number(tid), QString::number(page));
    QStringList pieces;
    // Each entry starts at `pic_id"`, whose next quoted value is the bare picture id;
    // ForumPictureUrl makes an address of it later.
    SplitByMarker(Page(url), QStringLiteral("pic_id\""), pieces);
    QList<ListedPicture> pictures;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        QString& piece = pieces[i];
        ListedPicture picture;
        picture.address = ExtractBetween(piece, QStringLiteral("\""), QStringLiteral("\""), 1);
        picture.description = UnescapeUnicode(
            ExtractBetween(piece, QStringLiteral("descr\":\""), QStringLiteral("\""), 1));
        pictures.append(picture);
    }
    return pictures;
}

// One picture-guide batch after lastPicId, with the entries up to that id dropped as its lister
// does. The addresses are the "waterurl" values; ids go to `ids`.
QList<ListedPicture> GuideBatch(const QString& forum, qint64 tid, const QString& lastPicId,
                                QStringList& ids) {
    // Asks for the pictures after lastPicId; an empty lastPicId starts at the beginning of the
    // post.
    const QString url = TiebaHost() + QStringLiteral(
                                          "/photo/bw/picture/guide?kw=%1&tid=%2&see_lz=1&"
                                          "from_page=0&alt=jview&next=50&prev=1&pic_id="
                                          "%3&_=x")
                                          .arg(forum, QString::number(tid), lastPicId);
    QString text = Page(url);
    if (!lastPicId.isEmpty()) {
        // The guide's answer also holds the picture asked about, so the text up to that id is
        // skipped before splitting, leaving only later entries.
        SkipPast(text, lastPicId, true);
    }
    QStringList pieces;
    SplitByMarker(text, QStringLiteral("\"img\":"), pieces);
    QList<ListedPicture> pictures;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        QString& piece = pieces[i];
        // Ids come from each img entry's "id" value; addresses from "waterurl" with the JSON slash
        // escapes undone.
        ids.append(ExtractBetween(piece, QStringLiteral("id\":\""), QStringLiteral("\""), 1));
        ListedPicture picture;
        picture.address =
            ExtractBetween(piece, QStringLiteral("waterurl\":\""), QStringLiteral("\""), 1)
                .replace(QLatin1String("\\/"), QLatin1String("/"));
        picture.description = UnescapeUnicode(
            ExtractBetween(piece, QStringLiteral("descr\":\""), QStringLiteral("\""), 1));
        pictures.append(picture);
    }
    return pictures;
}

// A whole, unfaulted picture in the body: status 200, no fault, and the body begins and ends with
// the given markers, so a cut, streamed (empty-bodied) or error reply fails.
bool IsJpegReply(const FakeReply& reply) {
    return reply.status == 200 && reply.fault == FakeFault::None &&
           reply.body.startsWith("\xFF\xD8\xFF\xE0") && reply.body.endsWith("\xFF\xD9");
}

// The demo home page is gzipped, lists one mobile album "demo/1" with three pictures, and puts
// more than 16 KiB after the feedback element, with the tail marker only after it.
TEST(FakeAlbumService, HomePageCarriesTheMobileAlbumsBeforeTheFeedbackTail) {
    const FakeReply reply = Answer(RequestFor(XiangceHomeUrl(QStringLiteral("demo"))));
    EXPECT_EQ(HeaderOf(reply, "Content-Encoding"), "gzip");
    const QString text = PageText(reply);
    const QList<ST_PERLISTRECORD> albums = ParseXiangceHomePage(text);
    ASSERT_EQ(albums.size(), 1);
    EXPECT_EQ(albums[0].strName, QStringLiteral("手机相册"));
    EXPECT_EQ(albums[0].strKey, QStringLiteral("demo/1"));
    EXPECT_EQ(albums[0].nPicCount, 3);
    EXPECT_TRUE(albums[0].strCover.endsWith(QLatin1String("\\/demo_1_000000.jpg")));
    // Reading that stops at the feedback element leaves a long tail unread.
    const qsizetype feedback = text.indexOf(QLatin1String("id=\"feedback\""));
    ASSERT_GT(feedback, text.indexOf(QLatin1String("userAlbumList")));
    EXPECT_GT(text.size() - feedback, 16 * 1024);
    EXPECT_TRUE(text.mid(feedback).contains(QLatin1String("feedback-tail")));
    EXPECT_FALSE(text.left(feedback).contains(QLatin1String("feedback-tail")));

    // A generated set's home page gives the parser no mobile album.
    EXPECT_TRUE(ParseXiangceHomePage(Page(XiangceHomeUrl(QStringLiteral("gen-5x2")))).isEmpty());
}

// The demo list carries an ampersand, two equal names, a path-like name, an empty album and a
// 250-picture album, in that order, with covers whose slashes are JSON-escaped.
TEST(FakeAlbumService, DemoAlbumListHoldsTheTroublesomeNames) {
    const QList<ST_PERLISTRECORD> albums =
        ParseXiangceAlbumPage(Page(XiangceAlbumListUrl(QStringLiteral("demo"), QString())));
    QStringList names;
    QList<int> counts;
    for (const ST_PERLISTRECORD& album : albums) {
        names.append(album.strName);
        counts.append(album.nPicCount);
    }
    EXPECT_EQ(names, QStringList({QStringLiteral("春天的花"), QStringLiteral("Tom & Jerry"),
                                  QStringLiteral("旅行"), QStringLiteral("旅行"),
                                  QStringLiteral("../上级/目录"), QStringLiteral("空相册"),
                                  QStringLiteral("大相册")}));
    EXPECT_EQ(counts, QList<int>({12, 5, 7, 2, 4, 0, 250}));
    EXPECT_EQ(albums[0].strKey, QStringLiteral("demo/2"));
    EXPECT_TRUE(albums[0].strCover.startsWith(QLatin1String("http:\\/\\/")));
}

TEST(FakeAlbumService, AlbumListContinuesAfterTheLastSign) {
    struct Case {
        const char* user;
        const char* lastSign;
        int count;
        const char* firstKey;
        const char* lastKey;
    };
    // Each case asks for the list after lastSign: demo continues with 5 to 8 and then ends;
    // gen-2500x1 gives at most 2000 per page, so 2000, then 500, then none; repeat answers its
    // 45-album page again after the end; nobody has no albums.
    const Case cases[] = {
        {"demo", "demo/4", 4, "demo/5", "demo/8"},
        {"demo", "demo/8", 0, "", ""},
        {"gen-2500x1", "", 2000, "gen-2500x1/1", "gen-2500x1/2000"},
        {"gen-2500x1", "gen-2500x1/2000", 500, "gen-2500x1/2001", "gen-2500x1/2500"},
        {"gen-2500x1", "gen-2500x1/2500", 0, "", ""},
        {"repeat", "", 45, "repeat/1", "repeat/45"},
        {"repeat", "repeat/45", 45, "repeat/1", "repeat/45"},  // the last page again
        {"private", "", 2, "private/1", "private/2"},
        {"nobody", "", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " after " + c.lastSign);
        const QStringList keys = Keys(ParseXiangceAlbumPage(
            Page(XiangceAlbumListUrl(QString::fromUtf8(c.user), QString::fromUtf8(c.lastSign)))));
        ASSERT_EQ(keys.size(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(keys.first(), QString::fromUtf8(c.firstKey));
            EXPECT_EQ(keys.last(), QString::fromUtf8(c.lastKey));
        }
    }
}

// 250 pictures over three filled pages plus an empty one, all addresses distinct, and the last
// listed address is served as a JPEG.
TEST(FakeAlbumService, PictureListLeadsToServedPictures) {
    int pages = 0;
    const QList<ListedPicture> pictures =
        ListAlbumServicePictures(QStringLiteral("demo/8"), {}, &pages);
    ASSERT_EQ(pictures.size(), 250);
    EXPECT_EQ(pages, 4);  // 100 + 100 + 50, then a page without pictures
    QSet<QString> addresses;
    for (const ListedPicture& picture : pictures) {
        addresses.insert(picture.address);
    }
    EXPECT_EQ(addresses.size(), 250);
    EXPECT_TRUE(pictures[0].address.endsWith(
        QLatin1String(".hiphotos.baidu.com/album/pic/item/demo_8_000000.jpg")));
    EXPECT_EQ(pictures[0].description, QStringLiteral("照片 1"));
    // An unnamed picture gives an empty description, as the fourth one does.
    EXPECT_TRUE(pictures[3].description.isEmpty());
    const FakeReply picture = Answer(RequestFor(pictures[249].address));
    EXPECT_TRUE(IsJpegReply(picture));
    EXPECT_TRUE(HeaderOf(picture, "Content-Encoding").isEmpty());  // pictures are never gzipped
}

TEST(FakeAlbumService, RepeatingPictureListAnswersItsLastPageForEver) {
    const QString beyond = XiangceHost() + QStringLiteral(
                                               "/picture/album/list/repeat/1?format=json&size=100&"
                                               "pn=%1&width=80&t=x&resolution=1280");
    // pn 100 gives the last page of 20 pictures, and any pn beyond it answers that same page byte
    // for byte.
    const QString lastPage = Page(beyond.arg(100));
    EXPECT_EQ(CountOccurrences(lastPage, QStringLiteral("picture_name")), 20);
    EXPECT_EQ(Page(beyond.arg(120)), lastPage);
    EXPECT_EQ(Page(beyond.arg(5000)), lastPage);
}

// private/1 lists its 3 pictures without a cookie; private/2 lists none until the Cookie header
// holds verified=1, even among other cookies, and the login page sets exactly that cookie.
TEST(FakeAlbumService, PrivateAlbumListsPicturesOnlyAfterVerification) {
    EXPECT_EQ(ListAlbumServicePictures(QStringLiteral("private/1"), {}).size(), 3);
    EXPECT_EQ(ListAlbumServicePictures(QStringLiteral("private/2"), {}).size(), 0);
    EXPECT_EQ(ListAlbumServicePictures(QStringLiteral("private/2"), "a=b; verified=1").size(), 5);

    const FakeReply login = Answer(RequestFor(XiangceHost() + QStringLiteral("/login")));
    EXPECT_EQ(login.status, 200);
    EXPECT_EQ(HeaderOf(login, "Set-Cookie"), "verified=1; Path=/");
    // The address the verification opens in a browser is an HTML page leading to the login.
    const QString browser = Page(XiangceHost() + QStringLiteral("/picture/album/list/private/2"));
    EXPECT_TRUE(browser.contains(QLatin1String("href=\"/login\"")));
}

TEST(FakeForum, WallPagesHoldThirtyTiles) {
    struct Case {
        const char* forum;
        int page;
        int count;
        const char* firstKey;
    };
    // 30 tiles per wall page: gen-45x2 fills page 1 and puts 15 on page 2 starting at key 1031;
    // repeat answers its page 2 for any later page; demo has 8 tiles on page 1 only.
    const Case cases[] = {
        {"demo", 1, 8, "1001"},      {"demo", 2, 0, ""},     {"gen-45x2", 1, 30, "1001"},
        {"gen-45x2", 2, 15, "1031"}, {"gen-45x2", 3, 0, ""}, {"repeat", 2, 15, "1031"},
        {"repeat", 9, 15, "1031"},  // the last page again
        {"nobody", 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.forum) + " page " + std::to_string(c.page));
        const QStringList keys =
            Keys(ParseTiebaAlbumPage(Page(TiebaAlbumWallUrl(QString::fromUtf8(c.forum), c.page))));
        ASSERT_EQ(keys.size(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(keys.first(), QString::fromUtf8(c.firstKey));
        }
    }

    // Demo tiles take their covers from the forum picture host over http and keep their names
    // unescaped, the ampersand and the path-like name included.
    const QList<ST_PERLISTRECORD> demo =
        ParseTiebaAlbumPage(Page(TiebaAlbumWallUrl(QStringLiteral("demo"), 1)));
    ASSERT_EQ(demo.size(), 8);
    EXPECT_EQ(demo[0].strName, QStringLiteral("手机相册"));
    EXPECT_EQ(demo[0].strCover,
              QStringLiteral("http://imgsrc.baidu.com/forum/pic/item/cover1001.jpg"));
    EXPECT_EQ(demo[2].strName, QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(demo[5].strName, QStringLiteral("../上级/目录"));
    EXPECT_EQ(demo[7].nPicCount, 250);
}

// The 250 pictures of demo tid 1008 split into 200 and 50, and page 3 is empty; entries carry bare
// ids, which ForumPictureUrl turns into an address the host serves.
TEST(FakeForum, PictureListPagesHoldTwoHundredPictures) {
    const QList<ListedPicture> first = ForumPicturePage(QStringLiteral("demo"), 1008, 1);
    const QList<ListedPicture> second = ForumPicturePage(QStringLiteral("demo"), 1008, 2);
    ASSERT_EQ(first.size(), 200);
    ASSERT_EQ(second.size(), 50);
    EXPECT_TRUE(ForumPicturePage(QStringLiteral("demo"), 1008, 3).isEmpty());
    EXPECT_EQ(first[0].address, QStringLiteral("demo_8_000000"));
    EXPECT_EQ(second[49].address, QStringLiteral("demo_8_000249"));
    EXPECT_EQ(first[2].description, QStringLiteral("照片 3"));
    EXPECT_TRUE(first[3].description.isEmpty());
    EXPECT_TRUE(
        IsJpegReply(Answer(RequestFor(QString::fromUtf8(ForumPictureUrl(first[0].address))))));

    // A large generated album costs only the page asked for.
    const QList<ListedPicture> deep = ForumPicturePage(QStringLiteral("gen-1x50000"), 1001, 250);
    ASSERT_EQ(deep.size(), 200);
    EXPECT_EQ(deep[199].address, QStringLiteral("gen-1x50000_1_049999"));

    // repeat's album fits one page of 120 pictures; page 7 answers that page again.
    const QList<ListedPicture> repeated = ForumPicturePage(QStringLiteral("repeat"), 1001, 7);
    ASSERT_EQ(repeated.size(), 120);
    EXPECT_EQ(repeated[0].address, QStringLiteral("repeat_1_000000"));
}

TEST(FakeForum, PostPageIsGbkWithItsTitle) {
    // No Accept-Encoding is sent, so the body stays uncompressed and IsUtf8Text sees the raw GBK
    // bytes; PageText then decodes them with TEXT_GBK.
    const FakeReply reply =
        Answer(RequestFor(TiebaHost() + QStringLiteral("/photo/p?kw=demo&tid=1001"), QByteArray()));
    EXPECT_EQ(HeaderOf(reply, "Content-Type"), "text/html; charset=GBK");
    EXPECT_FALSE(IsUtf8Text(reply.body));
    const QString address = TiebaHost() + QStringLiteral("/photo/p?kw=demo&tid=1001");
    EXPECT_EQ(ParseTiebaPostPage(PageText(reply, TEXT_GBK), address).strName,
              QStringLiteral("手机相册"));
    // A generated forum names album 3 "相册 3"; tid 77 is no album and gives an empty name.
    EXPECT_EQ(ParseTiebaPostPage(Page(TiebaHost() + QStringLiteral("/photo/p?kw=gen-3x7&tid=1003")),
                                 address)
                  .strName,
              QStringLiteral("相册 3"));
    EXPECT_TRUE(
        ParseTiebaPostPage(Page(TiebaHost() + QStringLiteral("/photo/p?kw=demo&tid=77")), address)
            .strName.isEmpty());
}

TEST(FakeForum, GuideBatchesWalkThePostOnce) {
    QStringList ids;
    QList<ListedPicture> pictures;
    int batches = 0;
    // Walks the guide from the start, each batch after the last id seen, until a batch adds no id;
    // the 20-batch assert stops a walk that never ends.
    for (QString last;; ++batches) {
        ASSERT_LT(batches, 20);
        const qsizetype before = ids.size();
        pictures += GuideBatch(QStringLiteral("demo"), 1008, last, ids);
        if (ids.size() == before) {
            break;
        }
        last = ids.last();
    }
    EXPECT_EQ(batches, 5);  // 5 x 50; the sixth holds only the picture asked about
    ASSERT_EQ(ids.size(), 250);
    // The ids are distinct, so no entry came back twice across the skips.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 250);
    EXPECT_EQ(ids[0], QStringLiteral("demo_8_000000"));
    EXPECT_EQ(pictures[249].address,
              QStringLiteral("http://imgsrc.baidu.com/forum/pic/item/demo_8_000249.jpg"));
    EXPECT_TRUE(pictures[3].description.isEmpty());
    EXPECT_EQ(pictures[4].description, QStringLiteral("照片 5"));

    // The repeating forum's guide wraps around after the last picture.
    QStringList wrapped;
    // Asking after repeat's last picture, 000119, wraps to the first: 50 ids starting at 000000.
    GuideBatch(QStringLiteral("repeat"), 1001, QStringLiteral("repeat_1_000119"), wrapped);
    ASSERT_EQ(wrapped.size(), 50);
    EXPECT_EQ(wrapped[0], QStringLiteral("repeat_1_000000"));
}

TEST(FakePictures, IdSpellingChoosesTheAnswer) {
    struct Case {
        const char* id;
        int status;
        FakeFault fault;
        QByteArray magic;
        qsizetype size;
    };
    // Format suffixes keep 200 with that format's leading bytes and the default 4096 bytes;
    // "-b<N>" sets the size, also together with a format; error suffixes give HTML bodies whose
    // size is not checked (-1); fault suffixes keep JPEG bytes and add their fault.
    const Case cases[] = {
        {"a_1_000001", 200, FakeFault::None, "\xFF\xD8\xFF", 4096},
        {"a_1_000001-png", 200, FakeFault::None, "\x89PNG", 4096},
        {"a_1_000001-gif", 200, FakeFault::None, "GIF89a", 4096},
        {"a_1_000001-bmp", 200, FakeFault::None, "BM", 4096},
        {"a_1_000001-b70000", 200, FakeFault::None, "\xFF\xD8\xFF", 70000},
        {"a_1_000001-png-b300", 200, FakeFault::None, "\x89PNG", 300},
        {"a_1_000001-missing", 404, FakeFault::None, "<html>", -1},
        {"a_1_000001-busy", 503, FakeFault::None, "<html>", -1},
        {"a_1_000001-reset", 200, FakeFault::ResetMidBody, "\xFF\xD8\xFF", 4096},
        {"a_1_000001-short", 200, FakeFault::ShortBody, "\xFF\xD8\xFF", 4096},
        {"a_1_000001-stall", 200, FakeFault::StallMidBody, "\xFF\xD8\xFF", 4096},
        {"a_1_000001-stallhead", 200, FakeFault::StallBeforeHeaders, "\xFF\xD8\xFF", 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const FakeReply reply = Answer(
            RequestFor(QStringLiteral("http://imgsrc.baidu.com/forum/pic/item/%1.jpg").arg(c.id)));
        EXPECT_EQ(reply.kind, FakePathKind::ForumPicture);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.fault, c.fault);
        EXPECT_TRUE(reply.body.startsWith(c.magic));
        if (c.size >= 0) {
            EXPECT_EQ(reply.body.size(), c.size);
        }
        // A mid-body fault must fire strictly inside the body, neither before the first byte nor
        // after the last.
        if (c.fault == FakeFault::ResetMidBody || c.fault == FakeFault::ShortBody ||
            c.fault == FakeFault::StallMidBody) {
            EXPECT_GT(reply.faultAfter, 0);
            EXPECT_LT(reply.faultAfter, reply.body.size());
        }
    }
    // The busy variant tells the client to retry after one second.
    EXPECT_EQ(
        HeaderOf(
            Answer(RequestFor(QStringLiteral("http://imgsrc.baidu.com/forum/pic/item/x-busy.jpg"))),
            "Retry-After"),
        "1");
}

TEST(FakePictures, BytesAreFixedPerIdAndSizeIsConfigurable) {
    FakeOptions options;
    // At 65536 bytes the same id gives the same body on every request, equal to PictureBytes
    // called directly, while another id gives other bytes.
    options.pictureBytes = 65536;
    const QString url =
        QStringLiteral("http://b.hiphotos.baidu.com/album/pic/item/demo_2_000001.jpg");
    const FakeReply first = Answer(RequestFor(url), options);
    EXPECT_EQ(first.kind, FakePathKind::AlbumPicture);
    EXPECT_TRUE(IsJpegReply(first));
    EXPECT_EQ(first.body.size(), 65536);
    EXPECT_EQ(Answer(RequestFor(url), options).body, first.body);
    EXPECT_EQ(first.body,
              PictureBytes(QStringLiteral("demo_2_000001"), PictureVariant::Jpeg, 65536));
    EXPECT_NE(PictureBytes(QStringLiteral("demo_2_000002"), PictureVariant::Jpeg, 65536),
              first.body);
}

TEST(FakeAnswer, GzipOnlyForPagesThatAcceptIt) {
    struct Case {
        const char* url;
        QByteArray acceptEncoding;
        bool gzipOption;
        bool gzipped;
    };
    // Gzip only when the option is on and the request accepts it, and never for a picture even
    // then.
    const Case cases[] = {
        {"http://tieba.baidu.com/photo/g?kw=demo&pn=1", "gzip, deflate", true, true},
        {"http://tieba.baidu.com/photo/g?kw=demo&pn=1", "", true, false},
        {"http://tieba.baidu.com/photo/g?kw=demo&pn=1", "gzip, deflate", false, false},
        {"http://imgsrc.baidu.com/forum/pic/item/a.jpg", "gzip, deflate", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        FakeOptions options;
        options.gzip = c.gzipOption;
        const FakeReply reply =
            Answer(RequestFor(QString::fromUtf8(c.url), c.acceptEncoding), options);
        // Header and body are checked apart, so a header without a compressed body, or the
        // reverse, fails.
        EXPECT_EQ(HeaderOf(reply, "Content-Encoding") == "gzip", c.gzipped);
        EXPECT_EQ(reply.body.startsWith("\x1F\x8B"), c.gzipped);
    }
}

TEST(FakeAnswer, UnknownHostsAndPathsAreNotFound) {
    // An unknown host, an unknown album-service path, an unknown forum path, a .png address on the
    // picture host and a hiphotos lookalike under another domain all get a 404 HTML page of kind
    // Unknown.
    for (const char* url :
         {"http://example.com/u/demo", "http://xiangce.baidu.com/nothing",
          "http://tieba.baidu.com/f?kw=demo", "http://imgsrc.baidu.com/forum/pic/item/a.png",
          "http://a.hiphotos.evil.com/album/pic/item/a.jpg"}) {
        SCOPED_TRACE(url);
        const FakeReply reply = Answer(RequestFor(QString::fromUtf8(url), QByteArray()));
        EXPECT_EQ(reply.kind, FakePathKind::Unknown);
        EXPECT_EQ(reply.status, 404);
        EXPECT_TRUE(reply.body.startsWith("<html>"));
    }
}

}  // namespace
