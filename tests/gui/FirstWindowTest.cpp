// The first window on small screens and at a scale factor of 2: this test program started again
// with another screen (--probe-first-window) tells where the window and its buttons are.

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QMap>
#include <QRect>

#include <gtest/gtest.h>

namespace {

// A first window larger than the screen: "获取相册" and "下载" lay beyond its edge.
TEST(FirstWindow, FitsTheScreenAtAnyScale) {
    struct Case {
        int width, height;  // the screen, in its own pixels
        const char* scale;
        bool usualSize;  // the window keeps its usual 960 x 620
    };
    const Case cases[] = {
        {1600, 1000, "2", false},
        {1280, 720, "2", false},
        {1024, 600, "1", false},
        {1920, 1080, "1", true},
    };
    TempDir config;
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2 at %3").arg(c.width).arg(c.height).arg(c.scale).toStdString());
        const QString file = config.write(
            QStringLiteral("screen.json"),
            QStringLiteral("{\"screens\":[{\"name\":\"screen\",\"x\":0,\"y\":0,\"width\":%1,"
                           "\"height\":%2}]}")
                .arg(c.width)
                .arg(c.height)
                .toUtf8());
        QStringList environment = EnvironmentWithout(
            {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("QT_SCALE_FACTOR")});
        environment << QStringLiteral("QT_QPA_PLATFORM=offscreen:configfile=") + file
                    << QStringLiteral("QT_SCALE_FACTOR=") + QLatin1String(c.scale);
        ChildProcess probe(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--probe-first-window")}, environment);
        ASSERT_TRUE(probe.Wait(60000));
        ASSERT_EQ(probe.exitCode(), 0) << probe.err.toStdString();
        QMap<QString, QRect> rects;
        for (const QByteArray& line : probe.out.split('\n')) {
            const QList<QByteArray> parts = line.split('=');
            const QList<QByteArray> numbers = parts.value(1).split(',');
            if (parts.size() == 2 && numbers.size() == 4) {
                rects.insert(QString::fromLatin1(parts[0]),
                             QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(),
                                   numbers[3].toInt()));
            }
        }
        const QRect available = rects.value(QStringLiteral("available"));
        EXPECT_EQ(available.size(),
                  QSize(c.width, c.height) / QString::fromLatin1(c.scale).toInt());
        for (const char* part : {"frame", "button1004", "button1005"}) {
            EXPECT_TRUE(available.contains(rects.value(QLatin1String(part))))
                << part << " " << probe.out.toStdString();
        }
        EXPECT_EQ(rects.value(QStringLiteral("window")).size() == QSize(960, 620), c.usualSize)
            << probe.out.toStdString();
    }
}

}  // namespace
