// The covers of the preview layout keep their shape in the cell, drawn at the screen's pixel
// ratio.

#include "gui/ThumbnailCache.h"

#include "MainWindowFixture.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>

namespace {

QByteArray PngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The smallest rectangle around the pixels that are not transparent.
QRect OpaqueBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

TEST(Thumbnails, KeepTheCoverShapeAtTheScreensPixelRatio) {
    TempDir covers;
    struct Case {
        QSize cover;
        qreal ratio;
        QRect drawn;  // in the thumbnail's pixels
    };
    const Case cases[] = {
        {{400, 150}, 1.0, {0, 39, 113, 42}},  // wide: full width, centred
        {{400, 150}, 2.0, {0, 78, 226, 84}},
        {{150, 400}, 1.0, {34, 0, 45, 120}},  // tall: full height, centred
        {{113, 120}, 1.0, {0, 0, 113, 120}},
        {{20, 20}, 2.0, {0, 7, 226, 226}},  // small: scaled up to fit
    };
    int album = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3")
                         .arg(c.cover.width())
                         .arg(c.cover.height())
                         .arg(c.ratio)
                         .toStdString());
        QImage cover(c.cover, QImage::Format_RGB32);
        cover.fill(Qt::red);
        covers.write(QStringLiteral("%1.jpg").arg(album), PngOf(cover));
        ThumbnailCache cache(covers.path(), QSize(113, 120));
        const QPixmap thumbnail = cache.Get(album++, c.ratio);
        ASSERT_FALSE(thumbnail.isNull());
        EXPECT_EQ(thumbnail.devicePixelRatio(), c.ratio);
        EXPECT_EQ(thumbnail.deviceIndependentSize().toSize(), QSize(113, 120));
        EXPECT_EQ(OpaqueBounds(thumbnail.toImage()), c.drawn);
    }
}

// Covers were squashed into the cell: a round picture became an ellipse.
TEST_F(MainWindow, WideCoversAreDrawnUnsquashed) {
    QImage wide(400, 150, QImage::Format_RGB32);
    wide.fill(QColor(200, 0, 0));
    service.overrideNext({FakePathKind::ForumPicture,
                          "cover",
                          200,
                          8,
                          {},
                          FakeFault::None,
                          "image/png",
                          PngOf(wide)});
    ListAlbums(kDemoForum);
    Control<QCheckBox>("check1014")->click();
    ASSERT_TRUE(WaitUntil([this] { return window->modeState() == MODE_IDLE; }));
    const QImage drawn = Grid()->viewport()->grab().toImage();
    const QRect cell = Grid()->visualRect(Grid()->model()->index(0, 0));
    const auto red = [&drawn](int x, int y) {
        const QColor pixel = drawn.pixelColor(x, y);
        return pixel.red() > 150 && pixel.green() < 60 && pixel.blue() < 60;
    };
    // The cover's width is its widest red line; its height the red run down the middle.
    int width = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        int line = 0;
        for (int x = cell.left(); x <= cell.right(); ++x) {
            line += red(x, y) ? 1 : 0;
        }
        width = std::max(width, line);
    }
    int height = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        height += red(cell.center().x(), y) ? 1 : 0;
    }
    EXPECT_NEAR(width, 113, 2);
    EXPECT_NEAR(height, 42, 2);  // 150 / 400 of the width
}

}  // namespace
