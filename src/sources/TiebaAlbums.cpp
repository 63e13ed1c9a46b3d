/*
 * Lists a forum's album wall: NumberedPages fetches the addresses TiebaAlbumWallUrl builds, from
 * page 1 with some asked for ahead, and yields them in order; ParseTiebaAlbumPage turns each into
 * records, and AddAlbumPage hands them to the sink against one shared set of listed keys.
 */
#include "sources/TiebaAlbums.h"

#include "sources/AlbumPage.h"
#include "sources/Hosts.h"
#include "sources/NumberedPages.h"
#include "text/StringCtrl.h"

QString TiebaAlbumWallUrl(const QString& forumName, int page) {
    // Thirty albums per page; the token from MakeRandomToken is a cache-busting value that changes
    // with the current second.
    return TiebaHost() + QStringLiteral("/photo/g?kw=%1&alt=jview&pn=%2&rn=30&cat_id=all&_=%3")
                             .arg(forumName, QString::number(page), MakeRandomToken());
}

QList<ST_PERLISTRECORD> ParseTiebaAlbumPage(const QString& text) {
    // The wall is an HTML fragment inside JSON: its attribute quotes arrive as backslash-quote.
    const QString quote = QStringLiteral("\\\"");
    QList<ST_PERLISTRECORD> records;
    QStringList pieces;
    SplitByMarker(text, QStringLiteral("class=\\\"grbm_ele_wrapper"), pieces);
    // Piece 0 is the text before the first wrapper; a page without any wrapper gives no pieces and
    // so no records.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        QString& piece = pieces[i];
        ST_PERLISTRECORD record;
        record.strKey = UnescapeSlashes(
            ExtractBetween(piece, QStringLiteral("href=\\\""), quote, EXTRACT_ADVANCE));
        // Only the part after "p/" is kept; without "p/" the address stays whole, and only an
        // empty one skips the album.
        SkipPast(record.strKey, QStringLiteral("p/"), true);
        if (record.strKey.isEmpty()) {
            continue;
        }
        record.strCover = UnescapeSlashes(
            ExtractBetween(piece, QStringLiteral("src=\\\""), quote, EXTRACT_ADVANCE));
        SkipPast(piece, QStringLiteral("grbm_ele_pic_amount"), true);
        record.nPicCount = DecimalValue(
            ExtractBetween(piece, QStringLiteral(">"), QStringLiteral("<"), EXTRACT_ADVANCE));
        record.strName = UnescapeUnicode(
            ExtractBetween(piece, QStringLiteral("title=\\\""), quote, EXTRACT_ADVANCE));
        records.append(record);
    }
    return records;
}

ListingResult ListTiebaAlbums(const QString& forumName, AlbumSink& sink, int maxRetries) {
    // The wall's pages are numbered: a few are asked for at once, and handed over in order.
    constexpr int kPagesAhead = 4;
    NumberedPages pages(
        [&forumName](int page) { return MakePageRequest(TiebaAlbumWallUrl(forumName, page)); }, 1,
        kPagesAhead, TEXT_UTF8, maxRetries, [&sink] { return sink.StopRequested(); });
    // Kept across pages, so a wall that repeats its pages still ends once a page brings nothing
    // new.
    QSet<QString> listedKeys;
    for (;;) {
        const PageText wall = pages.Next();
        if (!wall.ok) {
            return FailedListing(wall.failure);
        }
        // An empty page is the end of the wall, a complete listing.
        if (wall.text.isEmpty()) {
            return {};
        }
        if (!AddAlbumPage(sink, ParseTiebaAlbumPage(wall.text), listedKeys,
                          PageRule::EndWhenNothingNew)) {
            return {sink.StopRequested() ? ListingEnd::Stopped : ListingEnd::Complete, {}};
        }
    }
}
