// What quorvix-cli download gives a script on standard output (saved paths, a dry run's planned
// paths, JSON Lines, an aria2 input file), output that cannot be written, the progress bar on a
// terminal, and the one language of the terminal.

#include "fakeservice/FakeService.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString kForum = QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo");
const QString kFaults = QStringLiteral("http://tieba.baidu.com/photo/g?kw=faults");

QStringList Lines(const QByteArray& text) {
    return QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
}

class ScriptOutput : public ::testing::Test {
protected:
    QStringList Arguments(const QString& address, const QStringList& extra) const {
        return QStringList{QStringLiteral("download"),       address,
                           QStringLiteral("--save"),         SaveFolder(),
                           QStringLiteral("--settings-dir"), settings.path()} +
               extra;
    }
    CliResult Download(const QString& address, const QStringList& extra,
                       CliRunOptions options = {}) {
        // The folder records of this run only, not the user's.
        options.environment << QStringLiteral("XDG_DATA_HOME=") + data.path();
        return RunCliWith(Arguments(address, extra), service.proxyUrl(), options);
    }
    // A save folder that does not exist before the first download.
    QString SaveFolder() const { return save.file(QStringLiteral("pictures")); }
    int Pictures() const { return service.requestCount(FakePathKind::ForumPicture); }

    TempDir settings;
    TempDir save;
    TempDir data;
    FakeService service;
};

// A dry run names every picture as the download then saves it, and fetches and writes nothing:
// no folder (not even the save folder), marker, list, archive or folder record.
TEST_F(ScriptOutput, SimulatePlansThePathsAndWritesNothing) {
    const QString archive = save.file(QStringLiteral("archive.sqlite"));
    const QStringList options = {QStringLiteral("--albums"), QStringLiteral("1,4-5"),
                                 QStringLiteral("--source-names"), QStringLiteral("--archive"),
                                 archive};
    const CliResult planned = Download(kForum, options + QStringList{QStringLiteral("--simulate")});
    ASSERT_EQ(planned.exitCode, 0) << planned.err.constData();
    EXPECT_EQ(Pictures(), 0);
    EXPECT_FALSE(QFileInfo::exists(SaveFolder()));
    EXPECT_FALSE(QFileInfo::exists(archive));
    EXPECT_TRUE(QDir(data.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    EXPECT_TRUE(planned.err.contains("Albums: 3, pictures planned: 12 (dry run"))
        << planned.err.constData();

    const CliResult saved = Download(kForum, options);
    ASSERT_EQ(saved.exitCode, 0) << saved.err.constData();
    EXPECT_EQ(Pictures(), 12);
    // Standard output held the paths alone, the same ones in both runs: each saved file's.
    const QStringList plannedPaths = Lines(planned.out);
    const QStringList savedPaths = Lines(saved.out);
    EXPECT_EQ(QSet<QString>(plannedPaths.begin(), plannedPaths.end()),
              QSet<QString>(savedPaths.begin(), savedPaths.end()));
    EXPECT_EQ(plannedPaths.size(), 12);
    for (const QString& path : savedPaths) {
        EXPECT_TRUE(path.startsWith(SaveFolder() + QStringLiteral("/demo/"))) << qPrintable(path);
        EXPECT_TRUE(QFileInfo(path).isFile()) << qPrintable(path);
    }
    // A dry run with the archive leaves out what it holds, without changing it.
    const QDateTime recorded = QFileInfo(archive).lastModified();
    const CliResult again = Download(kForum, options + QStringList{QStringLiteral("--simulate")});
    EXPECT_EQ(again.exitCode, 0) << again.err.constData();
    EXPECT_TRUE(again.out.isEmpty()) << again.out.constData();
    EXPECT_TRUE(again.err.contains("pictures planned: 0, already downloaded (in the archive): 12"))
        << again.err.constData();
    EXPECT_EQ(QFileInfo(archive).lastModified(), recorded);
}

// Every line parses; one picture object per picture as it ends (a saved one's file exists), the
// album objects, and the summary last; human messages stay on standard error.
TEST_F(ScriptOutput, JsonLinesTellEveryPictureAndEndWithTheSummary) {
    const CliResult result = Download(
        kFaults, {QStringLiteral("--albums"), QStringLiteral("2"), QStringLiteral("--retries"),
                  QStringLiteral("0"), QStringLiteral("--json")});
    EXPECT_EQ(result.exitCode, 3) << result.err.constData();
    QList<QJsonObject> objects;
    for (const QString& line : Lines(result.out)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << qPrintable(line);
        objects.append(document.object());
    }
    ASSERT_EQ(objects.size(), 8);  // 6 pictures, the album, the summary
    QMap<QString, int> outcomes;
    for (int i = 0; i < 6; ++i) {
        const QJsonObject& picture = objects[i];
        EXPECT_EQ(picture[QStringLiteral("type")].toString(), QStringLiteral("picture"));
        EXPECT_EQ(picture[QStringLiteral("album")].toString(), QStringLiteral("失败"));
        const QString outcome = picture[QStringLiteral("outcome")].toString();
        ++outcomes[outcome];
        if (outcome == QLatin1String("saved")) {
            const QFileInfo file(picture[QStringLiteral("path")].toString());
            EXPECT_TRUE(file.isFile());
            EXPECT_EQ(picture[QStringLiteral("bytes")].toInteger(), file.size());
        } else {
            EXPECT_FALSE(picture[QStringLiteral("reason")].toString().isEmpty());
        }
    }
    EXPECT_EQ(outcomes,
              (QMap<QString, int>{{QStringLiteral("saved"), 2}, {QStringLiteral("failed"), 4}}));
    EXPECT_EQ(objects[6][QStringLiteral("type")].toString(), QStringLiteral("album"));
    EXPECT_EQ(objects[6][QStringLiteral("failed")].toInt(), 4);
    const QJsonObject summary = objects[7];
    EXPECT_EQ(summary[QStringLiteral("type")].toString(), QStringLiteral("summary"));
    EXPECT_EQ(summary[QStringLiteral("exitStatus")].toInt(), 3);
    EXPECT_EQ(summary[QStringLiteral("saved")].toInt(), 2);
    EXPECT_EQ(summary[QStringLiteral("failures")].toArray().size(), 4);
    EXPECT_TRUE(result.err.contains("failed: 失败/")) << result.err.constData();
}

// Output that cannot be written is a failure with its reason, not a success nobody saw; a
// download whose output is lost stops.
TEST_F(ScriptOutput, OutputThatCannotBeWrittenFails) {
    CliRunOptions full;
    full.stdoutFile = QStringLiteral("/dev/full");
    const CliResult list = RunCliWith(
        {QStringLiteral("list"), kForum, QStringLiteral("--settings-dir"), settings.path()},
        service.proxyUrl(), full);
    EXPECT_EQ(list.exitCode, 1) << list.err.constData();
    EXPECT_TRUE(list.err.contains("cannot write standard output: No space left on device"))
        << list.err.constData();
    const CliResult download =
        Download(kForum,
                 {QStringLiteral("--albums"), QStringLiteral("8"), QStringLiteral("--json"),
                  QStringLiteral("--threads"), QStringLiteral("1")},
                 full);
    EXPECT_EQ(download.exitCode, 1) << download.err.constData();
    EXPECT_TRUE(download.err.contains("cannot write standard output")) << download.err.constData();
    EXPECT_LT(Pictures(), 250);  // it stopped
}

// "--aria2-input -" writes the input file to standard output, not to a file named "-".
TEST_F(ScriptOutput, Aria2InputToStandardOutput) {
    const CliResult result =
        Download(kForum, {QStringLiteral("--albums"), QStringLiteral("1"),
                          QStringLiteral("--aria2-input"), QStringLiteral("-")});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    EXPECT_EQ(result.out.count("\n  out="), 3) << result.out.constData();
    EXPECT_TRUE(
        result.out.startsWith("http://imgsrc.baidu.com/forum/pic/item/demo_1_000000.jpg\n"));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().absoluteFilePath(QStringLiteral("-"))));
    EXPECT_TRUE(result.err.contains("aria2 input file written: standard output"));
    EXPECT_EQ(Pictures(), 0);
}

