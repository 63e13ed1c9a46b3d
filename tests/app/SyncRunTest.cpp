// A watched forum synced against the fake service: the first sync saves everything, one with
// nothing new asks only for the wall, one after growth asks for exactly the new pictures and the
// list pages of the new or grown albums, and one cut short is completed by the next.

#include "app/Harvest.h"
#include "app/SourceOptions.h"
#include "app/SyncRun.h"
#include "support/HarvestFixture.h"

#include <QDateTime>
#include <QDirIterator>

namespace {

const QString kForum = QStringLiteral("http://tieba.baidu.com/photo/g?kw=gen-9x3");

class Sync : public HarvestFixture {
protected:
    Sync() {
        QString error;
        archive = DownloadArchive::Open(archivePath(), error);
        EXPECT_TRUE(archive) << error.toStdString();
        collection = std::make_unique<Collection>(*archive);
        WatchedSource source;
        source.address = kForum;
        source.service = ServiceOfAddress(kForum);
        source.saveFolder = save.path();
        SourceOptions options;
        options.rules.fileNameMode = FILE_NAME_SEQUENCE;
        options.params.threadCount = 5;
        options.params.timeoutSec = 10;
        source.options = SourceOptionsText(options);
        source.interval = kDefaultInterval;
        source.minInterval = kDefaultMinInterval;
        source.maxInterval = kDefaultMaxInterval;
        sourceId = *collection->Add(source, error);
    }
    QString archivePath() const { return settingsDir.file(QStringLiteral("archive.sqlite")); }
    SyncOutcome RunSync(bool refetchMissing = false) {
        QString error;
        SyncRequest request;
        request.source = *collection->Find(QString::number(sourceId), error);
        request.archivePath = archivePath();
        request.refetchMissing = refetchMissing;
        service.resetCounters();
        SyncRun run(settingsDir.path(), view);
        return run.Run(request);
    }
    int Pictures() const {
        int count = 0;
        QDirIterator it(save.path(), {QStringLiteral("*.jpg")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
        return count;
    }

    TempDir save;
    std::unique_ptr<DownloadArchive> archive;
    std::unique_ptr<Collection> collection;
    qint64 sourceId = 0;
};

TEST_F(Sync, FetchesOnlyWhatIsNew) {
    const SyncOutcome first = RunSync();
    EXPECT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    EXPECT_EQ(first.newAlbums, 9);
    EXPECT_EQ(first.job.saved, 27);
    EXPECT_EQ(Pictures(), 27);
    EXPECT_EQ(first.source.state, QStringLiteral("ok"));
    Harvest settings(settingsDir.path());  // the user's address history is left as it was
    settings.LoadSettingsFile();
    EXPECT_TRUE(settings.Settings().addressHistory[0].isEmpty());

    // Nothing new: the wall, and not one list page or picture.
    const SyncOutcome quiet = RunSync();
    EXPECT_EQ(quiet.albumsUnchanged, 9);
    EXPECT_FALSE(quiet.jobRan);
    EXPECT_EQ(service.requestCount(FakePathKind::ForumPictureList), 0);
    EXPECT_EQ(service.requestCount(FakePathKind::ForumPicture), 0);
    EXPECT_GT(quiet.source.interval, first.source.interval);  // checked less often

    // Two new albums, and two more pictures in the first one: the list pages of those three
    // albums (each ends at an empty page), and the eight new pictures.
    service.grow(QStringLiteral("gen-9x3"), {2, 1, 2});
    const SyncOutcome grown = RunSync();
    EXPECT_EQ(grown.newAlbums, 2);
    EXPECT_EQ(grown.albumsListed, 3);
    EXPECT_EQ(service.requestCount(FakePathKind::ForumPictureList), 6);
    EXPECT_EQ(service.requestCount(FakePathKind::ForumPicture), 8);
    EXPECT_EQ(grown.job.saved, 8);
    EXPECT_EQ(grown.job.alreadyDownloaded, 3);  // the grown album's first pictures
    EXPECT_EQ(Pictures(), 35);
}

TEST_F(Sync, AnAlbumCutShortIsCompletedByTheNextSync) {
    service.overrideNext({FakePathKind::ForumPictureList, "tid=1005", 404, 1, {}});
    view.savePath = save.path();
    harvest->retries = 0;
    SyncRequest request;
    QString error;
    request.source = *collection->Find(QString::number(sourceId), error);
    request.archivePath = archivePath();
    request.retries = 0;
    SyncRun run(settingsDir.path(), view);
    const SyncOutcome failed = run.Run(request);
    EXPECT_EQ(failed.source.state, QStringLiteral("listing failed"));
    EXPECT_EQ(Pictures(), 24);

    const SyncOutcome next = RunSync();
    EXPECT_EQ(next.albumsListed, 1);  // only the album cut short
    EXPECT_EQ(service.requestCount(FakePathKind::ForumPicture), 3);
    EXPECT_EQ(Pictures(), 27);
    EXPECT_EQ(next.source.state, QStringLiteral("ok"));
}

TEST_F(Sync, MissingFilesAreFetchedAgainWhenAsked) {
    RunSync();
    QDirIterator it(save.path(), {QStringLiteral("2.jpg")}, QDir::Files,
                    QDirIterator::Subdirectories);
    ASSERT_TRUE(it.hasNext());
    QFile::remove(it.next());
    EXPECT_EQ(RunSync().job.saved, 0);  // the archive still holds it
    const SyncOutcome refetched = RunSync(true);
    EXPECT_EQ(refetched.refetched, 1);
    EXPECT_EQ(refetched.job.saved, 1);
    EXPECT_EQ(Pictures(), 27);
}

// A stop that came before the listing began was recorded as a check that found nothing new, and
// the source was then checked less often.
TEST_F(Sync, AStopBeforeTheListingIsRecordedAsStopped) {
    QString error;
    SyncRequest request;
    request.source = *collection->Find(QString::number(sourceId), error);
    request.archivePath = archivePath();
    SyncRun run(settingsDir.path(), view);
    run.RequestStop();
    const SyncOutcome stopped = run.Run(request);
    EXPECT_EQ(stopped.source.state, QStringLiteral("stopped"));
    EXPECT_EQ(stopped.source.interval, kDefaultInterval);
    EXPECT_EQ(service.requestCount(FakePathKind::ForumWall), 0);
    EXPECT_EQ(Pictures(), 0);
}

}  // namespace
