// The options that shape a download: the naming rules as options (names as the naming dialog's
// rules make them), every value and the address checked before any request, and the settings a
// download takes from soft.dat.

#include "app/SettingsBlock.h"
#include "fakeservice/FakeService.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Runs the command-line program as a separate process against the fake service and checks its exit
// status, its messages and what it leaves on disk. Each test gets new temporary settings and save
// folders and a new fake service, so nothing carries from one test to the next. Every download
// goes through Download, which fixes the address, the save folder and the settings folder and then
// appends the test's own options. A test that needs stored settings calls ChangeSettings before
// the run those settings should affect. The settings command needs no service, so it is run with
// no proxy.
const QString kForum = QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo");

class DownloadOptions : public ::testing::Test {
protected:
    // The child process reaches the fake service through the proxy address the service gives out.
    CliResult Download(const QString& address, const QStringList& extra) {
        return RunCli(QStringList{QStringLiteral("download"), address, QStringLiteral("--save"),
                                  SaveFolder(), QStringLiteral("--settings-dir"), settings.path()} +
                          extra,
                      service.proxyUrl());
    }
    // This folder sits below the temporary folder and is not made here, so a refused run can be
    // shown to have made no folder at all.
    QString SaveFolder() const { return save.file(QStringLiteral("pictures")); }
    // The pictures of a folder below the save folder, without the marker.
    QStringList Files(const QString& folder) const {
        QStringList files =
            QDir(SaveFolder() + QLatin1Char('/') + folder).entryList(QDir::Files, QDir::Name);
        // The marker file is dropped so each case compares only picture names; entryList already
        // sorts them by name.
        files.removeAll(QStringLiteral("pic.kzt"));
        return files;
    }
    // Reads the stored settings first, so the change is applied on top of what is already there
    // rather than on an empty block.
    void ChangeSettings(const std::function<void(SettingsBlock&)>& change) {
        SettingsBlock block;
        LoadSettings(block, settings.path());
        // The inner callback applies the test's change to the block ChangeSettingsFile hands it
        // and returns true in every case.
        ChangeSettingsFile(block, settings.path(), [&](SettingsBlock& b) {
            change(b);
            return true;
        });
    }

    TempDir settings;
    TempDir save;
    FakeService service;
};

// Each naming option sets its field of the naming dialog, escape codes and all; the first album
// (list position 0) has the pictures "照片 1" to "照片 3".
TEST_F(DownloadOptions, NamingOptionsNameAsTheDialogsRulesDo) {
    struct Case {
        QStringList options;
        const char* folder;
        QStringList files;
    };
    // Options, folder names and file names hold Chinese text, so every literal is read as UTF-8
    // before it is compared.
    const auto s = [](const char* text) { return QString::fromUtf8(text); };
    // Traced: in seq mode, the prefix ?9_ and the suffix _?2 around the sequence number turn the
    // first picture into 0001_1_1.jpg. With --album-name-mode none, the pictures land directly in
    // demo, and the prefix ?1- puts the album name before each number.
    const Case cases[] = {
        {{s("--name-mode"), s("seq"), s("--file-prefix"), s("?9_"), s("--file-suffix"), s("_?2")},
         "demo/手机相册",
         {s("0001_1_1.jpg"), s("0001_2_2.jpg"), s("0001_3_3.jpg")}},
        {{s("--name-mode"), s("desc"), s("--replace"), s("照片=photo"), s("--replace"), s(" =_")},
         "demo/手机相册",
         {s("photo_1.jpg"), s("photo_2.jpg"), s("photo_3.jpg")}},
        {{s("--name-mode"), s("seq"), s("--album-prefix"), s("[?3]"), s("--album-suffix"),
          s("_?1")},
         "demo/[1]手机相册_手机相册",
         {s("1.jpg"), s("2.jpg"), s("3.jpg")}},
        {{s("--name-mode"), s("seq"), s("--album-name-mode"), s("none"), s("--file-prefix"),
          s("?1-")},
         "demo",
         {s("手机相册-1.jpg"), s("手机相册-2.jpg"), s("手机相册-3.jpg")}},
    };
    for (const Case& c : cases) {
        // Without this, files from the previous case would still be in the album folder and would
        // be counted by Files.
        QDir(SaveFolder()).removeRecursively();
        const CliResult result =
            Download(kForum, QStringList{QStringLiteral("--albums"), QStringLiteral("1"),
                                         QStringLiteral("--defaults")} +
                                 c.options);
        // ASSERT stops at the first case that fails, so later cases never run against a
        // half-written tree.
        ASSERT_EQ(result.exitCode, 0) << result.err.constData();
        EXPECT_EQ(Files(QString::fromUtf8(c.folder)), c.files)
            << c.options.join(u' ').toStdString();
    }
}

