#include "net/TransferSecurity.h"

#include "net/CaCertificates.h"

bool IsHttpsAddress(const QByteArray& url) {
    return url.trimmed().left(8).compare("https://", Qt::CaseInsensitive) == 0;
}

void ApplyTransferSecurity(CURL* easy, const QByteArray& url, CURLSH* share) {
    const bool https = IsHttpsAddress(url);
    if (https) {
        // The share holds the cookie store; with it the cookie engine is on. libcurl sends a
        // cookie marked Secure only over https, and its Secure flag stays with it.
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
        // A redirect to plain http would carry the request (and its cookies) in clear.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    } else {
        // No share and no cookie engine: nothing of the store can go out, not even after a
        // redirect to https, and nothing a plain answer sets enters the store.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    // Verification stays on (libcurl's default). CAINFO replaces only the bundle file: the
    // system's CA folder (CAPATH, /etc/ssl/certs on Debian) is still searched, so the named CAs
    // are trusted besides the system's.
    const QByteArray caFile = CaCertificateFile().toLocal8Bit();
    if (!caFile.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.constData());
    }
}

QString SecurityRefusal(CURL* easy, CURLcode code, const QByteArray& url) {
    if (code != CURLE_UNSUPPORTED_PROTOCOL) {
        return QString();
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 300 || status >= 400) {
        return QString();  // the address itself has another scheme
    }
    return IsHttpsAddress(url) ? QStringLiteral("redirect from https to plain http refused")
                               : QStringLiteral("redirect to an unsupported scheme refused");
}
