#include "sources/PictureListers.h"

#include "sources/PageFetch.h"
#include "sources/TiebaPictures.h"
#include "sources/TiebaPostPictures.h"
#include "sources/XiangcePictures.h"

#include <QSet>

#include <algorithm>

namespace {

// What the three listings share: the pictures listed so far and the hand-over of a page.
class ListingCursor : public PictureCursor {
protected:
    // Hands the page's pictures to the sink in order; the listing ends here when nothing on the
    // page is new or the sink asks to stop.
    PageStep HandOver(const QList<PictureEntry>& entries, PictureSink& sink) {
        const bool anyNew = std::any_of(entries.begin(), entries.end(), [&](const PictureEntry& e) {
            return !listed_.contains(e.address);
        });
        if (!anyNew) {
            return PageStep::Ended;
        }
        for (const PictureEntry& entry : entries) {
            listed_.insert(entry.address);
            if (!sink.AddPicture(entry)) {
                return PageStep::Ended;
            }
        }
        return PageStep::More;
    }

private:
    QSet<QString> listed_;
};

// Album service: pages of 100 from an offset; an album that claims pictures but lists none on
// its first page is offered for verification once, and needs a login when it still lists none.
class XiangceCursor : public ListingCursor {
public:
    explicit XiangceCursor(const ST_PERLISTRECORD& album) : album_(album) {}

    UrlRequest NextRequest() override {
        return MakePageRequest(XiangcePictureListUrl(album_.strKey, offset_));
    }

    PageStep TakePage(const QString& text, PictureSink& sink) override {
        const QList<PictureEntry> entries = ParseXiangcePicturePage(text, album_.strName);
        if (entries.isEmpty()) {
            // A count of -1 (unknown) counts as pictures claimed.
            if (static_cast<uint32_t>(album_.nPicCount) == 0 || offset_ > 0) {
                return PageStep::Ended;
            }
            if (mayAsk_) {
                mayAsk_ = false;
                if (sink.VerifyAlbum(album_.strKey)) {
                    return PageStep::More;
                }
            }
            return PageStep::NeedsLogin;
        }
        offset_ += static_cast<int>(entries.size());
        return HandOver(entries, sink);
    }

private:
    const ST_PERLISTRECORD album_;
    int offset_ = 0;
    bool mayAsk_ = true;
};

// Forum album: pages of 200, numbered from 1.
class TiebaCursor : public ListingCursor {
public:
    TiebaCursor(const ST_PERLISTRECORD& album, const QString& forumName)
        : album_(album), forumName_(forumName) {}

    UrlRequest NextRequest() override {
        return MakePageRequest(TiebaPictureListUrl(forumName_, album_.strKey, ++page_));
    }

    PageStep TakePage(const QString& text, PictureSink& sink) override {
        const QList<PictureEntry> entries = ParseTiebaPicturePage(text, album_.strName);
        return entries.isEmpty() ? PageStep::Ended : HandOver(entries, sink);
    }

private:
    const ST_PERLISTRECORD album_;
    const QString forumName_;
    int page_ = 0;
};

// Forum post: guide batches of 50, each continuing after the last picture seen.
class TiebaPostCursor : public ListingCursor {
public:
    explicit TiebaPostCursor(const ST_PERLISTRECORD& album) : album_(album) {}

    UrlRequest NextRequest() override {
        return MakePageRequest(TiebaGuideUrl(album_.strKey, lastPicId_));
    }

    PageStep TakePage(const QString& text, PictureSink& sink) override {
        const QList<PictureEntry> entries = ParseTiebaGuidePage(text, lastPicId_, album_.strName);
        const PageStep step = entries.isEmpty() ? PageStep::Ended : HandOver(entries, sink);
        if (step == PageStep::More) {
            lastPicId_ = entries.last().id;
        }
        return step;
    }

private:
    const ST_PERLISTRECORD album_;
    QString lastPicId_;
};

}  // namespace

std::unique_ptr<PictureCursor> MakePictureCursor(int listType, const ST_PERLISTRECORD& album,
                                                 const QString& forumName) {
    switch (listType) {
        case LIST_TYPE_XIANGCE:
            return std::make_unique<XiangceCursor>(album);
        case LIST_TYPE_TIEBA_ALBUMS:
            return std::make_unique<TiebaCursor>(album, forumName);
        default:
            return std::make_unique<TiebaPostCursor>(album);
    }
}

ListingResult ListPictures(PictureCursor& cursor, PictureSink& sink, int maxRetries) {
    for (;;) {
        const PageText page =
            FetchListPage(cursor.NextRequest(), cursor.TextFlags(), maxRetries, StopCheck());
        if (!page.ok) {
            return FailedListing(page.failure);
        }
        if (page.text.isEmpty()) {
            return {};
        }
        switch (cursor.TakePage(page.text, sink)) {
            case PageStep::More:
                break;
            case PageStep::Ended:
                return {};
            case PageStep::NeedsLogin:
                return {ListingEnd::NeedsLogin, {}};
        }
    }
}
