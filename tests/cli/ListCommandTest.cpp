// quorvix-cli list, run as a separate process against the fake service.

#include "fakeservice/FakeService.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh settings folder and a fresh fake service. Members are built in
// declaration order and destroyed in reverse, so the settings folder outlives the service.
class ListCommand : public ::testing::Test {
protected:
    // Builds "list", then the caller's arguments, then "--settings-dir <temp folder>", and runs it
    // with the fake service's proxy address. For example, List({url}) runs "list url
    // --settings-dir <tmp>", so settings are read and written in the temporary folder.
    CliResult List(const QStringList& extra) {
        return RunCli(QStringList{QStringLiteral("list")} + extra +
                          QStringList{QStringLiteral("--settings-dir"), settings.path()},
                      service.proxyUrl());
    }
    TempDir settings;
    FakeService service;
};

// The demo forum lists eight albums. Each album is one tab-separated line on standard output, and
// the count message goes to standard error.
TEST_F(ListCommand, PrintsOneLinePerAlbum) {
    const CliResult result = List({QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo")});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    // SkipEmptyParts drops the empty piece after the final newline, so eight lines means eight
    // albums.
    const QStringList lines = QString::fromUtf8(result.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8);
    // The fields are the index padded to four digits, the name, and the picture count
    // right-aligned to width four ("  12"), followed by a trailing tab.
    EXPECT_EQ(lines[1], QStringLiteral("0002\t春天的花\t  12\t"));
    EXPECT_TRUE(result.err.contains("Albums listed: 8")) << result.err.constData();
    // The run leaves soft.dat in the folder given by --settings-dir, and its exact size is
    // checked.
    EXPECT_EQ(QFileInfo(settings.file(QStringLiteral("soft.dat"))).size(), 19808);
}

// A single-thread address (photo/p with tid) lists exactly one album, and --json prints the whole
// listing as one array.
TEST_F(ListCommand, PrintsJson) {
    const CliResult result =
        List({QStringLiteral("--json"),
              QStringLiteral("http://tieba.baidu.com/photo/p?kw=demo&tid=1001")});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    const QJsonArray albums = QJsonDocument::fromJson(result.out).array();
    ASSERT_EQ(albums.size(), 1);
    const QJsonObject album = albums[0].toObject();
    EXPECT_EQ(album[QStringLiteral("index")].toInt(), 1);
    EXPECT_EQ(album[QStringLiteral("name")].toString(), QStringLiteral("手机相册"));
    // The album key is the address that was listed.
    EXPECT_EQ(album[QStringLiteral("key")].toString(),
              QStringLiteral("http://tieba.baidu.com/photo/p?kw=demo&tid=1001"));
    EXPECT_EQ(album[QStringLiteral("count")].toInt(), -1);
}

// Names from pages once reached the terminal raw: "ESC ]0;title BEL" retitled it, "ESC [31m"
// coloured it. Album names drop control characters as they drop the others no folder name may
// hold; what is left is shown.
TEST_F(ListCommand, ControlCharactersOfNamesNeverReachTheTerminal) {
    // Returns false at the first C0 control other than newline and tab, at DEL (0x7F), or at a C1
    // control (0x80–0x9F). Newline and tab pass because they separate the table's lines and
    // fields. For example, "\x1b]0;" fails at ESC (0x1B).
    const auto noControls = [](const QString& text) {
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            const bool control = (unit < 0x20 && unit != u'\n' && unit != u'\t') || unit == 0x7F ||
                                 (unit >= 0x80 && unit <= 0x9F);
            if (control) {
                return false;
            }
        }
        return true;
    };
    const CliResult table = List({QStringLiteral("http://tieba.baidu.com/photo/g?kw=hostile")});
    ASSERT_EQ(table.exitCode, 0) << table.err.constData();
    const QString text = QString::fromUtf8(table.out);
    EXPECT_TRUE(noControls(text));
    // Only the invisible ESC and BEL units are gone. The printable rest of each sequence stays in
    // the shown name.
    EXPECT_TRUE(text.contains(QStringLiteral("\t]0;title[31mred[0m_name\t")))
        << table.out.constData();

    const CliResult json = List(
        {QStringLiteral("--json"), QStringLiteral("http://tieba.baidu.com/photo/g?kw=hostile")});
    QStringList names;
    for (const QJsonValue& album : QJsonDocument::fromJson(json.out).array()) {
        names << album.toObject()[QStringLiteral("name")].toString();
    }
    EXPECT_TRUE(names.contains(QStringLiteral("]0;title[31mred[0m_name"))) << json.out.constData();
    // The names are joined with newline, which noControls allows, so only characters inside the
    // names can fail the check.
    EXPECT_TRUE(noControls(names.join(QLatin1Char('\n'))));
}

TEST_F(ListCommand, ExitStatuses) {
    // A forum with no albums exits with 2.
    EXPECT_EQ(List({QStringLiteral("http://tieba.baidu.com/photo/g?kw=nothing-here")}).exitCode, 2);
    // An address without a scheme is refused with 1, the same status as a missing address or an
    // unknown option.
    EXPECT_EQ(List({QStringLiteral("tieba.baidu.com/photo/g?kw=demo")}).exitCode, 1);
    EXPECT_EQ(List({}).exitCode, 1);
    EXPECT_EQ(List({QStringLiteral("--bogus"), QStringLiteral("http://x/")}).exitCode, 1);
    // Help needs no service, so an empty proxy is passed. The text goes to standard output and
    // names the command's options.
    const CliResult help = RunCli({QStringLiteral("list"), QStringLiteral("--help")}, QString());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--settings-dir"));
    EXPECT_TRUE(help.out.contains("--json"));
}

}  // namespace
