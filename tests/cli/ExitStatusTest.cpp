// What quorvix-cli's exit status and standard error tell, for every outcome a script may meet,
// and the conventions of its options.

#include "app/SettingsBlock.h"
#include "fakeservice/FakeService.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Runs the command-line program as a child process through a fake service used as its proxy, and
// checks the exit status and standard error each outcome gives: 0 when done, 1 for unusable input,
// 2 when no album matches, 4 when pages cannot be fetched or a listing is partial, 5 for services
// without a lister. Each test gets its own settings folder, save folder and fake service from the
// fixture. Download builds on Run, which builds on RunCli. Settings written through the settings
// block are read by later runs in the same test, so the order of calls matters.
const QString kForum = QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo");

class ExitStatus : public ::testing::Test {
protected:
    // --settings-dir is appended last, so every run reads and writes this test's settings folder.
    // An empty proxy falls back to the fixture's service, so only callers that pass another
    // address bypass it.
    CliResult Run(const QStringList& arguments, const QString& proxy = QString()) {
        return RunCli(arguments + QStringList{QStringLiteral("--settings-dir"), settings.path()},
                      proxy.isEmpty() ? service.proxyUrl() : proxy);
    }
    // Extra options come after --save and the save folder, so a test can add album selection,
    // filters or switches to a download into the fixture's folder.
    CliResult Download(const QString& address, const QStringList& extra,
                       const QString& proxy = QString()) {
        return Run(QStringList{QStringLiteral("download"), address, QStringLiteral("--save"),
                               save.path()} +
                       extra,
                   proxy);
    }
    // A proxy address on a port nobody listens on.
    static QString ClosedPort() {
        // The fake service is destroyed on return, so the address it gave names a port that no
        // longer listens.
        FakeService gone;
        return gone.proxyUrl();
    }
    // Lists only regular files, sorted by name, so subfolders are left out and comparisons with
    // expected lists do not depend on directory order.
    QStringList Files(const QString& folder) const {
        return QDir(save.file(folder)).entryList(QDir::Files, QDir::Name);
    }

    // Fresh per test, so a settings change made in one test cannot reach another.
    TempDir settings;
    TempDir save;
    FakeService service;
};

// With --min-kb 10, all three pictures of album 1 are skipped. The skipped count is reported apart
// from failures, and the exit stays 0.
TEST_F(ExitStatus, DoneAlsoWhenTheSizeFilterLeavesPicturesOut) {
    const CliResult result = Download(kForum, {QStringLiteral("--albums"), QStringLiteral("1"),
                                               QStringLiteral("--min-kb"), QStringLiteral("10")});
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    EXPECT_TRUE(result.err.contains("skipped by the size filter (under 10 KiB): 3"))
        << result.err.constData();
    EXPECT_FALSE(result.err.contains("failed: http"));
}

// --retries 0 with a closed port makes the first fetch fail at once, for both commands.
TEST_F(ExitStatus, PagesThatCannotBeFetchedGive4) {
    // Nothing answers: the listing fails, it does not just find nothing.
    for (const char* command : {"list", "download"}) {
        const CliResult result =
            QLatin1String(command) == QLatin1String("list")
                ? Run({QStringLiteral("list"), kForum, QStringLiteral("--retries"),
                       QStringLiteral("0")},
                      ClosedPort())
                : Download(kForum, {QStringLiteral("--retries"), QStringLiteral("0")},
                           ClosedPort());
        EXPECT_EQ(result.exitCode, 4) << command << result.err.constData();
        // The message names the https address although the http one was given, so the scheme is
        // rewritten before fetching.
        EXPECT_TRUE(result.err.contains("could not fetch https://tieba.baidu.com/photo/g?kw=demo"))
            << result.err.constData();
        // The proxy that refused is named as the proxy, not as the site.
        EXPECT_TRUE(result.err.contains("(proxy 127.0.0.1:")) << result.err.constData();
        EXPECT_TRUE(result.err.contains(": connection refused)")) << result.err.constData();
    }
    // A page after the first fails: what was listed is downloaded, and the run says it is not
    // complete (4 wins over 3).
    service.overrideNext({FakePathKind::ForumPictureList, "&pn=2&", 404, 1, {}});
    service.overrideNext({FakePathKind::ForumPicture, "demo_8_000003", 404, 1, {}});
    const CliResult partial = Download(kForum, {QStringLiteral("--albums"), QStringLiteral("8")});
    EXPECT_EQ(partial.exitCode, 4) << partial.err.constData();
    EXPECT_TRUE(partial.err.contains("pictures saved: 199, failed: 1")) << partial.err.constData();
}

