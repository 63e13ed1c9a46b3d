// The download archive under concurrency: rows are dropped only while they are what was read.

#include "download/DownloadArchive.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

ArchiveRecord Row(const QString& address, const QString& path, qint64 savedAt) {
    return {QStringLiteral("tieba"),
            address,
            QStringLiteral("1001"),
            QStringLiteral("album"),
            QString(),
            path,
            4,
            QStringLiteral("00"),
            savedAt};
}

// While one process looks for missing files, another saves one of them again under a new file:
// that row stays; the one still missing goes.
TEST(DownloadArchive, ForgetMissingKeepsARowRecordedAgainMeanwhile) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("archive.sqlite"));
    QString error;
    const auto first = DownloadArchive::Open(path, error);
    const auto second = DownloadArchive::Open(path, error);
    ASSERT_TRUE(first && second) << error.toStdString();
    ASSERT_TRUE(first->RecordAll({Row(QStringLiteral("a"), dir.file(QStringLiteral("gone-a")), 1),
                                  Row(QStringLiteral("b"), dir.file(QStringLiteral("gone-b")), 1)},
                                 error));
    const QString again = dir.write(QStringLiteral("a.jpg"), "abcd");
    bool recorded = false;
    const int forgotten = first->ForgetMissing(error, [&] {
        if (!recorded) {  // between the look at the files and the removal
            recorded = second->Record(Row(QStringLiteral("a"), again, 2), error);
        }
        return false;
    });
    ASSERT_TRUE(recorded) << error.toStdString();
    EXPECT_EQ(forgotten, 1) << error.toStdString();
    const QList<ArchiveRecord> rows = *second->Records(error);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].address, QStringLiteral("a"));
    EXPECT_EQ(rows[0].path, again);
}

}  // namespace
