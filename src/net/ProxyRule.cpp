#include "net/ProxyRule.h"

#include <QStringList>
#include <QUrl>

#include <mutex>

namespace {

std::mutex overrideMutex;
QByteArray overrideProxy;  // guarded by overrideMutex

QString Variable(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name)).trimmed();
}

// The first set of the variables, lower-case name first as libcurl reads them.
QString FirstSet(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const QString value = Variable(name);
        if (!value.isEmpty()) {
            return value;
        }
    }
    return {};
}

// Whether no_proxy names the host: "*", or a host or domain suffix of it (a leading dot allowed).
bool Excluded(const QString& host) {
    const QString list = FirstSet({"no_proxy", "NO_PROXY"});
    for (QString entry : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        if (entry == QLatin1String("*")) {
            return true;
        }
        if (entry.startsWith(QLatin1Char('.'))) {
            entry.remove(0, 1);
        }
        if (!entry.isEmpty() && (host == entry || host.endsWith(QLatin1Char('.') + entry))) {
            return true;
        }
    }
    return false;
}

// "host:port" of a proxy setting, without scheme, credentials or path.
QString HostAndPort(const QString& setting) {
    const QUrl url = QUrl::fromUserInput(
        setting.contains(QLatin1String("://")) ? setting : QStringLiteral("http://") + setting);
    if (url.host().isEmpty()) {
        return setting;
    }
    return url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
}

}  // namespace

void SetProxyOverride(const QByteArray& proxy) {
    std::lock_guard lock(overrideMutex);
    overrideProxy = proxy;
}

QByteArray ProxyOverride() {
    std::lock_guard lock(overrideMutex);
    return overrideProxy;
}

QString ProxyFor(const QString& url) {
    const QUrl address(url);
    const QString host = address.host().toLower();
    if (const QByteArray given = ProxyOverride(); !given.isEmpty()) {
        return HostAndPort(QString::fromLocal8Bit(given));
    }
    if (Excluded(host)) {
        return {};
    }
    const QString scheme = address.scheme().toLower();
    QString setting;
    if (scheme == QLatin1String("https")) {
        setting = FirstSet({"https_proxy", "HTTPS_PROXY"});
    } else if (scheme == QLatin1String("http")) {
        setting = FirstSet({"http_proxy"});  // libcurl never reads HTTP_PROXY
    }
    if (setting.isEmpty()) {
        setting = FirstSet({"all_proxy", "ALL_PROXY"});
    }
    return setting.isEmpty() ? QString() : HostAndPort(setting);
}