// Every value, the option combinations, the save folder and the address are judged before any
// request: nothing is fetched and no folder is made.
TEST_F(DownloadOptions, RefusalsComeBeforeAnyRequest) {
    // A plain file, so that a save folder below it can never be made; it is used for the blocked
    // run further down.
    const QString file = save.write(QStringLiteral("a-file"), "x");
    struct Case {
        QString address;
        QStringList options;
        int status;
        const char* says;
    };
    const auto s = [](const char* text) { return QString::fromUtf8(text); };
    // Each says is only a substring of the refusal message. Every case expects status 1 except the
    // unsupported site, which gives 5.
    const Case cases[] = {
        {kForum, {s("--albums"), s("x")}, 1, "--albums is all, or album numbers"},
        {kForum, {s("--albums"), s("3-1")}, 1, "--albums is all"},
        {kForum, {s("--min-kb"), s("10"), s("--max-kb"), s("5")}, 1, "(10 KiB) is larger than"},
        {kForum, {s("--threads"), s("16")}, 1, "--threads must be a number from 1 to 15"},
        {kForum, {s("--timeout"), s("9")}, 1, "--timeout must be a number from 10"},
        {kForum, {s("--file-prefix"), QString(39, u'x')}, 1, "is 39 characters long"},
        {kForum, {s("--replace"), s("a|b=c")}, 1, "--replace takes FROM=TO"},
        {kForum, {s("--replace"), s("=c")}, 1, "--replace takes FROM=TO"},
        {kForum, {s("--name-mode"), s("date")}, 1, "--name-mode is one of: desc, seq, url"},
        {kForum, {s("--album-name-mode"), s("x")}, 1, "--album-name-mode is one of"},
        {kForum, {s("--match"), s("")}, 1, "--match needs a text"},
        {kForum, {s("--limit-rate"), s("fast")}, 1, "--limit-rate is a rate"},
        {kForum, {s("--limit-rate"), s("10")}, 1, "--limit-rate is a rate"},
        {kForum, {s("--sleep-request"), s("-1")}, 1, "--sleep-request is a number of seconds"},
        {kForum, {s("--proxy"), s("")}, 1, "--proxy is a proxy address"},
        {kForum, {s("--proxy"), s("ftp://127.0.0.1:1")}, 1, "--proxy is a proxy address"},
        {kForum, {s("--user-agent"), s("a\r\nX-Injected: 1")}, 1, "--user-agent is a text"},
        {kForum, {s("--simulate"), s("--list-only")}, 1, "it excludes --list-only"},
        {kForum, {s("--simulate"), s("--aria2-input"), s("x")}, 1, "--simulate fetches"},
        {kForum, {s("--json"), s("--aria2-input"), s("-")}, 1, "would both write"},
        {s("http://example.com/photo/g?kw=demo"), {}, 1, "not an address that lists albums"},
        {s("http://tieba.baidu.com/photo/p?kw=demo"), {}, 1, "not an address that lists"},
        {s("https://tieba.baidu.com/p/1001"), {}, 1, "photo/p?kw=FORUM&tid=POST"},
        {s("tieba.baidu.com/photo/g?kw=demo"), {}, 1, "starts with http:// or https://"},
        {s("http://weibo.com/u/demo"), {}, 5, "not supported"},
    };
    for (const Case& c : cases) {
        const CliResult result = Download(c.address, c.options);
        const std::string what = (c.address + u' ' + c.options.join(u' ')).toStdString();
        EXPECT_EQ(result.exitCode, c.status) << what << result.err.constData();
        EXPECT_TRUE(result.err.contains(c.says)) << what << result.err.constData();
        // The absence of the word Listing shows that the refusal came before the album list was
        // asked for.
        EXPECT_FALSE(result.err.contains("Listing")) << what;  // no listing began
    }
    // The save folder is judged without being made: a file in its way is said.
    const CliResult blocked =
        RunCli({QStringLiteral("download"), kForum, QStringLiteral("--save"),
                file + QStringLiteral("/below"), QStringLiteral("--settings-dir"), settings.path()},
               service.proxyUrl());
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_TRUE(blocked.err.contains("Not a directory")) << blocked.err.constData();
    // soft.dat's limits count too: the window's dialog does not compare them.
    ChangeSettings([](SettingsBlock& block) {
        block.downloadParams[1].minSizeKb = 10;
        block.downloadParams[1].maxSizeKb = 5;
    });
    EXPECT_EQ(Download(kForum, {}).exitCode, 1);
    // Over every refusal above, the service has seen no request, and the save folder was never
    // made.
    EXPECT_EQ(service.totalRequests(), 0);
    EXPECT_FALSE(QFileInfo::exists(SaveFolder()));
    // With --max-kb 0 on the command line, the same stored limits no longer make the run fail, and
    // the simulated run ends with status 0.
    const CliResult fine = Download(
        kForum, {QStringLiteral("--max-kb"), QStringLiteral("0"), QStringLiteral("--albums"),
                 QStringLiteral("1"), QStringLiteral("--simulate")});
    EXPECT_EQ(fine.exitCode, 0) << fine.err.constData();
    // --albums beyond the list is known only once the list is: nothing is downloaded then.
    const CliResult beyond = Download(kForum, {QStringLiteral("--albums"), QStringLiteral("9"),
                                               QStringLiteral("--max-kb"), QStringLiteral("0")});
    EXPECT_EQ(beyond.exitCode, 1);
    EXPECT_TRUE(beyond.err.contains("--albums must list numbers from 1 to 8"));
    EXPECT_EQ(service.requestCount(FakePathKind::ForumPicture), 0);
}