TEST_F(ExitStatus, RecognisedServicesWithoutListersGive5WithoutARequest) {
    for (const char* address : {"http://weibo.com/u/demo", "http://photo.weibo.com/12345/albums",
                                "https://user.qzone.qq.com/12345/photo"}) {
        const CliResult result = Run({QStringLiteral("list"), QString::fromLatin1(address)});
        EXPECT_EQ(result.exitCode, 5) << address << result.err.constData();
        EXPECT_TRUE(result.err.contains("not supported")) << result.err.constData();
    }
    // Zero requests in all: these addresses are turned away from their text alone, before anything
    // is fetched.
    EXPECT_EQ(service.totalRequests(), 0);
    // A service's domain in the query does not make another service of the address.
    const CliResult forum =
        Run({QStringLiteral("list"), kForum + QStringLiteral("&from=weibo.com/")});
    EXPECT_EQ(forum.exitCode, 0) << forum.err.constData();
}

TEST_F(ExitStatus, UnusableSaveFolderGives1BeforeAnyRequest) {
    // A plain file inside the save folder; later, a path below it cannot be a folder.
    const QString file = save.write(QStringLiteral("a-file"), "x");
    // With that stray file present, a download into the save folder still succeeds.
    const CliResult result = Download(kForum, {}, QString());
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();  // the folder itself is fine
    // Counters are reset so the zero-request check below covers only the refused run.
    service.resetCounters();
    const CliResult refused =
        Run({QStringLiteral("download"), kForum, QStringLiteral("--save"), file + "/below"});
    EXPECT_EQ(refused.exitCode, 1);
    // The refused path is quoted as given, in UTF-8.
    EXPECT_TRUE(refused.err.contains("cannot save into " + (file + "/below").toUtf8()))
        << refused.err.constData();
    EXPECT_TRUE(refused.err.contains("Not a directory")) << refused.err.constData();
    EXPECT_EQ(service.totalRequests(), 0);
}

TEST_F(ExitStatus, HelpVersionAndOptionsThatSwitchOff) {
    // RunCli is called directly with an empty proxy, so these runs get no --settings-dir and no
    // fake service.
    const CliResult version = RunCli({QStringLiteral("--version")}, QString());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("quorvix-cli 14.7.8.1"));
    for (const char* command : {"list", "download"}) {
        for (const char* help : {"--help", "--help-all"}) {
            const CliResult shown =
                RunCli({QString::fromLatin1(command), QString::fromLatin1(help)}, QString());
            EXPECT_EQ(shown.exitCode, 0) << command << help;
            EXPECT_TRUE(shown.out.startsWith("Usage: quorvix-cli " + QByteArray(command)))
                << shown.out.constData();
            EXPECT_TRUE(shown.out.contains("Exit status:"));
        }
    }
    const CliResult download = RunCli({QStringLiteral("download"), QStringLiteral("--help")}, {});
    // Each of these options must be named in the download command's help text.
    for (const char* option : {"--no-list-only", "--no-skip-downloaded", "--no-source-names",
                               "--no-fix-format", "--no-fix-order", "--defaults", "--match",
                               "--cookies", "--quiet", "--verbose", "--retries"}) {
        EXPECT_TRUE(download.out.contains(option)) << option;
    }

    // The window once ticked "只生成迅雷下载列表": the command line follows it unless told not to.
    SettingsBlock block;
    // The block is loaded from this test's settings folder before the list-only flag is set on it.
    LoadSettings(block, settings.path());
    ChangeSettingsFile(block, settings.path(), [](SettingsBlock& b) {
        b.saveRules[1].optionFlags |= OPT_LIST_ONLY;
        return true;
    });
    const QStringList one = {QStringLiteral("--albums"), QStringLiteral("1")};
    EXPECT_EQ(Download(kForum, one).exitCode, 0);
    // Only the address list appears and no picture is requested, so the stored setting was
    // followed.
    EXPECT_EQ(Files(QStringLiteral("demo/手机相册")), QStringList{QStringLiteral("手机相册.lst")});
    EXPECT_EQ(service.requestCount(FakePathKind::ForumPicture), 0);
    EXPECT_EQ(Download(kForum, one + QStringList{QStringLiteral("--no-list-only")}).exitCode, 0);
    // Three picture requests: album 1's three pictures, fetched once --no-list-only overrides the
    // stored setting.
    EXPECT_EQ(service.requestCount(FakePathKind::ForumPicture), 3);
    // --defaults leaves soft.dat's options out altogether.
    const CliResult defaults = Download(
        kForum, {QStringLiteral("--albums"), QStringLiteral("2"), QStringLiteral("--defaults")});
    EXPECT_EQ(defaults.exitCode, 0);
    // Thirteen files in album 2 means pictures were saved, even though the stored setting asks for
    // lists only.
    EXPECT_EQ(Files(QStringLiteral("demo/春天的花")).size(), 13);
}

