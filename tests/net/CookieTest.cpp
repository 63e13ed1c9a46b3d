/*
 * Tests the process-wide cookie store CookieShare against a local HttpServer, and the pure helpers
 * CookieHeaderFor and MergeCookieLines through tables of cases. The https tests let a cookie set
 * by one FetchUrl answer be sent by the next, and read what went out from the echoed Cookie
 * header. They also check that plain http neither sends nor keeps cookies, and that cookies handed
 * over or deleted show up in requests. The file tests cover round-tripping the Netscape-format
 * cookie file, merging with another process's edits on save, and saving when the network scope
 * ends. Because the store is shared state, each test clears it before use.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>

#include "NetTestSupport.h"
#include "net/CookieHeader.h"
#include "net/CookieMerge.h"
#include "net/CookieShare.h"
#include "net/NetworkThread.h"
#include "net/URLSource2.h"
#include "support/HttpServer.h"
#include "support/TempDir.h"
#include "support/TestTls.h"

namespace {

// Only domain, name and value are set; every other field keeps StoredCookie's default until a test
// changes it.
StoredCookie Cookie(const QByteArray& domain, const QByteArray& name, const QByteArray& value) {
    StoredCookie cookie;
    cookie.domain = domain;
    cookie.name = name;
    cookie.value = value;
    return cookie;
}

// Returns a pointer into the caller's list, or nullptr when no cookie has that name; with
// duplicate names the first one wins.
const StoredCookie* Find(const QList<StoredCookie>& cookies, const QByteArray& name) {
    for (const StoredCookie& cookie : cookies) {
        if (cookie.name == name) {
            return &cookie;
        }
    }
    return nullptr;
}

// /login answers with two Set-Cookie headers, the second marked Secure. Any other path echoes the
// request's Cookie header as the body, which is empty when none was sent, so tests compare
// response.body against what they expect to have gone out.
HttpHandler CookieEcho() {
    return [](const HttpRequest& request, HttpExchange& ex) {
        if (request.path == "/login") {
            ex.respond(200, "welcome",
                       {{"Set-Cookie", "sid=s3cr3t; Path=/"}, {"Set-Cookie", "tls=1; Secure"}});
        } else {
            ex.respond(200, request.header("Cookie"));
        }
    };
}

// The same server over https (its TLS, trusted through the tests' CA) or plain http.
QString At(const HttpServer& server, bool https, const QString& path) {
    return QStringLiteral("%1://127.0.0.1:%2")
               .arg(https ? QStringLiteral("https") : QStringLiteral("http"))
               .arg(server.port()) +
           path;
}

// Clearing in both the constructor and the destructor keeps cookies from leaking between tests. ca
// is declared before server, so the CA bundle variable is already set when the server starts, and
// it is restored when the fixture ends.
class CookieShareTls : public ::testing::Test {
protected:
    CookieShareTls() { CookieShare::ClearCookies(); }
    ~CookieShareTls() override { CookieShare::ClearCookies(); }
    ScopedEnv ca{"QUORVIX_CA_BUNDLE", TestCaBundleFile().toLocal8Bit()};
    HttpServer server{CookieEcho()};
};

TEST_F(CookieShareTls, CookiesSetByOneResponseAreSentByTheNext) {
    UrlResponse response;
    ASSERT_TRUE(FetchUrl(QuickRequest(At(server, true, "/login")), response, 0))
        << response.error.toStdString();
    ASSERT_TRUE(FetchUrl(QuickRequest(At(server, true, "/check")), response, 0));
    EXPECT_TRUE(response.body.contains("sid=s3cr3t")) << response.body.toStdString();
    EXPECT_TRUE(response.body.contains("tls=1")) << response.body.toStdString();
    const QList<StoredCookie> cookies = CookieShare::AllCookies();
    ASSERT_NE(Find(cookies, "sid"), nullptr);
    EXPECT_EQ(Find(cookies, "sid")->domain, "127.0.0.1");
    // sid's Set-Cookie carries no Secure attribute, so it is stored as not secure even though it
    // arrived over https.
    EXPECT_FALSE(Find(cookies, "sid")->secure);
    ASSERT_NE(Find(cookies, "tls"), nullptr);
    EXPECT_TRUE(Find(cookies, "tls")->secure);  // kept in the store as the answer marked it

    // A cookie handed over (as the login window does) goes out as well.
    CookieShare::SetCookie(Cookie("127.0.0.1", "BDUSS", "from-browser"));
    ASSERT_TRUE(FetchUrl(QuickRequest(At(server, true, "/check")), response, 0));
    EXPECT_TRUE(response.body.contains("BDUSS=from-browser")) << response.body.toStdString();
    EXPECT_TRUE(response.body.contains("sid=s3cr3t"));
}

// Logins never cross the network in clear: a plain-http exchange sends no cookie at all (not
// even to loopback, where libcurl would send Secure ones) and keeps none that its answer sets.
TEST_F(CookieShareTls, NoCookieGoesOrComesOverPlainHttp) {
    StoredCookie secure = Cookie("127.0.0.1", "secure", "1");
    secure.secure = true;
    CookieShare::SetCookie(secure);
    CookieShare::SetCookie(Cookie("127.0.0.1", "plain", "2"));
    struct Case {
        bool https;
        QByteArray sent;
    };
    // Over http the server must see no Cookie header and echo an empty body. Over https both
    // cookies go out, and the expected header fixes the order: secure first, then plain.
    for (const Case& c : {Case{false, ""}, Case{true, "secure=1; plain=2"}}) {
        SCOPED_TRACE(c.https ? "https" : "http");
        UrlResponse response;
        ASSERT_TRUE(FetchUrl(QuickRequest(At(server, c.https, "/check")), response, 0));
        EXPECT_EQ(server.lastRequest().tls, c.https);
        EXPECT_EQ(server.lastRequest().hasHeader("Cookie"), c.https);
        EXPECT_EQ(response.body, c.sent);
    }
    UrlResponse response;
    // The /login answer over plain http sets sid, but the store must not keep it.
    ASSERT_TRUE(FetchUrl(QuickRequest(At(server, false, "/login")), response, 0));
    EXPECT_EQ(Find(CookieShare::AllCookies(), "sid"), nullptr);
}

TEST_F(CookieShareTls, DeletedCookieIsGoneFromStoreAndRequests) {
    CookieShare::SetCookie(Cookie("127.0.0.1", "keep", "1"));
    CookieShare::SetCookie(Cookie("127.0.0.1", "drop", "2"));
    CookieShare::DeleteCookie(Cookie(".127.0.0.1", "drop", ""));  // value and dot do not matter
    const QList<StoredCookie> cookies = CookieShare::AllCookies();
    // Only keep remains, so the deletion matched drop by name and domain alone.
    EXPECT_EQ(cookies.size(), 1);
    EXPECT_NE(Find(cookies, "keep"), nullptr);
    UrlResponse response;
    ASSERT_TRUE(FetchUrl(QuickRequest(At(server, true, "/check")), response, 0));
    EXPECT_EQ(response.body, "keep=1");
}

// What another download program is handed with a picture: the Cookie header of an https
// address only, as Quorvix's own transfers send it.
TEST(CookieHeader, OnlyHttpsAddressesCarryCookies) {
    StoredCookie login = Cookie(".baidu.com", "BDUSS", "x");
    login.includeSubdomains = true;
    StoredCookie secure = Cookie("imgsrc.baidu.com", "s", "1");
    secure.secure = true;
    StoredCookie expired = Cookie("imgsrc.baidu.com", "old", "1");
    expired.expires = 1000;
    StoredCookie elsewhere = Cookie("example.com", "e", "1");
    const QList<StoredCookie> cookies = {login, secure, expired, elsewhere};
    struct Case {
        const char* url;
        QByteArray header;
    };
    // At time 2000, expired (expires 1000) is never sent, and example.com does not match
    // example.org. The .baidu.com login with includeSubdomains covers both imgsrc and tieba, while
    // s=1 belongs only to imgsrc.baidu.com. For example, https imgsrc gives "BDUSS=x; s=1", and
    // any http address, whatever the letter case of its scheme, gives "".
    const Case cases[] = {
        {"http://imgsrc.baidu.com/forum/pic/item/a.jpg", ""},
        {"HTTP://imgsrc.baidu.com/forum/pic/item/a.jpg", ""},
        {"https://imgsrc.baidu.com/forum/pic/item/a.jpg", "BDUSS=x; s=1"},
        {"https://tieba.baidu.com/photo/g", "BDUSS=x"},
        {"https://example.org/", ""},
    };
    for (const Case& c : cases) {
        // The third argument is the current time that each cookie's expires is compared against.
        EXPECT_EQ(CookieHeaderFor(cookies, QString::fromLatin1(c.url), 2000), c.header) << c.url;
    }
}

TEST(CookieShare, CookieFileRoundTrip) {
    CookieShare::ClearCookies();
    TempDir dir;
    const QString path = dir.file("cookies.txt");
    CookieShare::SetCookieFile(path);  // missing file: nothing loaded
    EXPECT_TRUE(CookieShare::AllCookies().isEmpty());

    StoredCookie session = Cookie(".baidu.com", "BAIDUID", "ABC:FG=1");
    session.includeSubdomains = true;
    StoredCookie lasting = Cookie("tieba.baidu.com", "TIEBAUID", "");
    lasting.path = "/f";
    lasting.secure = true;
    lasting.httpOnly = true;
    lasting.expires = 4102444800;  // 2100-01-01
    CookieShare::SetCookie(session);
    CookieShare::SetCookie(lasting);
    ASSERT_TRUE(CookieShare::SaveCookies());
    const QByteArray file = dir.read("cookies.txt");
    // Each line holds tab-separated fields: domain, subdomain flag, path, secure flag, expires,
    // name, value. An HttpOnly cookie's line gets the #HttpOnly_ prefix, and an empty value still
    // leaves the trailing tab.
    EXPECT_TRUE(file.startsWith("# Netscape HTTP Cookie File\n"));
    EXPECT_TRUE(file.contains("#HttpOnly_tieba.baidu.com\tFALSE\t/f\tTRUE\t4102444800\tTIEBAUID\t"))
        << file.toStdString();
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));

    CookieShare::ClearCookies();
    EXPECT_TRUE(CookieShare::AllCookies().isEmpty());
    CookieShare::SetCookieFile(path);
    const QList<StoredCookie> loaded = CookieShare::AllCookies();
    ASSERT_EQ(loaded.size(), 2);
    const StoredCookie* a = Find(loaded, "BAIDUID");
    const StoredCookie* b = Find(loaded, "TIEBAUID");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->domain, ".baidu.com");
    EXPECT_TRUE(a->includeSubdomains);
    EXPECT_EQ(a->value, "ABC:FG=1");
    // A session cookie is written with expires 0 and is read back as 0.
    EXPECT_EQ(a->expires, 0);
    EXPECT_FALSE(a->httpOnly);
    EXPECT_EQ(b->domain, "tieba.baidu.com");
    EXPECT_FALSE(b->includeSubdomains);
    EXPECT_EQ(b->path, "/f");
    EXPECT_TRUE(b->secure);
    EXPECT_TRUE(b->httpOnly);
    EXPECT_EQ(b->expires, 4102444800);
    EXPECT_EQ(b->value, "");

    // a comes from the reloaded list, so deleting it and saving must drop BAIDUID from the file.
    CookieShare::DeleteCookie(*a);
    ASSERT_TRUE(CookieShare::SaveCookies());
    EXPECT_FALSE(dir.read("cookies.txt").contains("BAIDUID"));
}

// Another process (the window, say) logs out while this one runs: the next save keeps the
// other process's removal and adds its new login, and the store follows the file.
TEST(CookieShare, ChangesOfAnotherProcessSurviveTheNextSave) {
    CookieShare::ClearCookies();
    TempDir dir;
    const QString path = dir.file("cookies.txt");
    CookieShare::SetCookieFile(path);
    CookieShare::SetCookie(Cookie("tieba.baidu.com", "BDUSS", "old"));
    CookieShare::SetCookie(Cookie("tieba.baidu.com", "mine", "1"));
    ASSERT_TRUE(CookieShare::SaveCookies());

    QByteArray file = dir.read("cookies.txt");
    // Stands in for another process: it cuts the BDUSS line, from its start through its newline
    // (hence the +1), and appends a cookie this process never had.
    const qsizetype start = file.indexOf("tieba.baidu.com\tFALSE\t/\tFALSE\t0\tBDUSS");
    ASSERT_GE(start, 0) << file.toStdString();
    file.remove(start, file.indexOf('\n', start) + 1 - start);
    file += "xiangce.baidu.com\tFALSE\t/\tFALSE\t0\tother\t2\n";
    dir.write("cookies.txt", file);

    // BDUSS is unchanged by this process since its last save, so the file's removal wins. other is
    // taken into both the file and the store, and mine is kept because this process still holds
    // it.
    ASSERT_TRUE(CookieShare::SaveCookies());
    ASSERT_TRUE(CookieShare::SaveCookies());  // a second save must not bring the removed one back
    const QByteArray saved = dir.read("cookies.txt");
    EXPECT_FALSE(saved.contains("BDUSS")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\tmine\t1")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\tother\t2")) << saved.toStdString();
    const QList<StoredCookie> store = CookieShare::AllCookies();
    EXPECT_EQ(Find(store, "BDUSS"), nullptr);
    EXPECT_NE(Find(store, "other"), nullptr);
    CookieShare::ClearCookies();
}

// The child process runs the test again from a fresh start (with its own temporary folder), so
// the parent's path reaches it through the environment, which the child does not overwrite.
TEST(CookieShareDeathTest, StoreIsSavedWhenTheNetworkStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    setenv("QUORVIX_TEST_COOKIE_FILE", dir.file("exit.txt").toUtf8().constData(), 0);
    // In the re-run child, leaving the inner scope ends NetworkScope, which must write the store
    // to the file before std::exit. The parent then reads that file.
    EXPECT_EXIT(
        {
            {
                NetworkScope network;  // as a program's main holds it
                CookieShare::SetCookieFile(QString::fromUtf8(qgetenv("QUORVIX_TEST_COOKIE_FILE")));
                CookieShare::SetCookie(Cookie("example.com", "atexit", "saved"));
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(dir.read("exit.txt").contains("example.com\tFALSE\t/\tFALSE\t0\tatexit\tsaved"))
        << dir.read("exit.txt").toStdString();
    unsetenv("QUORVIX_TEST_COOKIE_FILE");
}

// MergeCookieLines(disk, baseline, current) keeps the file's lines unless this process changed or
// removed them since baseline, and appends this process's new cookies after them. For example, in
// case two disk {a1, login}, baseline {a1} and current {a2} give {a2, login}, because a2 replaces
// a1 in its place. Cookies are matched by name and by domain without the leading dot and letter
// case, so b replaces the old b line.
TEST(CookieMerge, OnlyThisProcessesChangesReachTheFile) {
    const QByteArray a1 = "example.com\tFALSE\t/\tFALSE\t0\ta\t1";
    const QByteArray a2 = "example.com\tFALSE\t/\tFALSE\t0\ta\t2";
    const QByteArray b = ".Example.COM\tTRUE\t/\tFALSE\t0\tb\tx";
    const QByteArray login = "tieba.baidu.com\tFALSE\t/\tFALSE\t0\tBDUSS\tother";
    struct Case {
        const char* what;
        QList<QByteArray> disk, baseline, current, merged;
    };
    const Case cases[] = {
        {"another process's login stays", {a1, login}, {a1}, {a1}, {a1, login}},
        {"a change of ours wins", {a1, login}, {a1}, {a2}, {a2, login}},
        {"a cookie of ours is added", {login}, {}, {b}, {login, b}},
        {"a cookie we removed goes", {a1, login}, {a1}, {}, {login}},
        {"unchanged by us: theirs stays", {a2}, {a1}, {a1}, {a2}},
        {"a domain's dot and letter case do not make another cookie",
         {"example.com\tTRUE\t/\tFALSE\t0\tb\told"},
         {},
         {b},
         {b}},
        {"lines without a cookie are dropped",
         {"# comment", "", "broken line", login},
         {},
         {},
         {login}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MergeCookieLines(c.disk, c.baseline, c.current), c.merged) << c.what;
    }
}

}  // namespace