// What a download of a kind takes from soft.dat, named as the download options name it.
TEST_F(DownloadOptions, SettingsShowsWhatADownloadTakesFromSoftDat) {
    ChangeSettings([](SettingsBlock& block) {
        // Both the save rules and the download parameters are changed at index 1.
        SaveRules& rules = block.saveRules[1];
        rules.filePrefix = QStringLiteral("?9_");
        // Traced: the FROM text a|b with the TO text x is reported as two pairs, a=x and b with an
        // empty TO, so the second JSON entry has from b and to empty.
        rules.replaceFrom = QStringLiteral("a|b");
        rules.replaceTo = QStringLiteral("x");
        rules.albumNameMode = ALBUM_NAME_NONE;
        // The command reports this file-name mode under the name url.
        rules.fileNameMode = FILE_NAME_ADDRESS;
        rules.optionFlags = OPT_LIST_ONLY | OPT_FIX_ORDER;
        block.downloadParams[1].threadCount = 7;
        block.downloadParams[1].maxSizeKb = 100;
    });
    const QStringList base = {QStringLiteral("settings"), QStringLiteral("--settings-dir"),
                              settings.path()};
    // The settings command is run with an empty proxy, since it contacts no service.
    const CliResult json = RunCli(base + QStringList{QStringLiteral("--json")}, QString());
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    const QJsonObject object = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(object[QStringLiteral("kind")].toInt(), 1);
    EXPECT_EQ(object[QStringLiteral("filePrefix")].toString(), QStringLiteral("?9_"));
    EXPECT_EQ(object[QStringLiteral("nameMode")].toString(), QStringLiteral("url"));
    EXPECT_EQ(object[QStringLiteral("albumNameMode")].toString(), QStringLiteral("none"));
    EXPECT_EQ(object[QStringLiteral("threads")].toInt(), 7);
    EXPECT_EQ(object[QStringLiteral("maxKb")].toInt(), 100);
    const QJsonObject options = object[QStringLiteral("options")].toObject();
    EXPECT_TRUE(options[QStringLiteral("list-only")].toBool());
    EXPECT_TRUE(options[QStringLiteral("fix-order")].toBool());
    EXPECT_FALSE(options[QStringLiteral("skip-downloaded")].toBool());
    const QJsonArray replace = object[QStringLiteral("replace")].toArray();
    ASSERT_EQ(replace.size(), 2);
    EXPECT_EQ(replace[1].toObject()[QStringLiteral("from")].toString(), QStringLiteral("b"));
    EXPECT_EQ(replace[1].toObject()[QStringLiteral("to")].toString(), QString());

    const CliResult lines = RunCli(base, QString());
    EXPECT_TRUE(lines.out.contains("\nreplace: a=x, b=\n")) << lines.out.constData();
    EXPECT_TRUE(lines.out.contains("\nlist-only: on\n"));
    EXPECT_TRUE(lines.out.contains("\nthreads: 7\n"));
    // A kind of 16 is refused with status 1.
    EXPECT_EQ(RunCli(base + QStringList{QStringLiteral("--kind"), QStringLiteral("16")}, QString())
                  .exitCode,
              1);
}

}  // namespace
