// Nothing incomplete is recorded or told as done: quorvix-cli against a fake service whose pages
// and pictures go wrong in the quiet ways (a page that does not decode, an empty answer, a
// misleading header, an album behind a login, a file that cannot be written, a file already
// under a planned name).

#include "download/DownloadArchive.h"
#include "download/ListFiles.h"
#include "fakeservice/FakeService.h"
#include "fakeservice/PictureHost.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QString kFaults = QStringLiteral("http://tieba.baidu.com/photo/g?kw=faults");

class Integrity : public ::testing::Test {
protected:
    CliResult Download(const QString& address, const QStringList& extra) {
        return RunCli(QStringList{QStringLiteral("download"), address, QStringLiteral("--save"),
                                  save.path(), QStringLiteral("--settings-dir"), settings.path(),
                                  QStringLiteral("--retries"), QStringLiteral("0")} +
                          extra,
                      service.proxyUrl());
    }
    QStringList Files(const QString& folder) const {
        return QDir(save.file(folder)).entryList(QDir::Files, QDir::Name);
    }
    int ArchiveRows() const {
        QString error;
        const auto archive = DownloadArchive::OpenForReading(save.file("archive.sqlite"), error);
        return archive ? static_cast<int>(archive->Records(error)->size()) : -1;
    }

    TempDir settings;
    TempDir save;
    FakeService service;
};

// Page 2 of a 250-picture album comes as gzip that does not decode: the album is not whole (no
// marker, exit 4 with the reason), and a rerun with the skip option completes it.
TEST_F(Integrity, AListPageThatDoesNotDecodeLeavesTheAlbumOpen) {
    const QString forum = QStringLiteral("http://tieba.baidu.com/photo/g?kw=gen-1x250");
    const QStringList options = {QStringLiteral("--skip-downloaded"), QStringLiteral("--name-mode"),
                                 QStringLiteral("seq")};
    service.overrideNext(
        {FakePathKind::ForumPictureList, "&pn=2&", 0, 1, {}, FakeFault::BrokenEncoding});
    const CliResult broken = Download(forum, options);
    EXPECT_EQ(broken.exitCode, 4) << broken.err.constData();
    EXPECT_TRUE(broken.err.contains("does not decode")) << broken.err.constData();
    EXPECT_TRUE(broken.err.contains("pictures saved: 200, failed: 0")) << broken.err.constData();
    EXPECT_FALSE(QFileInfo::exists(save.file(QStringLiteral("gen-1x250/相册 1/pic.kzt"))));

    const CliResult rerun = Download(forum, options);
    EXPECT_EQ(rerun.exitCode, 0) << rerun.err.constData();
    EXPECT_TRUE(rerun.err.contains("pictures saved: 50, failed: 0, already on disk: 200"))
        << rerun.err.constData();
    EXPECT_EQ(Files(QStringLiteral("gen-1x250/相册 1")).size(), 251);  // and the marker
}

// A list page (or a wall page) sent whole but with its gzip stream cut half way is a page that
// could not be fetched, not the end of the album (or of the forum).
TEST_F(Integrity, ACompressedPageCutShortIsAFailedPage) {
    service.overrideNext(
        {FakePathKind::ForumPictureList, "&pn=2&", 0, 1, {}, FakeFault::CutEncoding});
    const CliResult album = Download(QStringLiteral("http://tieba.baidu.com/photo/g?kw=gen-1x250"),
                                     {QStringLiteral("--name-mode"), QStringLiteral("seq")});
    EXPECT_EQ(album.exitCode, 4) << album.err.constData();
    EXPECT_TRUE(album.err.contains("cut short")) << album.err.constData();
    EXPECT_FALSE(QFileInfo::exists(save.file(QStringLiteral("gen-1x250/相册 1/pic.kzt"))));

    service.overrideNext({FakePathKind::ForumWall, "pn=2&", 0, 1, {}, FakeFault::CutEncoding});
    const CliResult wall = RunCli(
        {QStringLiteral("list"), QStringLiteral("http://tieba.baidu.com/photo/g?kw=gen-100x1"),
         QStringLiteral("--settings-dir"), settings.path(), QStringLiteral("--retries"),
         QStringLiteral("0")},
        service.proxyUrl());
    EXPECT_EQ(wall.exitCode, 4) << wall.err.constData();
}

// Pages sent as deflate (zlib) are read as the gzip ones are.
TEST_F(Integrity, DeflatePagesAreDecoded) {
    FakeOptions deflate = service.options();
    deflate.deflate = true;
    service.setOptions(deflate);
    const CliResult result = Download(QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo"),
                                      {QStringLiteral("--albums"), QStringLiteral("2")});
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    EXPECT_EQ(Files(QStringLiteral("demo/春天的花")).size(), 13);
}

