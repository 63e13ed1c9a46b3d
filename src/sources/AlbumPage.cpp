/*
 * Passes one listing page of albums to a sink and fetches such pages as UTF-8 text.
 */
#include "sources/AlbumPage.h"

#include <algorithm>

// anyNew is computed before any insertion, so it compares against earlier pages only. Under
// EndWhenNothingNew an empty or fully repeated page returns false. Otherwise every album, repeats
// included, goes to the sink, and a false from the sink stops the listing.
bool AddAlbumPage(AlbumSink& sink, const QList<ST_PERLISTRECORD>& albums, QSet<QString>& listedKeys,
                  PageRule rule) {
    const bool anyNew = std::any_of(albums.begin(), albums.end(), [&](const ST_PERLISTRECORD& a) {
        return !listedKeys.contains(a.strKey);
    });
    if (rule == PageRule::EndWhenNothingNew && !anyNew) {
        return false;
    }
    for (const ST_PERLISTRECORD& album : albums) {
        listedKeys.insert(album.strKey);
        if (!sink.AddAlbum(album)) {
            return false;
        }
    }
    return true;
}

PageText FetchAlbumPage(const UrlRequest& request, AlbumSink& sink, int maxRetries) {
    return FetchListPage(request, TEXT_UTF8, maxRetries, [&sink] { return sink.StopRequested(); });
}
