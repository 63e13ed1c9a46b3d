#pragma once
// The HTTP fetcher. Every exchange runs on the process-wide network thread (one libcurl multi
// handle and one cookie share); FetchUrl blocks its caller until the exchange is over, and
// FetchUrlAsync reports the outcome through a callback on the network thread instead.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Fetch flags (a bit set).
enum FetchFlag : unsigned {
    FETCH_NO_RELOAD = 2,  // the request does not ask caches to revalidate
};

// Text flags (a bit set); the first that is set chooses the code page.
enum TextFlag : unsigned {
    TEXT_GBK = 0,  // none of the others: GBK, the pages' own code page
    TEXT_UTF8 = 2,
    TEXT_EUC_KR = 4,
    TEXT_BIG5 = 8,
    TEXT_AUTO_UTF8 = 16,
};

inline constexpr uint32_t kDefaultTimeoutMs = 20000;

// Why an exchange failed, for callers that decide by it (retries, size filter, messages); the
// response's error text says the same in words.
enum class FetchError : uint8_t {
    None,
    Cancelled,       // the request's cancel flag was set
    Stopped,         // the network thread has stopped
    Refused,         // the connection was refused
    Unreachable,     // no connection could be made otherwise
    HostNotFound,    // the host or proxy name did not resolve
    Tls,             // the TLS handshake failed, or the CA certificates cannot be read
    Untrusted,       // the peer's certificate is not trusted (unknown CA, other name, expired)
    TimedOut,        // no progress for longer than the request allows
    Reset,           // the connection broke: reset, closed early, empty or malformed reply
    HttpStatus,      // an answer of 400 or above, where the request fails on it
    UnderSizeLimit,  // shorter than the request's minSizeKb
    OverSizeLimit,   // longer than the request's maxSizeKb
    TooLarge,        // beyond the fetcher's own caps (kBodyCap, kTextCap)
    Decoding,        // the body does not decode (broken gzip or deflate)
    Empty,           // an answer without a body where a file was to be saved
    Exists,          // the whole body is in the partial file, but a file is under the name
    File,            // the save file could not be created, written or renamed
    Rejected,        // too short or holding the retry marker (FetchUrl's attempts)
    Other,           // bad address, too many redirects, unsupported scheme, and the rest
};

struct UrlRequest {
    explicit UrlRequest(const QString& url = QString(), const QString& savePath = QString(),
                        uint32_t timeoutMs = kDefaultTimeoutMs);
    // Empties address, headers, save path and markers, restores "GET", 20,000 ms and no size
    // limits; keeps the retry settings.
    void Reset();

    QString url;
    QString verb = QStringLiteral("GET");
    // Header lines separated by CR LF. An "Accept-Encoding" line asks for those encodings, and the
    // body is decoded as it arrives; a request with a save path asks for none (the bytes as stored
    // are what resuming and the size limits need), so the line is not sent there.
    QString extraHeaders;
    QByteArray beginMarker;  // body is cut up to and including this marker
    QByteArray endMarker;    // body is cut from this marker on; reading stops there
    QByteArray retryMarker;  // FetchUrl tries again when the body holds it
    // File that receives the body, written as "<name>.quorvix-part" and renamed into place only
    // when whole, never over a file already there; empty keeps the body in memory.
    QString savePath;
    std::optional<QByteArray> postBody;
    uint32_t readTimeoutMs;     // longest time without progress while the body arrives
    uint32_t connectTimeoutMs;  // longest time without progress before the body starts
    uint32_t minSizeKb = 0;
    uint32_t maxSizeKb = 0;  // 0: no upper limit
    uint32_t minValidLength = 0;
    uint8_t attempts = 1;
    uint8_t retryDelaySec = 1;

    // Picture downloads: an answer with status 400 or above is a failure, not a body.
    bool failOnHttpError = false;
    // Picture downloads: a save file cut off on the way is kept (with the answer's validator)
    // and the next request for the same save path asks only for the missing bytes.
    bool resume = false;
    // Setting the flag aborts the exchange (download stop); may be shared by many requests.
    std::shared_ptr<std::atomic_bool> cancel;
    // Never through a proxy, whatever the proxy variables say (a daemon on this machine).
    bool direct = false;
    // The save file may take the place of a file of its name (the program's own cache files);
    // otherwise a file already there is never written over.
    bool replaceExisting = false;
};

// The User-Agent text every request sends; a run may give its own (empty: the built-in one).
QByteArray UserAgentText();
void SetUserAgentText(const QByteArray& agent);

// No save file grows beyond this, whatever the request's size limits: the exchange fails once it
// passes it, and a save file announced longer is never started. (A picture of the largest limit
// the settings can hold, 65,535 KiB, stays well below it.)
inline constexpr qsizetype kBodyCap = 256 * 1024 * 1024;
// No body kept in memory (a page) decodes to more than this: the exchange fails once the decoded
// bytes pass it.
inline constexpr qsizetype kTextCap = 64 * 1024 * 1024;

struct UrlResponse {
    QString headers;  // raw header block of the final response, lines ended by CR LF
    QByteArray body;  // decoded, after the marker trims; stays empty when the body went to a
                      // save file

    int statusCode = 0;     // status of the final response; 0 when none arrived
    qint64 bodyLength = 0;  // length of the accepted body, in memory or in the save file
    QString error;          // why the last exchange failed (empty after success)
    FetchError errorKind = FetchError::None;
    qint64 partialBytes = 0;  // after a failure: bytes kept in the partial file for a later try
    QString failedProxy;      // the proxy ("host:port") when the failure was reaching it

    // One exchange; true when it completed within the size limits (the status is not examined
    // unless the request asks for it).
    bool Perform(const UrlRequest& request, unsigned fetchFlags);
    // The body as text: the code page choice and entity decoding. The text ends at the first zero.
    void GetText(QString& text, unsigned textFlags) const;
};

// Attempts Perform up to request.attempts times, judging each answer (decoded) by its length and
// retry marker, pausing retryDelaySec after each failed attempt.
bool FetchUrl(const UrlRequest& request, UrlResponse& response, unsigned fetchFlags);

// The same as FetchUrl without blocking: `done` runs on the network thread once, with the
// response and the result, never inside this call. It must return quickly, must not call
// FetchUrl and must not wait for a lock its submitter may hold while submitting. False, and
// `done` never runs, when the network thread has stopped.
using FetchDone = std::function<void(UrlResponse&& response, bool ok)>;
[[nodiscard]] bool FetchUrlAsync(const UrlRequest& request, unsigned fetchFlags, FetchDone done);
