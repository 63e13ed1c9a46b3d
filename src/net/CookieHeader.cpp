/*
 * Builds a Cookie header by filtering stored cookies on scheme, host, path and expiry, then
 * ordering them by path length.
 */
#include "net/CookieHeader.h"

#include <QUrl>

#include <algorithm>

namespace {

bool DomainMatches(const StoredCookie& cookie, const QString& host) {
    // A leading dot is dropped and allows subdomains as the include-subdomains flag does:
    // ".example.com" matches img.example.com but not badexample.com, since a dot must come before
    // the domain.
    const bool dotted = cookie.domain.startsWith('.');
    const QString domain =
        QString::fromUtf8(dotted ? cookie.domain.mid(1) : cookie.domain).toLower();
    if (domain.isEmpty()) {
        return false;
    }
    if (host == domain) {
        return true;
    }
    return (cookie.includeSubdomains || dotted) && host.endsWith(QLatin1Char('.') + domain);
}

bool PathMatches(const StoredCookie& cookie, const QString& path) {
    const QString cookiePath = QString::fromUtf8(cookie.path.isEmpty() ? "/" : cookie.path);
    // "/a" matches "/a" and "/a/b" but not "/ab"; a cookie path ending in "/" matches anything
    // under it.
    if (!path.startsWith(cookiePath)) {
        return false;
    }
    return path.size() == cookiePath.size() || cookiePath.endsWith(QLatin1Char('/')) ||
           path.at(cookiePath.size()) == QLatin1Char('/');
}

}  // namespace

QByteArray CookieHeaderFor(const QList<StoredCookie>& cookies, const QString& url, qint64 now) {
    const QUrl address(url);
    if (address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        return QByteArray();  // no cookie goes over plain http, as with Quorvix's own transfers
    }
    const QString host = address.host().toLower();
    const QString path = address.path().isEmpty() ? QStringLiteral("/") : address.path();
    QList<StoredCookie> applying;
    for (const StoredCookie& cookie : cookies) {
        if (DomainMatches(cookie, host) && PathMatches(cookie, path) &&
            (cookie.expires == 0 || cookie.expires > now)) {
            applying.append(cookie);
        }
    }
    // The stable sort keeps the list's order among cookies whose paths are of equal length.
    std::stable_sort(
        applying.begin(), applying.end(),
        [](const StoredCookie& a, const StoredCookie& b) { return a.path.size() > b.path.size(); });
    QByteArray header;
    for (const StoredCookie& cookie : applying) {
        if (!header.isEmpty()) {
            header += "; ";
        }
        header += cookie.name + '=' + cookie.value;
    }
    return header;
}