TEST_F(ExitStatus, AlbumsChosenByName) {
    const CliResult result = Download(kForum, {QStringLiteral("--match"), QStringLiteral("旅行")});
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    // The name filter chooses two albums here, together holding nine pictures.
    EXPECT_TRUE(result.err.contains("Albums: 2, pictures saved: 9")) << result.err.constData();
    // With both --match and --albums 1-4, only one album is chosen, so each selection narrows the
    // other. Its seven pictures count as already on disk.
    const CliResult both = Download(kForum, {QStringLiteral("--match"), QStringLiteral("旅行"),
                                             QStringLiteral("--albums"), QStringLiteral("1-4")});
    // Its pictures are on disk with their bytes from the run before.
    EXPECT_TRUE(both.err.contains("Albums: 1, pictures saved: 0, failed: 0, already on disk: 7"))
        << both.err.constData();
    const CliResult none = Download(kForum, {QStringLiteral("--match"), QStringLiteral("nowhere")});
    // Exit 2 when the filter leaves no album.
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.err.contains("No album matches."));
}

TEST_F(ExitStatus, ImportedCookiesOpenThePrivateAlbumAndStayPrivate) {
    // One cookie line in the tab-separated text format: domain, subdomain flag, path, secure flag,
    // expiry 0, name and value.
    const QString exported = save.write(
        QStringLiteral("exported.txt"),
        "# Netscape HTTP Cookie File\nxiangce.baidu.com\tFALSE\t/\tFALSE\t0\tverified\t1\n");
    const CliResult result = Run(
        {QStringLiteral("download"), QStringLiteral("http://xiangce.baidu.com/u/private"),
         QStringLiteral("--save"), save.file(QStringLiteral("pictures")),
         QStringLiteral("--albums"), QStringLiteral("2"), QStringLiteral("--cookies"), exported});
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    EXPECT_TRUE(result.err.contains("1 cookies imported")) << result.err.constData();
    EXPECT_TRUE(result.err.contains("pictures saved: 5")) << result.err.constData();
    // Kept for later runs, readable by the user alone.
    const QFileInfo kept(settings.file(QStringLiteral("cookies.txt")));
    EXPECT_TRUE(kept.exists());
    // Masks the group and other read and write bits; zero means only the owner may read or write
    // the file.
    EXPECT_EQ(kept.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                    QFileDevice::WriteGroup | QFileDevice::WriteOther),
              0);
    const CliResult missing = Run({QStringLiteral("list"), kForum, QStringLiteral("--cookies"),
                                   save.file(QStringLiteral("missing.txt"))});
    // A cookie file that does not exist is an input error, so the exit is 1.
    EXPECT_EQ(missing.exitCode, 1);
}

TEST_F(ExitStatus, QuietAndVerbose) {
    const QStringList one = {QStringLiteral("--albums"), QStringLiteral("1")};
    const CliResult quiet = Download(kForum, one + QStringList{QStringLiteral("-q")});
    EXPECT_EQ(quiet.exitCode, 0);
    // -q drops progress lines such as Listing but keeps the summary.
    EXPECT_FALSE(quiet.err.contains("Listing")) << quiet.err.constData();
    EXPECT_TRUE(quiet.err.contains("Albums: 1, pictures saved: 3"));
    save.write(QStringLiteral("c.txt"), "tieba.baidu.com\tFALSE\t/\tFALSE\t0\tBDUSS\tsecret\n");
    const CliResult verbose =
        Download(kForum, one + QStringList{QStringLiteral("-v"), QStringLiteral("--cookies"),
                                           save.file(QStringLiteral("c.txt"))});
    EXPECT_EQ(verbose.exitCode, 0);
    EXPECT_TRUE(verbose.err.contains("request https://tieba.baidu.com/photo/g?kw=demo"))
        << verbose.err.constData();
    // -v logs each request with its headers, but the cookie value is masked, so the value written
    // to the file never appears.
    EXPECT_TRUE(verbose.err.contains("Cookie: ***"));
    EXPECT_FALSE(verbose.err.contains("secret"));
}

}  // namespace