// On a terminal the bar's total is the listing's stated count from the start, not the pictures
// listed so far.
TEST_F(ScriptOutput, TheBarCountsTowardsTheStatedTotal) {
    FakeOptions slow = service.options();
    slow.latencyMs = 10;
    service.setOptions(slow);
    CliRunOptions terminal;
    terminal.stderrTerminal = true;
    const CliResult result =
        Download(kForum, {QStringLiteral("--albums"), QStringLiteral("8")}, terminal);
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    static const QRegularExpression bar(QStringLiteral("\\] (\\d+)/(\\d+)  "));
    QList<int> ended;
    for (auto match = bar.globalMatch(QString::fromUtf8(result.err)); match.hasNext();) {
        const QRegularExpressionMatch frame = match.next();
        EXPECT_EQ(frame.captured(2).toInt(), 250) << frame.captured(0).toStdString();
        ended.append(frame.captured(1).toInt());
    }
    ASSERT_GE(ended.size(), 2) << result.err.constData();
    EXPECT_EQ(ended.last(), 250);
    EXPECT_TRUE(std::is_sorted(ended.begin(), ended.end()));
}

// One language on the terminal: English by default, Chinese for a Chinese locale; the lines
// scripts read stay English in both.
TEST_F(ScriptOutput, OneLanguageOnTheTerminal) {
    struct Case {
        const char* environment;
        const char* own;  // one of the terminal's own lines
    };
    const Case cases[] = {
        {"LANG=C.UTF-8", "Downloading pictures"},
        {"LANGUAGE=zh_CN.UTF-8", "已开始下载图片"},
        {"LC_ALL=zh_CN.UTF-8", "已开始下载图片"},
        {"LANGUAGE=en_US:zh_CN", "Downloading pictures"},
    };
    for (const Case& c : cases) {
        QDir(SaveFolder()).removeRecursively();
        CliRunOptions locale;
        locale.environment << QString::fromLatin1(c.environment);
        const CliResult result = Download(kFaults,
                                          {QStringLiteral("--albums"), QStringLiteral("2"),
                                           QStringLiteral("--retries"), QStringLiteral("0")},
                                          locale);
        EXPECT_EQ(result.exitCode, 3) << c.environment;
        EXPECT_TRUE(result.err.contains(c.own)) << c.environment << result.err.constData();
        EXPECT_TRUE(result.err.contains("failed: 失败/")) << c.environment;
        EXPECT_TRUE(result.err.contains("Albums: 1, pictures saved: 2, failed: 4"))
            << c.environment << result.err.constData();
        const bool chinese = QByteArray(c.own) != "Downloading pictures";
        EXPECT_EQ(result.err.contains("Listing the albums"), !chinese) << c.environment;
    }
}

}  // namespace
