// TLS of the fetcher: peers are verified against the system's CAs and the file the user names,
// an https exchange follows redirects only to https, and a refusal says why.

#include <gtest/gtest.h>

#include <QFileInfo>

#include <optional>

#include "NetTestSupport.h"
#include "net/CaCertificates.h"
#include "net/URLSource2.h"
#include "support/HttpServer.h"
#include "support/TempDir.h"
#include "support/TestTls.h"

namespace {

// The same port serves both plain http and https, so only the scheme in the URL differs.
QString SecureUrl(const HttpServer& server, const QString& path) {
    return QStringLiteral("https://127.0.0.1:%1").arg(server.port()) + path;
}

class Tls : public ::testing::Test {
protected:
    // Clears the CA file option after each test so that a file named in one case cannot carry into
    // later tests.
    ~Tls() override { SetCaCertificateFile(QString()); }
};

TEST_F(Tls, PeersAreVerifiedAgainstTheCasNamed) {
    HttpServer server([](const HttpRequest&, HttpExchange& ex) { ex.respond(200, "page"); });
    HttpServer otherName([](const HttpRequest&, HttpExchange& ex) { ex.respond(200, "page"); });
    // Its certificate comes from the tests' own CA but is issued for other.test, so the name fails
    // to match when the server is reached as 127.0.0.1.
    otherName.setTls(
        TlsServerContext::FromIdentity(ProcessTestCa().Issue({QStringLiteral("other.test")}, {})));
    // A CA that no case trusts for this server, used to show that trusting the wrong CA is
    // refused.
    const TestCa other(QStringLiteral("A CA nobody named"));
    TempDir folder;
    // A bundle holding the tests' CA, the one that signed the server's certificate.
    const QString ours = TestCaBundleFile();
    const QString theirs = folder.write(QStringLiteral("other-ca.pem"), other.certificatePem());
    struct Case {
        const char* what;
        HttpServer* server;
        QString variable;  // QUORVIX_CA_BUNDLE
        QString option;    // --ca-certificate
        FetchError kind;
        QString reason;  // what the error text starts with
    };
    const QString untrusted = QStringLiteral("certificate not trusted: ");
    const Case cases[] = {
        {"none named: the system's CAs do not know the tests' one",
         &server,
         {},
         {},
         FetchError::Untrusted,
         untrusted},
        {"the variable names it", &server, ours, {}, FetchError::None, {}},
        {"the option names it", &server, {}, ours, FetchError::None, {}},
        {"the option wins over the variable", &server, theirs, ours, FetchError::None, {}},
        {"another CA named", &server, theirs, {}, FetchError::Untrusted, untrusted},
        {"a certificate for another name", &otherName, ours, {}, FetchError::Untrusted, untrusted},
        {"a file that is not there",
         &server,
         folder.file(QStringLiteral("missing.pem")),
         {},
         FetchError::Tls,
         QStringLiteral("CA certificates cannot be read: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Held in an optional so the variable is set only for cases that name a file, and only
        // until the end of this iteration.
        std::optional<ScopedEnv> variable;
        if (!c.variable.isEmpty()) {
            variable.emplace("QUORVIX_CA_BUNDLE", c.variable.toLocal8Bit());
        }
        // An empty string clears the option, so the variable or the system's CAs decide.
        SetCaCertificateFile(c.option);
        // A refused handshake must never reach the handler, so the count before the fetch has to
        // be unchanged afterwards.
        const int before = c.server->requestCount();
        UrlResponse response;
        const bool ok = response.Perform(QuickRequest(SecureUrl(*c.server, "/page")), 0);
        EXPECT_EQ(ok, c.kind == FetchError::None) << response.error.toStdString();
        EXPECT_EQ(response.errorKind, c.kind);
        EXPECT_TRUE(response.error.startsWith(c.reason)) << response.error.toStdString();
        if (ok) {
            EXPECT_EQ(response.body, "page");
            EXPECT_TRUE(c.server->lastRequest().tls);
        } else {
            EXPECT_EQ(c.server->requestCount(), before);  // nothing was asked of it
        }
    }
}

TEST_F(Tls, RedirectFromHttpsToPlainHttpIsRefused) {
    // The tests' CA is trusted for the whole test, so every https case can succeed or fail on its
    // redirect alone.
    ScopedEnv ca("QUORVIX_CA_BUNDLE", TestCaBundleFile().toLocal8Bit());
    HttpServer server;
    const QString plainBase = server.baseUrl();
    const QString secureBase = QStringLiteral("https://127.0.0.1:%1").arg(server.port());
    server.setHandler([&](const HttpRequest& request, HttpExchange& ex) {
        if (request.path == "/to-http") {
            // The Location points to the same server over plain http.
            ex.respond(302, {}, {{"Location", (plainBase + "/landing").toUtf8()}});
        } else if (request.path == "/to-https") {
            ex.respond(302, {}, {{"Location", (secureBase + "/landing").toUtf8()}});
        } else {
            ex.respond(200, "landed");
        }
    });
    TempDir folder;
    struct Case {
        const char* what;
        QString url;
        bool toFile;  // a picture download rather than a page
        bool ok;
    };
    const Case cases[] = {
        {"https to http: a page", secureBase + "/to-http", false, false},
        {"https to http: a picture", secureBase + "/to-http", true, false},
        {"https to https", secureBase + "/to-https", true, true},
        {"http to https", plainBase + "/to-https", false, true},
        {"http to http", plainBase + "/to-http", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the request list so that the size check below counts only this case's requests.
        server.clearRequests();
        UrlRequest request = QuickRequest(c.url);
        const QString file = folder.file(QStringLiteral("picture.jpg"));
        if (c.toFile) {
            request.savePath = file;
            request.failOnHttpError = true;
        }
        UrlResponse response;
        EXPECT_EQ(response.Perform(request, 0), c.ok) << response.error.toStdString();
        if (c.ok) {
            EXPECT_EQ(server.lastRequest().path, "/landing");
            // 6 is the length of "landed", whether it was saved to the file or kept in the body.
            EXPECT_EQ(c.toFile ? QFileInfo(file).size() : response.body.size(), 6);
        } else {
            EXPECT_EQ(response.error, QStringLiteral("redirect from https to plain http refused"));
            // Only the first https request arrived, because the redirect was refused before its
            // target was asked.
            EXPECT_EQ(server.requests().size(), 1u);  // the plain address was never asked
            EXPECT_FALSE(QFileInfo::exists(file));
        }
        // Removes any saved picture so that the next case starts without one.
        QFile::remove(file);
    }
}

}  // namespace
