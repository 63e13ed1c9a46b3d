// Which album owns which folder across jobs: keyed by the absolute path with letter case
// ignored, so save trees copied to a file system that ignores case keep their albums apart.

#include "download/FolderOwners.h"
#include "support/TempDir.h"

#include <QDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(FolderOwners, ClaimsIgnoreLetterCaseAndSpelling) {
    TempDir dir;
    const QString records = dir.file(QStringLiteral("records/album-folders.sqlite"));
    FolderOwners owners(records);
    const QString trip = dir.file(QStringLiteral("save/Trip"));
    EXPECT_TRUE(owners.TryClaim(trip, QStringLiteral("1:a")));
    EXPECT_TRUE(owners.TryClaim(trip, QStringLiteral("1:a")));  // its own folder again
    struct Case {
        QString folder;
        bool free;
    };
    const Case cases[] = {
        {dir.file(QStringLiteral("save/trip")), false},
        {dir.file(QStringLiteral("save/TRIP/")), false},
        {dir.file(QStringLiteral("save/./x/../Trip")), false},
        {dir.file(QStringLiteral("save/Trip (1)")), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(owners.TryClaim(c.folder, QStringLiteral("2:b")), c.free)
            << c.folder.toStdString();
    }
    EXPECT_EQ(owners.OwnerOf(dir.file(QStringLiteral("save/trip"))), QStringLiteral("1:a"));

    // Another process reads the same records.
    FolderOwners again(records);
    EXPECT_FALSE(again.TryClaim(dir.file(QStringLiteral("save/tRiP")), QStringLiteral("2:b")));
}

TEST(FolderOwners, RecordsOfTheTextFileAreTakenOverAndBadRecordsAreNone) {
    TempDir dir;
    const QString trip = dir.file(QStringLiteral("save/Trip"));
    // The earlier records: the folder's key and its owner, percent-encoded, a tab between.
    dir.write(QStringLiteral("records/album-folders.txt"),
              QUrl::toPercentEncoding(FolderKey(trip)) + "\t1%3Aa\n");
    FolderOwners owners(dir.file(QStringLiteral("records/album-folders.sqlite")));
    EXPECT_EQ(owners.OwnerOf(trip), QStringLiteral("1:a"));
    EXPECT_FALSE(owners.TryClaim(trip, QStringLiteral("2:b")));

    // A records file that is no database: every folder is as free as one without a record.
    dir.write(QStringLiteral("bad/album-folders.sqlite"), QByteArray("\xff\xfe garbage\n\t\t\n"));
    FolderOwners bad(dir.file(QStringLiteral("bad/album-folders.sqlite")));
    EXPECT_TRUE(bad.TryClaim(trip, QStringLiteral("2:b")));
    EXPECT_EQ(dir.read(QStringLiteral("bad/album-folders.sqlite")),
              QByteArray("\xff\xfe garbage\n\t\t\n"));  // left as it was
}

}  // namespace
