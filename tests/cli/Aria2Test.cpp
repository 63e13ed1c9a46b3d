// quorvix-cli handing its pictures to a real aria2 daemon (aria2c --enable-rpc on loopback, with
// a random port and secret, fetching from the fake service through its --all-proxy): the same
// files, names and bytes as a download of its own, the same exit status, errors that name aria2,
// a stop that keeps what the daemon finished and takes back the rest, and an input file for
// aria2c -i.

#include "download/DownloadArchive.h"
#include "fakeservice/FakeService.h"
#include "support/Aria2Daemon.h"
#include "support/ChildProcess.h"
#include "support/CliRun.h"
#include "support/HttpServer.h"
#include "support/TempDir.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>

namespace {

const QString kForum = QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo");

// Every file under the folder, by its path below it, with its bytes.
QMap<QString, QByteArray> Tree(const QString& folder, bool picturesOnly = false) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (picturesOnly && !path.endsWith(QLatin1String(".jpg"))) {
            continue;
        }
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(path.mid(folder.size()), file.readAll());
    }
    return files;
}

// Polls until the condition holds (at most ten seconds).
bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 10000) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

class Aria2 : public ::testing::Test {
protected:
    Aria2() : daemon(service.proxyUrl()) {}
    void SetUp() override { ASSERT_TRUE(daemon.ready()) << daemon.failure().toStdString(); }

    QStringList Arguments(const TempDir& save, const QStringList& extra) const {
        return QStringList{QStringLiteral("download"),       kForum,
                           QStringLiteral("--save"),         save.path(),
                           QStringLiteral("--settings-dir"), settings.path(),
                           QStringLiteral("--retries"),      QStringLiteral("0")} +
               extra;
    }
    QStringList ToDaemon(const QString& secret = QString()) const {
        return {QStringLiteral("--aria2-rpc"), daemon.rpc(), QStringLiteral("--aria2-secret"),
                secret.isEmpty() ? daemon.secret() : secret};
    }
    CliResult Download(const TempDir& save, const QStringList& extra) {
        return RunCli(Arguments(save, extra), service.proxyUrl());
    }

    TempDir settings;
    FakeService service;
    Aria2Daemon daemon;
};

TEST_F(Aria2, TheDaemonsDownloadEqualsOurOwn) {
    const QStringList albums = {QStringLiteral("--albums"), QStringLiteral("1-5"),
                                QStringLiteral("--source-names")};
    TempDir own;
    ASSERT_EQ(Download(own, albums).exitCode, 0);
    TempDir handed;
    const CliResult result = Download(handed, albums + ToDaemon());
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    EXPECT_TRUE(result.err.contains("Albums: 5, pictures saved: 29, failed: 0"))
        << result.err.constData();
    const QMap<QString, QByteArray> tree = Tree(handed.path());
    EXPECT_EQ(tree.size(), 29 + 5 + 5);  // pictures, name files, markers; nothing temporary
    EXPECT_EQ(tree, Tree(own.path()));

    // A picture the service does not have fails as it would in a download of our own; one
    // whose every answer breaks off leaves nothing of what the daemon wrote.
    service.overrideNext({FakePathKind::ForumPicture, "demo_2_000004", 404, 1, {}});
    service.overrideNext(
        {FakePathKind::ForumPicture, "demo_2_000005", 200, 100, {}, FakeFault::ShortBody});
    TempDir missing;
    const CliResult failed = Download(
        missing, QStringList{QStringLiteral("--albums"), QStringLiteral("2")} + ToDaemon());
    EXPECT_EQ(failed.exitCode, 3) << failed.err.constData();
    EXPECT_TRUE(failed.err.contains(
        "failed: 春天的花/照片 5.jpg http://imgsrc.baidu.com/forum/pic/item/demo_2_000004"))
        << failed.err.constData();
    EXPECT_TRUE(failed.err.contains("aria2:")) << failed.err.constData();
    EXPECT_TRUE(failed.err.contains(
        "failed: 春天的花/照片 6.jpg http://imgsrc.baidu.com/forum/pic/item/demo_2_000005"))
        << failed.err.constData();
    EXPECT_EQ(Tree(missing.path()).size(), 10)  // the pictures, nothing temporary
        << Tree(missing.path()).keys().join(u' ').toStdString();
}

