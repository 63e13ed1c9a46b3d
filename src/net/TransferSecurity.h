#pragma once
// What keeps one exchange's logins safe, on the network thread: the shared cookie store takes
// part only in https exchanges (a plain-http exchange sends no cookie and keeps none it is
// given), an https exchange follows redirects only to https, and peers are verified against the
// system's CAs plus the file CaCertificateFile names.

#include <curl/curl.h>

#include <QByteArray>
#include <QString>

// True when the address's scheme is https (any letter case).
bool IsHttpsAddress(const QByteArray& url);

// Sets the easy handle's share, cookie engine, redirect protocols and CA file for the address.
void ApplyTransferSecurity(CURL* easy, const QByteArray& url, CURLSH* share);

// Why an exchange that ended with libcurl's code was refused by these rules, in words; empty
// when it was not (the caller describes the code itself).
QString SecurityRefusal(CURL* easy, CURLcode code, const QByteArray& url);
