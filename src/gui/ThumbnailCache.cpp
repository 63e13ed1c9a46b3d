/*
 * Keeps an LRU of decoded cover thumbnails: a hash from album to pixmap and list position, and a
 * list ordered by use that decides which one is dropped.
 */
#include "gui/ThumbnailCache.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

ThumbnailCache::ThumbnailCache(const QString& folder, QSize size, int capacity)
    : folder_(folder), size_(size), capacity_(std::max(capacity, 1)) {}

QString ThumbnailCache::FileOf(int album) const {
    // The folder is joined without a separator, so it must end with one.
    return folder_ + QStringLiteral("%1.jpg").arg(album);
}

QPixmap ThumbnailCache::Get(int album, qreal devicePixelRatio) {
    if (devicePixelRatio != devicePixelRatio_) {
        Clear();
        devicePixelRatio_ = devicePixelRatio;
    }
    const auto found = kept_.find(album);
    if (found != kept_.end()) {
        // splice moves the album to the front without invalidating the iterator stored in the
        // hash.
        order_.splice(order_.begin(), order_, found->position);
        return found->pixmap;
    }
    const QPixmap pixmap = Decode(album);
    if (pixmap.isNull()) {
        return pixmap;  // not kept: a cover that arrives later is read then
    }
    order_.push_front(album);
    kept_.insert(album, {pixmap, order_.begin()});
    // With a capacity of 300, the 301st thumbnail pushes out the least recently used one.
    if (static_cast<int>(order_.size()) > capacity_) {
        kept_.remove(order_.back());
        order_.pop_back();
    }
    return pixmap;
}

QPixmap ThumbnailCache::Decode(int album) const {
    // Pixels are the screen's: a 160x120 thumbnail at ratio 2 is decoded into a 320x240 box.
    const QSize box = (QSizeF(size_) * devicePixelRatio_).toSize();
    QImageReader reader(FileOf(album));
    reader.setAutoTransform(true);  // a cover taken upright but stored turned is shown upright
    const QSize stored = reader.size();
    if (stored.isValid() && !stored.isEmpty() &&
        reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // JPEG covers are decoded at about the size they are drawn.
        reader.setScaledSize(stored.scaled(box, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        return QPixmap();
    }
    // A 1000x500 cover fits the 320x240 box as 320x160 and is drawn 40 pixels down; expandedTo
    // keeps a very thin cover at least one pixel wide and high.
    const QSize fitted = image.size().scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (image.size() != fitted) {
        image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QImage cell(box, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    {
        // The painter is scoped so it ends before the image is turned into a pixmap.
        QPainter painter(&cell);
        painter.drawImage((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2,
                          image);
    }
    cell.setDevicePixelRatio(devicePixelRatio_);
    return QPixmap::fromImage(cell);
}

bool ThumbnailCache::Readable(int album) const {
    return QImageReader(FileOf(album)).canRead();
}

void ThumbnailCache::Forget(int album) {
    const auto found = kept_.find(album);
    if (found != kept_.end()) {
        order_.erase(found->position);
        kept_.erase(found);
    }
}

void ThumbnailCache::Clear() {
    kept_.clear();
    order_.clear();
}
