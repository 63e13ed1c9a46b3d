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

// How the next check follows from what a sync found: a first sync brings everything and tells
// nothing of growth; later ones halve or double the interval within the source's bounds; one that
// could not finish is tried again after the least interval.
TEST(SyncSchedule, AdaptsWithinTheBounds) {
    struct Case {
        const char* what;
        qint64 lastCheck;
        qint64 interval;
        int newAlbums;
        int saved;
        bool stopped;
        qint64 wantInterval;
        qint64 wantNext;  // after now
    };
    const qint64 day = 24 * 3600;
    const Case cases[] = {
        {"first sync", 0, day, 9, 27, false, day, day},
        {"grew", 1, day, 1, 3, false, day / 2, day / 2},
        {"brought nothing", 1, day, 0, 0, false, 2 * day, 2 * day},
        {"nothing, at the bound", 1, 30 * day, 0, 0, false, 30 * day, 30 * day},
        {"grew, at the bound", 1, 3600, 0, 5, false, 3600, 3600},
        {"stopped", 1, day, 0, 0, true, day, 3600},
    };
    const qint64 now = 1'000'000;
    for (const Case& c : cases) {
        WatchedSource source;
        source.lastCheck = c.lastCheck;
        source.interval = c.interval;
        source.minInterval = kDefaultMinInterval;
        source.maxInterval = kDefaultMaxInterval;
        SyncOutcome outcome;
        outcome.newAlbums = c.newAlbums;
        outcome.job.saved = c.saved;
        outcome.job.listed = c.saved;
        outcome.listing.stopped = c.stopped;
        ScheduleNextCheck(source, outcome, now);
        EXPECT_EQ(source.interval, c.wantInterval) << c.what;
        EXPECT_EQ(source.nextCheck - now, c.wantNext) << c.what;
        EXPECT_EQ(source.lastCheck, now) << c.what;
    }
}

// Options that cannot be read are told, and the source is not due again at once.
TEST_F(Sync, UnreadableOptionsAreRecordedAsAFailure) {
    QString error;
    WatchedSource source = *collection->Find(QString::number(sourceId), error);
    source.options = QStringLiteral("not json");
    ASSERT_TRUE(collection->Update(source, error));
    SyncRequest request;
    request.source = source;
    request.archivePath = archivePath();
    SyncRun run(settingsDir.path(), view);
    const SyncOutcome outcome = run.Run(request);
    EXPECT_FALSE(outcome.error.isEmpty());
    const WatchedSource stored = *collection->Find(QString::number(sourceId), error);
    EXPECT_TRUE(stored.state.startsWith(QStringLiteral("failed"))) << stored.state.toStdString();
    EXPECT_GT(stored.nextCheck, QDateTime::currentSecsSinceEpoch());
    EXPECT_EQ(service.requestCount(FakePathKind::ForumWall), 0);
}

}  // namespace