// A picture answered with a torrent is saved as it came; the daemon does not go on to download
// what the torrent names.
TEST_F(Aria2, AnAnswerThatIsATorrentIsSavedAsItCame) {
    const QStringList first = {QStringLiteral("--albums"), QStringLiteral("1"),
                               QStringLiteral("--source-names")};
    TempDir ownFirst;
    ASSERT_EQ(Download(ownFirst, first).exitCode, 0);
    FakeOverride torrent{FakePathKind::ForumPicture, "demo_1_000002", 200, 1, {}};
    torrent.contentType = "application/x-bittorrent";
    torrent.body = "d4:infod6:lengthi16e4:name9:named.bin12:piece lengthi16384e6:pieces20:" +
                   QByteArray(20, 'p') + "ee";
    service.overrideNext(torrent);
    TempDir followed;
    const CliResult saved = Download(followed, first + ToDaemon());
    EXPECT_EQ(saved.exitCode, 0) << saved.err.constData();
    const QMap<QString, QByteArray> got = Tree(followed.path());
    const QMap<QString, QByteArray> own1 = Tree(ownFirst.path());
    ASSERT_EQ(got.keys(), own1.keys());
    int differing = 0;
    for (const QString& key : got.keys()) {
        if (got[key] != own1[key]) {
            ++differing;
            EXPECT_EQ(got[key], torrent.body) << key.toStdString();
        }
    }
    EXPECT_EQ(differing, 1);
    EXPECT_EQ(daemon.Pending(), 0);
}

TEST_F(Aria2, ADaemonItCannotUseEndsTheJobBeforeAnyRequest) {
    struct Case {
        const char* what;
        QStringList options;
        const char* reason;
    };
    const Case cases[] = {
        {"a wrong secret", ToDaemon(QStringLiteral("wrong")), "Unauthorized"},
        {"no daemon at the port",
         {QStringLiteral("--aria2-rpc"),
          QStringLiteral("http://127.0.0.1:%1/jsonrpc").arg(FreeLoopbackPort())},
         "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service.resetCounters();
        TempDir save;
        const CliResult result = Download(save, c.options);
        EXPECT_EQ(result.exitCode, 1) << result.err.constData();
        EXPECT_TRUE(result.err.contains("aria2 at http://127.0.0.1:")) << result.err.constData();
        EXPECT_TRUE(result.err.contains(c.reason)) << result.err.constData();
        EXPECT_FALSE(result.err.contains(daemon.secret().toUtf8()));
        EXPECT_EQ(service.totalRequests(), 0);
    }
}

// A stop takes the job's pictures back from the daemon: those it has finished are kept (under
// their names, recorded), whoever fetched them; of the others nothing is left.
TEST_F(Aria2, AStopKeepsWhatTheDaemonFinishedAndTakesBackTheRest) {
    service.overrideNext(
        {FakePathKind::ForumPicture, "demo_2_000005", 0, 1, {}, FakeFault::StallMidBody});
    TempDir save;
    const QString archive = save.file(QStringLiteral("archive.sqlite"));
    const CliResult stopped = RunCliInterrupted(
        Arguments(save, QStringList{QStringLiteral("--albums"), QStringLiteral("2"),
                                    QStringLiteral("--name-mode"), QStringLiteral("url"),
                                    QStringLiteral("--archive"), archive} +
                            ToDaemon()),
        service.proxyUrl(), {[this] { return daemon.Completed() >= 11; }, SIGINT, 1});
    EXPECT_EQ(stopped.exitCode, 130) << stopped.err.constData();
    EXPECT_EQ(daemon.Pending(), 0);
    EXPECT_TRUE(stopped.err.contains("pictures saved: 11, failed: 0, stopped"))
        << stopped.err.constData();
    const QMap<QString, QByteArray> files = Tree(save.path() + QStringLiteral("demo/"));
    EXPECT_EQ(files.size(), 11) << files.keys().join(u' ').toStdString();
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        EXPECT_TRUE(it.key().endsWith(QLatin1String(".jpg"))) << it.key().toStdString();
        EXPECT_EQ(it.value().size(), 4096) << it.key().toStdString();
    }
    QString error;
    EXPECT_EQ(DownloadArchive::OpenForReading(archive, error)->Records(error)->size(), 11);
}

