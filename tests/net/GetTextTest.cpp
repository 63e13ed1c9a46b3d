/*
 * Checks how UrlResponse::GetText turns a body into text. It picks a code page from the charset in
 * the header block or from the flags, and stops at the first zero byte.
 */
#include <gtest/gtest.h>

#include "net/URLSource2.h"
#include "text/StringCtrl.h"

namespace {

// Builds a response from a body and a raw header block, with no fetch involved.
UrlResponse Response(const QByteArray& body, const QString& headers) {
    UrlResponse response;
    response.body = body;
    response.headers = headers;
    return response;
}

QString Text(const UrlResponse& response, unsigned flags) {
    QString text;
    response.GetText(text, flags);
    return text;
}

const QString kPlainHeaders = QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n");
TEST(GetText, CodePageChoice) {
    // The same four characters encoded as GBK and as UTF-8. Every case expects the decoded text to
    // match them.
    const QByteArray gbk = WideToGbk(QStringLiteral("中文页面"));
    const QByteArray utf8 = QStringLiteral("中文页面").toUtf8();
    const QString gbkHeaders =
        QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=GBK\r\n\r\n");
    const QString lowerHeaders =
        QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gbk\r\n\r\n");
    const struct {
        QByteArray body;
        QString headers;
        unsigned flags;
        bool expectMatch;
    } cases[] = {
        {gbk, gbkHeaders, 3, true},    // "charset=GBK" overrides the UTF-8 flag
        {gbk, lowerHeaders, 3, true},  // in any letter case, as a header's value is read
        {utf8, kPlainHeaders, 3, true},
        {gbk, kPlainHeaders, 1, true},  // no code-page flag: ANSI (GBK)
        {utf8, kPlainHeaders, TEXT_AUTO_UTF8, true},
        {gbk, kPlainHeaders, TEXT_AUTO_UTF8, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(Response(c.body, c.headers), c.flags) == QStringLiteral("中文页面"),
                  c.expectMatch)
            << c.headers.toStdString() << " flags " << c.flags;
    }
}

TEST(GetText, TextEndsAtTheFirstZero) {
    const QByteArray body("ab\0cd", 5);
    // Each flag set, including the Big5 and EUC-KR ones, drops the bytes after the embedded zero.
    for (unsigned flags : {1u, 3u, unsigned(TEXT_BIG5), unsigned(TEXT_EUC_KR)}) {
        EXPECT_EQ(Text(Response(body, kPlainHeaders), flags), QStringLiteral("ab")) << flags;
    }
}

}  // namespace
