// The logins on the wire, with quorvix-cli run as a user runs it: the album service and the
// forum are asked over https (CONNECT tunnels of the fake service, TLS inside) whatever scheme
// the address was typed with, a login cookie never appears in a plain-text request, and a
// certificate of a CA nobody named fails with its reason.

#include "fakeservice/FakeService.h"
#include "sources/ServiceAddress.h"
#include "support/CliRun.h"
#include "support/TempDir.h"
#include "support/TestTls.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

namespace {

// A login as a browser exports it: a session cookie for every Baidu host, and a Secure one.
const QByteArray kCookies =
    "# Netscape HTTP Cookie File\n"
    ".baidu.com\tTRUE\t/\tFALSE\t0\tBDUSS\tsession-secret\n"
    ".baidu.com\tTRUE\t/\tTRUE\t0\tSTOKEN\ttls-only\n";

class SecureRequests : public ::testing::Test {
protected:
    // Writes kCookies to cookies.txt in the fixture's folder. Run then passes this path with
    // --cookies to every command.
    SecureRequests() { cookies = folder.write(QStringLiteral("cookies.txt"), kCookies); }

    CliResult Run(const QString& command, const QString& address, const QStringList& extra = {}) {
        return RunCli(QStringList{command, address, QStringLiteral("--settings-dir"),
                                  settings.path(), QStringLiteral("--cookies"), cookies} +
                          extra,
                      service.proxyUrl());
    }
    // Counts the .jpg files under the save folder, including album subfolders, so nested downloads
    // count too.
    int SavedPictures() const {
        int count = 0;
        for (QDirIterator it(save.path(), {QStringLiteral("*.jpg")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext(); it.next()) {
            ++count;
        }
        return count;
    }

    TempDir folder;
    TempDir settings;
    TempDir save;
    QString cookies;
    FakeService service;
};

TEST_F(SecureRequests, ServicePagesGoOverHttpsAndLoginsNeverInClear) {
    struct Case {
        const char* address;
        QStringList albums;
        bool httpsPictures;  // the pages give https picture addresses
        int pictures;
    };
    const QStringList second = {QStringLiteral("--albums"), QStringLiteral("2")};
    // Typing http or https for the forum leads to the same requests. The single-thread address
    // gives 3 pictures, and album 2 of the forum or the album service gives 12. Each address is
    // run with plain and with https picture addresses.
    const Case cases[] = {
        {"http://tieba.baidu.com/photo/g?kw=demo", second, false, 12},
        {"https://tieba.baidu.com/photo/g?kw=demo", second, false, 12},
        {"http://tieba.baidu.com/photo/p?kw=demo&tid=1001", {}, false, 3},
        {"http://tieba.baidu.com/photo/p?kw=demo&tid=1001", {}, true, 3},
        {"http://xiangce.baidu.com/u/demo", second, false, 12},
        {"http://xiangce.baidu.com/u/demo", second, true, 12},
    };
    for (const Case& c : cases) {
        const QString address = QString::fromUtf8(c.address);
        SCOPED_TRACE(address.toStdString() + (c.httpsPictures ? ", https pictures" : ""));
        FakeOptions options;
        options.httpsPictures = c.httpsPictures;
        // Each case resets the options and the recorded requests. The tunnel count is kept as a
        // baseline because it is compared rather than cleared.
        service.setOptions(options);
        service.server().clearRequests();
        const int tunnels = service.server().tunnelCount();
        // The save folder is emptied so SavedPictures counts only this case's files.
        QDir(save.path()).removeRecursively();

        // Both commands run, so the list requests are checked by the same loop as the download's.
        const CliResult list = Run(QStringLiteral("list"), address);
        ASSERT_EQ(list.exitCode, 0) << list.err.constData();
        const CliResult download =
            Run(QStringLiteral("download"), address,
                QStringList{QStringLiteral("--save"), save.path()} + c.albums);
        ASSERT_EQ(download.exitCode, 0) << download.err.constData();
        EXPECT_EQ(SavedPictures(), c.pictures);

        int servicePages = 0;
        int pictures = 0;
        for (const HttpRequest& request : service.server().requests()) {
            const QByteArray cookie = request.header("Cookie");
            // Service hosts must always be reached over TLS, whatever the typed scheme. Every
            // other request is a picture, whose TLS follows httpsPictures.
            if (IsServiceHost(QString::fromUtf8(request.host))) {
                ++servicePages;
                EXPECT_TRUE(request.tls) << request.address().constData();
            } else {
                ++pictures;
                EXPECT_EQ(request.tls, c.httpsPictures) << request.address().constData();
            }
            if (request.tls) {
                // Over TLS the login goes as the service expects it, the Secure cookie too.
                EXPECT_TRUE(cookie.contains("BDUSS=session-secret")) << request.address().data();
                EXPECT_TRUE(cookie.contains("STOKEN=tls-only")) << request.address().data();
            } else {
                // Over plain http no cookie goes at all. This includes BDUSS, which is not marked
                // Secure (its fourth field is FALSE) and which a browser would send.
                EXPECT_TRUE(cookie.isEmpty())
                    << request.address().constData() << " " << cookie.data();
            }
        }
        EXPECT_GT(servicePages, 0);
        // The picture requests equal the saved files, so each picture was fetched once.
        EXPECT_EQ(pictures, c.pictures);
        // New tunnels show that the TLS requests went through CONNECT on the proxy.
        EXPECT_GT(service.server().tunnelCount(), tunnels);
    }
}

// What aria2 is handed: the login as a header line only with a picture asked over https.
TEST_F(SecureRequests, Aria2GetsNoCookieForAPlainPicture) {
    for (const bool https : {false, true}) {
        SCOPED_TRACE(https ? "https pictures" : "http pictures");
        FakeOptions options;
        options.httpsPictures = https;
        service.setOptions(options);
        // Each case writes its own input file, so a leftover from the other case cannot be read.
        const QString input = folder.file(QStringLiteral("aria2-%1.txt").arg(https));
        const CliResult result =
            Run(QStringLiteral("download"),
                QStringLiteral("http://tieba.baidu.com/photo/p?kw=demo&tid=1001"),
                {QStringLiteral("--save"), save.path(), QStringLiteral("--aria2-input"), input});
        ASSERT_EQ(result.exitCode, 0) << result.err.constData();
        const QByteArray entries = folder.read(QFileInfo(input).fileName());
        QByteArrayList addresses;
        for (const QByteArray& line : entries.split('\n')) {
            // Option lines of the input file are indented, so the unindented non-empty lines are
            // the addresses.
            if (!line.isEmpty() && !line.startsWith(' ')) {
                addresses << line;
            }
        }
        ASSERT_EQ(addresses.size(), 3) << entries.constData();
        for (const QByteArray& line : addresses) {
            EXPECT_TRUE(
                line.startsWith(https ? "https://imgsrc.baidu.com/" : "http://imgsrc.baidu.com/"))
                << line.constData();
        }
        // Each https entry carries one Cookie header line, three for the three pictures. Plain
        // entries carry none and never the session value.
        EXPECT_EQ(entries.count("header=Cookie: "), https ? 3 : 0) << entries.constData();
        EXPECT_EQ(entries.contains("BDUSS=session-secret"), https);
    }
}

// The fake service's certificate comes from the tests' CA, which the system does not know.
TEST_F(SecureRequests, UnknownCaFailsWithItsReasonUntilItIsNamed) {
    const QString address = QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo");
    // The proxy is given through the environment because this run starts from an environment
    // without proxies.
    const QStringList proxy = {QStringLiteral("http_proxy=") + service.proxyUrl(),
                               QStringLiteral("https_proxy=") + service.proxyUrl()};
    const QStringList clean = EnvironmentWithoutProxies();
    struct Case {
        const char* what;
        QStringList options;
        QString variable;  // QUORVIX_CA_BUNDLE
        int exitCode;
        const char* says;
    };
    // The test CA is named by option or by variable. An unknown CA exits with 4, and an unreadable
    // bundle exits with 1.
    const Case cases[] = {
        {"nothing named", {}, {}, 4, "certificate not trusted"},
        {"--ca-certificate", {QStringLiteral("--ca-certificate"), TestCaBundleFile()}, {}, 0, ""},
        {"QUORVIX_CA_BUNDLE", {}, TestCaBundleFile(), 0, ""},
        {"a missing file",
         {QStringLiteral("--ca-certificate"), folder.file(QStringLiteral("no.pem"))},
         {},
         1,
         "cannot read the CA certificates"},
        {"a missing file in the variable",
         {},
         folder.file(QStringLiteral("no.pem")),
         1,
         "(QUORVIX_CA_BUNDLE)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList environment = clean + proxy;
        if (!c.variable.isEmpty()) {
            environment << QStringLiteral("QUORVIX_CA_BUNDLE=") + c.variable;
        }
        const CliResult cli = RunCliWithEnvironment(
            QStringList{QStringLiteral("list"), address, QStringLiteral("--settings-dir"),
                        settings.path(), QStringLiteral("--retries"), QStringLiteral("0")} +
                c.options,
            environment);
        EXPECT_EQ(cli.exitCode, c.exitCode) << cli.err.constData();
        // For the passing cases "says" is empty, which every output contains.
        EXPECT_TRUE(cli.err.contains(c.says)) << cli.err.constData();
        // Only the untrusted-certificate failure must point to both ways of naming a CA.
        if (c.exitCode == 4) {
            EXPECT_TRUE(cli.err.contains("--ca-certificate FILE or QUORVIX_CA_BUNDLE"))
                << cli.err.constData();
        }
    }
}

}  // namespace