// Handed over under its final name (detached), a picture never takes the place of a file that is
// there: it takes the next numbered name.
TEST_F(Aria2, ADetachedHandOffNeverWritesOverAFile) {
    TempDir save;
    save.write(QStringLiteral("demo/手机相册/1.jpg"), "a user's own file");
    const CliResult result =
        Download(save, QStringList{QStringLiteral("--albums"), QStringLiteral("1"),
                                   QStringLiteral("--name-mode"), QStringLiteral("seq"),
                                   QStringLiteral("--aria2-detach")} +
                           ToDaemon());
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    ASSERT_TRUE(WaitFor([this] { return daemon.Completed() == 3; }));
    EXPECT_EQ(save.read(QStringLiteral("demo/手机相册/1.jpg")), "a user's own file");
    EXPECT_EQ(save.read(QStringLiteral("demo/手机相册/1(1).jpg")).size(), 4096);
    EXPECT_EQ(save.read(QStringLiteral("demo/手机相册/2.jpg")).size(), 4096);
}

// A daemon that stops answering (here: it answers the version, then nothing) does not hold up a
// stop: the run ends at once, long before the daemon's calls would time out.
TEST_F(Aria2, AStopDoesNotWaitForASilentDaemon) {
    std::atomic<bool> added{false};
    HttpServer silent([&added](const HttpRequest& request, HttpExchange& exchange) {
        if (request.body.contains("aria2.getVersion")) {
            exchange.respond(200, R"({"jsonrpc":"2.0","id":"q","result":{"version":"1.36.0"}})",
                             {{"Content-Type", "application/json"}});
            return;
        }
        added = added || request.body.contains("aria2.addUri");
        exchange.stall(std::chrono::seconds(30));
    });
    TempDir save;
    const CliResult stopped = RunCliInterrupted(
        Arguments(save, {QStringLiteral("--albums"), QStringLiteral("2"),
                         QStringLiteral("--aria2-rpc"), silent.url(QStringLiteral("/jsonrpc"))}),
        service.proxyUrl(), {[&added] { return added.load(); }, SIGINT, 1}, 10000);
    EXPECT_EQ(stopped.exitCode, 130) << stopped.err.constData();
    EXPECT_TRUE(stopped.err.contains("Stopped")) << stopped.err.constData();
}

// An interrupt while the daemon is asked whether it can be used ends the run as an interrupt.
TEST_F(Aria2, AnInterruptDuringTheDaemonCheckIsAStop) {
    std::atomic<bool> asked{false};
    HttpServer silent([&asked](const HttpRequest&, HttpExchange& exchange) {
        asked = true;
        exchange.stall(std::chrono::seconds(30));
    });
    TempDir save;
    const CliResult stopped = RunCliInterrupted(
        Arguments(save, {QStringLiteral("--aria2-rpc"), silent.url(QStringLiteral("/jsonrpc"))}),
        service.proxyUrl(), {[&asked] { return asked.load(); }, SIGINT, 1}, 10000);
    EXPECT_EQ(stopped.exitCode, 130) << stopped.err.constData();
    EXPECT_TRUE(stopped.err.contains("Stopped before the download began"))
        << stopped.err.constData();
    EXPECT_EQ(service.totalRequests(), 0);
}

TEST_F(Aria2, AnInputFileLetsAria2cWriteTheSameTree) {
    const QStringList albums = {QStringLiteral("--albums"), QStringLiteral("1-5")};
    TempDir own;
    ASSERT_EQ(Download(own, albums).exitCode, 0);
    TempDir planned;
    const QString input = settings.file(QStringLiteral("pictures.aria2"));
    const CliResult written =
        Download(planned, albums + QStringList{QStringLiteral("--aria2-input"), input});
    ASSERT_EQ(written.exitCode, 0) << written.err.constData();
    EXPECT_TRUE(written.err.contains("aria2 input file written")) << written.err.constData();
    EXPECT_EQ(QFile(input).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_TRUE(Tree(planned.path(), true).isEmpty());  // nothing downloaded

    TempDir elsewhere;  // aria2c runs from another folder: the entries carry absolute folders
    ChildProcess aria2c(
        QStringLiteral("aria2c"),
        {QStringLiteral("--no-conf"), QStringLiteral("--quiet"),
         QStringLiteral("--all-proxy=") + service.proxyUrl(), QStringLiteral("-i"), input},
        EnvironmentWithout({}), true, elsewhere.path());
    ASSERT_TRUE(aria2c.Wait(60000));
    EXPECT_EQ(aria2c.exitCode(), 0) << aria2c.err.constData();
    EXPECT_EQ(Tree(planned.path(), true), Tree(own.path(), true));
    EXPECT_EQ(Tree(planned.path(), true).size(), 29);
}

}  // namespace
