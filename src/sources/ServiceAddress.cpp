#include "sources/ServiceAddress.h"

namespace {

const QLatin1String kHttp("http://");

}  // namespace

bool IsServiceHost(const QString& host) {
    return host.compare(QLatin1String("tieba.baidu.com"), Qt::CaseInsensitive) == 0 ||
           host.compare(QLatin1String("xiangce.baidu.com"), Qt::CaseInsensitive) == 0;
}

QString ServiceRequestAddress(const QString& address) {
    // Leading white space is left as it is; the scheme is read after it.
    qsizetype start = 0;
    while (start < address.size() && address[start].isSpace()) {
        ++start;
    }
    if (!QStringView(address).mid(start).startsWith(kHttp, Qt::CaseInsensitive)) {
        return address;
    }
    const qsizetype authorityStart = start + kHttp.size();
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < address.size() && address[authorityEnd] != u'/' &&
           address[authorityEnd] != u'?' && address[authorityEnd] != u'#') {
        ++authorityEnd;
    }
    const QString authority = address.mid(authorityStart, authorityEnd - authorityStart);
    if (authority.contains(u'@')) {
        return address;  // a user name in the address: not a plain service address
    }
    QString host = authority;
    const qsizetype colon = authority.indexOf(u':');
    if (colon >= 0) {
        if (authority.mid(colon + 1) != QLatin1String("80")) {
            return address;  // another port: not the service as it serves https
        }
        host = authority.left(colon);
    }
    if (!IsServiceHost(host)) {
        return address;
    }
    return address.left(start) + QStringLiteral("https://") + host + address.mid(authorityEnd);
}