// An empty 200 is never a picture; a field that only ends like "Content-Length" is not the
// length the size filter reads.
TEST_F(Integrity, AnEmptyAnswerFailsAndAnotherLengthFieldIsNotTheLength) {
    const CliResult result = Download(
        kFaults, {QStringLiteral("--albums"), QStringLiteral("4"), QStringLiteral("--name-mode"),
                  QStringLiteral("url"), QStringLiteral("--min-kb"), QStringLiteral("1"),
                  QStringLiteral("--archive"), save.file("archive.sqlite")});
    EXPECT_EQ(result.exitCode, 3) << result.err.constData();
    EXPECT_TRUE(
        result.err.contains("failed: 空白/faults_4_000001-empty.jpg "
                            "http://imgsrc.baidu.com/forum/pic/item/"
                            "faults_4_000001-empty.jpg (empty answer)"))
        << result.err.constData();
    EXPECT_TRUE(result.err.contains("pictures saved: 3, failed: 1")) << result.err.constData();
    const QString album = QStringLiteral("faults/空白");
    EXPECT_EQ(Files(album), (QStringList{QStringLiteral("faults_4_000000.jpg"),
                                         QStringLiteral("faults_4_000002-xlength.jpg"),
                                         QStringLiteral("faults_4_000003.jpg")}));
    EXPECT_EQ(QFileInfo(save.file(album + QStringLiteral("/faults_4_000002-xlength.jpg"))).size(),
              4096);
    EXPECT_EQ(ArchiveRows(), 3);  // the empty one is not recorded
}

// Without a login, the private album lists nothing: it is named with how to log in, nothing is
// asked, nothing is recorded, exit 4.
TEST_F(Integrity, AnAlbumThatNeedsALoginIsNotDone) {
    const CliResult result = Download(QStringLiteral("http://xiangce.baidu.com/u/private"),
                                      {QStringLiteral("--albums"), QStringLiteral("2"),
                                       QStringLiteral("--archive"), save.file("archive.sqlite")});
    EXPECT_EQ(result.exitCode, 4) << result.err.constData();
    EXPECT_TRUE(result.err.contains("needs a login: 私密相册")) << result.err.constData();
    EXPECT_TRUE(result.err.contains("--cookies FILE")) << result.err.constData();
    EXPECT_FALSE(result.err.contains("[y/N]"));
    EXPECT_FALSE(result.err.contains("是否进行验证"));
    EXPECT_EQ(ArchiveRows(), 0);
    EXPECT_FALSE(QFileInfo::exists(save.file(QStringLiteral("private/私密相册/pic.kzt"))));
}

// An address list that cannot be written is a failed album, with the file and the reason.
TEST_F(Integrity, AnAddressListThatCannotBeWrittenFailsTheAlbum) {
    // A folder where the list goes: nothing can take its name.
    QDir().mkpath(save.file(QStringLiteral("demo/手机相册/手机相册.lst")));
    const CliResult result = Download(
        QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo"),
        {QStringLiteral("--albums"), QStringLiteral("1-2"), QStringLiteral("--list-only")});
    EXPECT_EQ(result.exitCode, 3) << result.err.constData();
    EXPECT_TRUE(result.err.contains("failed: 手机相册/手机相册.lst (")) << result.err.constData();
    EXPECT_TRUE(result.err.contains("address lists written: 1")) << result.err.constData();
    EXPECT_TRUE(QFileInfo::exists(save.file(QStringLiteral("demo/春天的花/春天的花.lst"))));
}

// A file under a planned name is never written over: one with other bytes stays and the picture
// takes the next numbered name; one with the picture's bytes is the picture.
TEST_F(Integrity, AFileUnderAPlannedNameIsKept) {
    const QString album = save.file(QStringLiteral("demo/手机相册/"));
    QDir().mkpath(album);
    save.write(QStringLiteral("demo/手机相册/1.jpg"), "a user's own file");
    const QByteArray second = PictureReply(QStringLiteral("demo_1_000001"), service.options()).body;
    save.write(QStringLiteral("demo/手机相册/2.jpg"), second);
    const CliResult result =
        Download(QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo"),
                 {QStringLiteral("--albums"), QStringLiteral("1"), QStringLiteral("--name-mode"),
                  QStringLiteral("seq"), QStringLiteral("--archive"), save.file("archive.sqlite")});
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    EXPECT_TRUE(result.err.contains("pictures saved: 2, failed: 0, already on disk: 1"))
        << result.err.constData();
    EXPECT_EQ(save.read(QStringLiteral("demo/手机相册/1.jpg")), "a user's own file");
    EXPECT_EQ(save.read(QStringLiteral("demo/手机相册/1(1).jpg")),
              PictureReply(QStringLiteral("demo_1_000000"), service.options()).body);
    EXPECT_EQ(save.read(QStringLiteral("demo/手机相册/2.jpg")), second);
    EXPECT_EQ(
        Files(QStringLiteral("demo/手机相册")),
        (QStringList{QStringLiteral("1(1).jpg"), QStringLiteral("1.jpg"), QStringLiteral("2.jpg"),
                     QStringLiteral("3.jpg"), QStringLiteral("pic.kzt")}));
    EXPECT_EQ(ArchiveRows(), 3);  // the one found on disk is recorded too
}

}  // namespace
