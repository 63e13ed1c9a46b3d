#pragma once
// Which proxy a request goes through: the one a run names (it overrides the environment), else
// the environment's, as libcurl reads it (http_proxy, HTTPS_PROXY/https_proxy, ALL_PROXY/all_proxy,
// NO_PROXY/no_proxy). Used to name the proxy when it cannot be reached.

#include <QByteArray>
#include <QString>

// The proxy for the address ("host:port" as written in the setting), or empty for none.
QString ProxyFor(const QString& url);

// A proxy for every request of this process, given by the run; empty: the environment decides.
void SetProxyOverride(const QByteArray& proxy);
QByteArray ProxyOverride();
