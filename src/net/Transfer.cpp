#include "net/Transfer.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QUrl>

#include <cassert>
#include <cerrno>
#include <mutex>

#include "net/BodyDecoder.h"
#include "net/FileSystem.h"
#include "net/HeaderFields.h"
#include "net/NetworkThread.h"
#include "net/PartialFile.h"
#include "net/ProxyRule.h"
#include "net/RequestLog.h"
#include "net/RequestPacing.h"
#include "net/RequestUrl.h"
#include "net/TransferSecurity.h"

namespace {

std::mutex agentMutex;
QByteArray agentOverride;  // guarded by agentMutex

constexpr char kAgent[] =
    "Mozilla/5.0 (Windows NT 5.1) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/44.0.12.87 Safari/537.36";
constexpr long kMaxRedirects = 10;

constexpr char kOverLimit[] = "body over size limit";
constexpr char kUnderLimit[] = "body under size limit";

qint64 KbLimit(uint32_t kb) {
    return static_cast<qint64>(kb) * 1024;
}

bool StartsWithNoCase(const QByteArray& text, const char* prefix) {
    return text.left(qstrlen(prefix)).compare(prefix, Qt::CaseInsensitive) == 0;
}

// The header lines of the caller's text, split on line ends; blank lines dropped.
QList<QByteArray> ExtraHeaderLines(const QString& extraHeaders) {
    QList<QByteArray> lines;
    for (QByteArray line : extraHeaders.toUtf8().split('\n')) {
        line.replace('\r', QByteArray());
        if (!line.trimmed().isEmpty()) {
            lines.append(line);
        }
    }
    return lines;
}

bool HasHeader(const QList<QByteArray>& lines, const char* name) {
    for (const QByteArray& line : lines) {
        if (StartsWithNoCase(line, name)) {
            return true;
        }
    }
    return false;
}

int ParseStatus(const QByteArray& statusLine) {
    const qsizetype space = statusLine.indexOf(' ');
    return space < 0 ? 0 : statusLine.mid(space + 1, 3).toInt();
}

// The value of an "Accept-Encoding" line among the caller's lines (removed from them), or
// nullopt when there is none.
std::optional<QByteArray> TakeAcceptEncoding(QList<QByteArray>& lines) {
    std::optional<QByteArray> value;
    lines.removeIf([&value](const QByteArray& line) {
        if (!StartsWithNoCase(line, "Accept-Encoding:")) {
            return false;
        }
        value = line.mid(qstrlen("Accept-Encoding:")).trimmed();
        return true;
    });
    return value;
}

// A failure to reach the proxy is told as the proxy's, not as the site's.
Failure ThroughProxy(Failure failure, const QString& proxy) {
    if (!proxy.isEmpty()) {
        failure.text = QStringLiteral("proxy %1: %2").arg(proxy, failure.text);
    }
    return failure;
}

Failure DescribeError(CURLcode code, CURL* easy, const char* detail, const QString& proxy) {
    long osError = 0;
    if (easy != nullptr) {
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
    }
    const QString text = QString::fromUtf8(*detail ? detail : curl_easy_strerror(code));
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return {FetchError::TimedOut, QStringLiteral("timed out")};
        case CURLE_COULDNT_CONNECT:
            // Through a proxy, the connection that could not be made is the one to the proxy.
            return ThroughProxy(
                osError == ECONNREFUSED
                    ? Failure{FetchError::Refused, QStringLiteral("connection refused")}
                    : Failure{FetchError::Unreachable, QStringLiteral("could not connect")},
                proxy);
        case CURLE_COULDNT_RESOLVE_HOST:
            return {FetchError::HostNotFound, QStringLiteral("host not found")};
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ThroughProxy({FetchError::HostNotFound, QStringLiteral("not found")}, proxy);
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            if (!proxy.isEmpty() && text.contains(QLatin1String("CONNECT"))) {
                // The proxy answered the tunnel request with a refusal.
                return ThroughProxy({FetchError::Refused, QStringLiteral("refused: ") + text},
                                    proxy);
            }
            return {FetchError::Reset, osError == ECONNRESET ? QStringLiteral("connection reset")
                                                             : QStringLiteral("connection lost")};
        case CURLE_GOT_NOTHING:
            return {FetchError::Reset, QStringLiteral("empty reply")};
        case CURLE_PARTIAL_FILE:
            return {FetchError::Reset,
                    QStringLiteral("connection closed before the body was complete")};
        case CURLE_TOO_MANY_REDIRECTS:
            return {FetchError::Other, QStringLiteral("too many redirects")};
        case CURLE_URL_MALFORMAT:
            return {FetchError::Other, QStringLiteral("bad address")};
        case CURLE_UNSUPPORTED_PROTOCOL:
            return {FetchError::Other, QStringLiteral("unsupported scheme")};
        case CURLE_BAD_CONTENT_ENCODING:
            return {FetchError::Decoding,
                    QStringLiteral("the body does not decode (broken content encoding)")};
        case CURLE_WEIRD_SERVER_REPLY:
            return {FetchError::Reset, QStringLiteral("malformed reply")};
        default:
            break;
    }
    if (code == CURLE_PEER_FAILED_VERIFICATION) {
        return {FetchError::Untrusted, QStringLiteral("certificate not trusted: ") + text};
    }
    if (code == CURLE_SSL_CACERT_BADFILE) {
        return {FetchError::Tls, QStringLiteral("CA certificates cannot be read: ") + text};
    }
    if (code == CURLE_SSL_CONNECT_ERROR) {
        return {FetchError::Tls, QStringLiteral("TLS error: ") + text};
    }
    return {FetchError::Other, text};
}

// The failure a loop-side abort reason stands for.
Failure AbortFailure(const char* reason) {
    const QString text = QString::fromLatin1(reason);
    if (text == QLatin1String("cancelled")) {
        return {FetchError::Cancelled, text};
    }
    if (text == QLatin1String("timed out")) {
        return {FetchError::TimedOut, text};
    }
    if (text == QLatin1String("network stopped")) {
        return {FetchError::Stopped, text};
    }
    return {FetchError::Other, text};
}

}  // namespace

QByteArray UserAgentText() {
    std::lock_guard lock(agentMutex);
    return agentOverride.isEmpty() ? QByteArray(kAgent) : agentOverride;
}

void SetUserAgentText(const QByteArray& agent) {
    std::lock_guard lock(agentMutex);
    agentOverride = agent;
}

Transfer::Transfer(const UrlRequest& request, unsigned fetchFlags, const QString& previousHeaders,
                   Done done)
    : request_(request),
      fetchFlags_(fetchFlags),
      done_(std::move(done)),
      previousHeaders_(previousHeaders),
      host_(QUrl(request.url.trimmed()).host().toLower()) {
    started_ = Clock::now();
}

Transfer::~Transfer() {
    if (file_) {
        file_->close();
        if (!(request_.resume && partial_->HasValidator())) {
            partial_->Discard();
        }
    }
    if (easy_ != nullptr) {
        curl_easy_cleanup(easy_);
    }
    curl_slist_free_all(headerList_);
}

bool Transfer::Prepare(CURLSH* share) {
    assert(NetworkThread::Instance().IsCurrent());
    url_ = EncodeRequestUrl(request_.url);
    if (url_.isEmpty()) {
        return Fail(FetchError::Other, QStringLiteral("no address"));
    }
    easy_ = curl_easy_init();
    if (easy_ == nullptr) {
        return Fail(FetchError::Other, QStringLiteral("cannot start a transfer"));
    }
    if (!request_.savePath.isEmpty()) {
        partial_.emplace(request_.savePath);
        if (request_.resume) {
            if (const std::optional<PartialFile::Resume> resume = partial_->Prepare(url_)) {
                resumeOffset_ = resume->offset;
                resumeValidator_ = resume->validator;
            }
        }
    }
    proxy_ = request_.direct ? QString() : ProxyFor(QString::fromLatin1(url_));
    headerList_ = BuildHeaderList();
    curl_easy_setopt(easy_, CURLOPT_HTTP_CONTENT_DECODING, 0L);  // BodyDecoder decodes
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy_, CURLOPT_URL, url_.constData());
    ApplyTransferSecurity(easy_, url_, share);  // cookies, redirects and CAs for the scheme
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, UserAgentText().constData());
    if (request_.direct) {
        curl_easy_setopt(easy_, CURLOPT_NOPROXY, "*");
    } else if (const QByteArray proxy = ProxyOverride(); !proxy.isEmpty()) {
        // The run's proxy takes every request, whatever no_proxy says.
        curl_easy_setopt(easy_, CURLOPT_PROXY, proxy.constData());
        curl_easy_setopt(easy_, CURLOPT_NOPROXY, "");
    }
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy_, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    // HTTP/1.1: the raw header block is what the callers read.
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // Under a rate limit, small reads keep what one piece may overshoot small.
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, RatePacer::ReadSize(RateLimit()));
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    if (request_.connectTimeoutMs > 0) {
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(request_.connectTimeoutMs));
    }
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &Transfer::OnConnected);
    curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
    if (CurrentRequestLogger()) {
        // The header lines as they go out, for the request log.
        curl_easy_setopt(easy_, CURLOPT_DEBUGFUNCTION, &Transfer::OnDebug);
        curl_easy_setopt(easy_, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(easy_, CURLOPT_VERBOSE, 1L);
    }
    SetVerbAndBody();
    return true;
}

int Transfer::OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
    if (type == CURLINFO_HEADER_OUT) {
        auto* transfer = static_cast<Transfer*>(self);
        transfer->sentHeaders_.clear();  // the last request's (after a redirect)
        for (QByteArray line : QByteArray(data, static_cast<qsizetype>(size)).split('\n')) {
            line = line.trimmed();
            if (!line.isEmpty()) {
                transfer->sentHeaders_.append(line);
            }
        }
    }
    return 0;
}

curl_slist* Transfer::BuildHeaderList() {
    QList<QByteArray> extra = ExtraHeaderLines(request_.extraHeaders);
    const std::optional<QByteArray> encodings = TakeAcceptEncoding(extra);
    QList<QByteArray> lines;
    if (encodings && request_.savePath.isEmpty()) {
        // Asked for here and decoded here (BodyDecoder), strictly: libcurl's own decoding lets a
        // compressed stream cut short pass as a whole body.
        acceptEncoding_ = *encodings;
        lines.append("Accept-Encoding: " + acceptEncoding_);
    }
    if (!(fetchFlags_ & FETCH_NO_RELOAD) && !HasHeader(extra, "Cache-Control:")) {
        lines.append("Cache-Control: no-cache");  // what a reload asks of caches
    }
    lines.append(extra);
    if (resumeOffset_ > 0) {
        // Only the missing bytes, and only of the same picture.
        lines.append("Range: bytes=" + QByteArray::number(resumeOffset_) + '-');
        lines.append("If-Range: " + resumeValidator_);
    }
    if (!HasHeader(extra, "Accept:")) {
        lines.append("Accept:");  // libcurl's own "Accept: */*" is not sent
    }
    if (!HasHeader(extra, "Expect:")) {
        lines.append("Expect:");  // the body goes out at once, without waiting for 100-continue
    }
    if (request_.postBody && !HasHeader(extra, "Content-Type:")) {
        lines.append("Content-Type:");  // no content type unless the caller gives one
    }
    curl_slist* list = nullptr;
    for (const QByteArray& line : lines) {
        list = curl_slist_append(list, line.constData());
    }
    return list;
}

void Transfer::SetVerbAndBody() {
    const QByteArray verb = request_.verb.toUtf8();
    if (request_.postBody) {
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request_.postBody->size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.postBody->constData());
        if (verb != "POST") {
            curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, verb.constData());
        }
    } else if (verb == "HEAD") {
        curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    } else if (verb == "POST") {
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, "");
    } else if (verb != "GET" && !verb.isEmpty()) {
        curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, verb.constData());
    }
}

void Transfer::Started(Clock::time_point now) {
    lastProgress_ = now;
    started_ = now;
}

const char* Transfer::CancelReason() const {
    if (!request_.cancel || !request_.cancel->load()) {
        return nullptr;
    }
    // A save file whose last byte has arrived is finished, not abandoned: a stop that comes in
    // the same moment must not leave a whole picture behind as a partial.
    const bool whole = file_ && wholeLength_ >= 0 && written_ >= wholeLength_;
    return whole ? nullptr : "cancelled";
}

const char* Transfer::AbortReason(Clock::time_point now) const {
    if (const char* reason = CancelReason()) {
        return reason;
    }
    return now >= Deadline() ? "timed out" : nullptr;
}

Transfer::Clock::time_point Transfer::Deadline() const {
    if (pausedForRate_) {
        return Clock::time_point::max();  // held by the rate limit, not stalled
    }
    const uint32_t limitMs = finalHeaders_ ? request_.readTimeoutMs : request_.connectTimeoutMs;
    if (limitMs == 0) {
        return Clock::time_point::max();
    }
    return lastProgress_ + std::chrono::milliseconds(limitMs);
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    const size_t n = size * count;
    return static_cast<Transfer*>(self)->HeaderLine(data, static_cast<qsizetype>(n)) ? n : 0;
}

bool Transfer::HeaderLine(const char* data, qsizetype size) {
    MarkProgress();
    if (finalHeaders_) {
        return true;  // trailer lines after a chunked body
    }
    const QByteArray line(data, size);
    if (line.startsWith("HTTP/")) {  // a new response (after an interim one or a redirect)
        block_.clear();
        status_ = ParseStatus(line);
        sawStatus_ = true;
        hasLocation_ = false;
    }
    block_.append(line);
    if (StartsWithNoCase(line, "Location:")) {
        hasLocation_ = true;
    }
    if (line != "\r\n" && line != "\n") {
        return true;
    }
    if (status_ >= 100 && status_ < 200) {
        return true;  // interim response; the real one follows
    }
    if (status_ >= 300 && status_ < 400 && hasLocation_) {
        return true;  // libcurl follows it; its body is skipped
    }
    return FinalHeadersEnded();
}

bool Transfer::FinalHeadersEnded() {
    finalHeaders_ = true;
    if (resumeOffset_ > 0 && status_ == 416) {
        return TakeWholePartial();
    }
    // An error answer is a failure whatever its size (its body is no picture).
    if (request_.failOnHttpError && status_ >= 400) {
        return Fail(FetchError::HttpStatus, QStringLiteral("HTTP %1").arg(status_));
    }
    qint64 start = 0;      // where this answer's body begins in the save file
    qint64 rangeEnd = -1;  // a 206: where its body must end in the save file
    if (resumeOffset_ > 0) {
        if (status_ == 206) {
            // Only the rest of the picture, to its end, continues the partial.
            const std::optional<ContentRange> range =
                ParseContentRange(HeaderValue(block_, "Content-Range").value_or(QByteArray()));
            if (!range || range->first != resumeOffset_ ||
                (range->total >= 0 && range->last + 1 != range->total)) {
                partial_->Discard();
                return Fail(FetchError::Other, QStringLiteral("unexpected Content-Range"));
            }
            start = resumeOffset_;
            rangeEnd = range->last + 1;
        } else if (status_ != 200) {
            // 200: the whole picture again (it changed, or ranges are not served): from zero.
            return Fail(
                FetchError::Other,
                QStringLiteral("unexpected answer to a range request (HTTP %1)").arg(status_));
        }
    }
    // A body kept in memory may be decoded: its announced length is not what arrives.
    const std::optional<qint64> announced =
        acceptEncoding_.isEmpty() ? ContentLengthOf(block_) : std::nullopt;
    if (rangeEnd >= 0 && announced && start + *announced != rangeEnd) {
        // The answer's own length does not bring the range it names: the rest would be missing.
        return Fail(FetchError::Other,
                    QStringLiteral("the answer's length does not fit its range"));
    }
    if (rangeEnd >= 0) {
        wholeLength_ = rangeEnd;
    }
    if (announced) {
        const qint64 length = start + *announced;  // the limits hold for the whole picture
        wholeLength_ = length;
        if (length == 0 && partial_) {
            // An empty answer is no picture, whatever the size filter says of it.
            return Fail(FetchError::Empty, QStringLiteral("empty answer"));
        }
        if (length < KbLimit(request_.minSizeKb)) {
            return Fail(FetchError::UnderSizeLimit, QString::fromLatin1(kUnderLimit));
        }
        if (request_.maxSizeKb != 0 && length > KbLimit(request_.maxSizeKb)) {
            return Fail(FetchError::OverSizeLimit, QString::fromLatin1(kOverLimit));
        }
        if (!request_.savePath.isEmpty() && length > kBodyCap) {
            // never started, never written
            return Fail(FetchError::TooLarge, QString::fromLatin1(kOverLimit));
        }
    }
    if (!request_.savePath.isEmpty()) {
        if (request_.resume) {
            // Kept at once, so that a partial left by a kill can be continued too; a 206
            // without one keeps the validator it was asked with.
            const QByteArray validator = ResumeValidator(block_);
            if (!validator.isEmpty() || start == 0) {
                partial_->KeepValidator({validator, url_});
            }
        }
        return OpenSaveFile(start);
    }
    if (!acceptEncoding_.isEmpty()) {
        QString error;
        decoder_ =
            BodyDecoder::For(HeaderValue(block_, "Content-Encoding").value_or(QByteArray()), error);
        if (!error.isEmpty()) {
            return Fail(FetchError::Decoding, error);
        }
    }
    if (!(request_.beginMarker.isEmpty() && request_.endMarker.isEmpty())) {
        trim_.emplace(request_.beginMarker, request_.endMarker);
    }
    return true;
}

// A range request answered 416: the partial may already be the whole picture (the earlier try
// was cut off after its last byte), as "Content-Range: bytes */<its length>" says; else it no
// longer fits the picture, and the next try starts from zero.
bool Transfer::TakeWholePartial() {
    const QByteArray range = HeaderValue(block_, "Content-Range").value_or(QByteArray());
    if (range == "bytes */" + QByteArray::number(resumeOffset_)) {
        wholeAlready_ = true;
        written_ = resumeOffset_;
        return true;  // the body of the answer is not the picture's
    }
    partial_->Discard();
    return Fail(FetchError::Reset, QStringLiteral("the kept part does not fit the picture"));
}

bool Transfer::OpenSaveFile(qint64 start) {
    file_ = std::make_unique<QFile>(partial_->path());
    // Unbuffered: what arrived is on disk, for a later try to continue even after a kill.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered |
                                     (start > 0 ? QIODevice::Append : QIODevice::Truncate);
    if (!file_->open(mode)) {
        const QString reason = file_->errorString();
        file_.reset();
        return Fail(FetchError::File, QStringLiteral("cannot create file: ") + reason);
    }
    if (file_->size() != start) {
        return Fail(FetchError::File, QStringLiteral("the partial file changed meanwhile"));
    }
    written_ = start;
    return true;
}

size_t Transfer::OnWrite(char* data, size_t size, size_t count, void* self) {
    const size_t n = size * count;
    auto* transfer = static_cast<Transfer*>(self);
    if (!transfer->TakeRate(static_cast<qint64>(n))) {
        transfer->pausedForRate_ = true;
        return CURL_WRITEFUNC_PAUSE;  // libcurl keeps the piece and hands it over again
    }
    AddReceivedBytes(static_cast<qint64>(n));
    return transfer->Write(data, static_cast<qsizetype>(n)) ? n : CURL_WRITEFUNC_ERROR;
}

bool Transfer::TakeRate(qint64 bytes) {
    RatePacer& pacer = NetworkThread::Instance().Pacer();
    if (!pacer.Active()) {
        return true;
    }
    if (!acceptEncoding_.isEmpty()) {
        // A body that libcurl decodes as it arrives is not paused (pages, small): it counts.
        pacer.Charge(bytes, Clock::now());
        return true;
    }
    return pacer.TryTake(bytes, Clock::now());
}

void Transfer::ResumeAfterRate() {
    pausedForRate_ = false;
    MarkProgress();
    // May hand the kept piece over at once, and pause again.
    curl_easy_pause(easy_, CURLPAUSE_CONT);
}

bool Transfer::Write(const char* data, qsizetype size) {
    MarkProgress();
    if (!finalHeaders_ && !FinalHeadersEnded()) {
        return false;
    }
    if (wholeAlready_) {
        return true;
    }
    if (file_) {
        if (file_->write(data, size) != size) {
            return Fail(FetchError::File,
                        QStringLiteral("cannot write file: ") + file_->errorString());
        }
        written_ += size;
        if (request_.maxSizeKb != 0 && written_ > KbLimit(request_.maxSizeKb)) {
            return Fail(FetchError::OverSizeLimit, QString::fromLatin1(kOverLimit));
        }
        if (written_ > kBodyCap) {
            // a body that never ends
            return Fail(FetchError::TooLarge, QString::fromLatin1(kOverLimit));
        }
        return true;
    }
    if (!decoder_) {
        return TakeDecoded(data, size);
    }
    QByteArray decoded;
    QString error;
    if (!decoder_->Feed(data, size, kTextCap - decoded_, decoded, error)) {
        return Fail(decoder_->OverCap() ? FetchError::TooLarge : FetchError::Decoding,
                    decoder_->OverCap() ? QStringLiteral("body ") + error : error);
    }
    return TakeDecoded(decoded.constData(), decoded.size());
}

// Decoded bytes of a body kept in memory: the text cap, the marker trims, the size limits.
bool Transfer::TakeDecoded(const char* data, qsizetype size) {
    decoded_ += size;
    if (decoded_ > kTextCap) {
        return Fail(FetchError::TooLarge,
                    QStringLiteral("body beyond %1 MiB").arg(kTextCap / (1024 * 1024)));
    }
    QByteArray& body = response_.body;
    if (trim_) {
        if (trim_->Append(body, data, size)) {
            stoppedAtEnd_ = true;
            return false;  // the rest of the response is not read
        }
    } else {
        body.append(data, size);
    }
    if (request_.maxSizeKb != 0 && body.size() > KbLimit(request_.maxSizeKb)) {
        return Fail(FetchError::OverSizeLimit, QString::fromLatin1(kOverLimit));
    }
    return true;
}

int Transfer::OnProgress(void* self, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow) {
    auto* t = static_cast<Transfer*>(self);
    if (t->CancelReason() != nullptr) {
        t->Fail(FetchError::Cancelled, QStringLiteral("cancelled"));
        return 1;
    }
    if (dlNow != t->lastDown_ || ulNow != t->lastUp_) {
        t->lastDown_ = dlNow;
        t->lastUp_ = ulNow;
        t->MarkProgress();
    }
    return 0;
}

int Transfer::OnConnected(void* self, char*, char*, int, int) {
    static_cast<Transfer*>(self)->MarkProgress();
    return CURL_PREREQFUNC_OK;
}

bool Transfer::Fail(FetchError kind, const QString& reason) {
    if (failure_.text.isEmpty()) {
        failure_ = {kind, reason};
    }
    return false;
}

qint64 Transfer::AcceptedLength() const {
    return partial_ ? written_ : response_.body.size();
}

Failure Transfer::JudgeOutcome(CURLcode code, const char* abortReason) {
    if (abortReason != nullptr) {
        return AbortFailure(abortReason);
    }
    if (!failure_.text.isEmpty()) {
        return failure_;
    }
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && stoppedAtEnd_)) {
        if (const QString refused = SecurityRefusal(easy_, code, url_); !refused.isEmpty()) {
            return {FetchError::Other, refused};
        }
        return DescribeError(code, easy_, errorBuffer_, proxy_);
    }
    if (decoder_ && !decoder_->Ended() && !stoppedAtEnd_) {
        // A whole answer whose compressed stream stops before its end: the rest is missing.
        return {FetchError::Decoding,
                QStringLiteral("the body does not decode (its compressed stream is cut short)")};
    }
    const qint64 length = AcceptedLength();
    if (partial_ && wholeLength_ >= 0 && length != wholeLength_) {
        // Whatever the transport said, the file is not what the answer announced.
        return {FetchError::Reset, QStringLiteral("the answer ended before the picture did")};
    }
    if (partial_ && length == 0) {
        return {FetchError::Empty, QStringLiteral("empty answer")};  // never a picture
    }
    if (length < KbLimit(request_.minSizeKb)) {
        return {FetchError::UnderSizeLimit, QString::fromLatin1(kUnderLimit)};
    }
    if (request_.maxSizeKb != 0 && length > KbLimit(request_.maxSizeKb)) {
        return {FetchError::OverSizeLimit, QString::fromLatin1(kOverLimit)};
    }
    return {};
}

namespace {

// Failures that cut a body off on the way, where what arrived is still good.
bool CutOff(FetchError kind) {
    switch (kind) {
        case FetchError::Cancelled:
        case FetchError::Stopped:
        case FetchError::TimedOut:
        case FetchError::Reset:
        case FetchError::Refused:
        case FetchError::Unreachable:
        case FetchError::HostNotFound:
        case FetchError::Tls:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Renames the whole file into place. After a failure the partial is kept for a later try when
// the body was cut off and its answer gave a validator, and removed otherwise.
Failure Transfer::SettleSaveFile(Failure failure) {
    if (!partial_) {
        return failure;
    }
    const bool resumable = request_.resume && CutOff(failure.kind) && partial_->HasValidator();
    if (!file_) {
        if (wholeAlready_ && failure.text.isEmpty()) {
            failure = RenameIntoPlace();
            if (!failure.text.isEmpty() && failure.kind != FetchError::Exists) {
                partial_->Discard();
            }
            return failure;
        }
        if (!failure.text.isEmpty() && !resumable) {
            partial_->Discard();  // an answer that makes what is there worthless
        }
        return failure;
    }
    if (failure.text.isEmpty() && !file_->flush()) {
        failure = {FetchError::File, QStringLiteral("cannot write file: ") + file_->errorString()};
    }
    file_->close();
    file_.reset();
    if (failure.text.isEmpty()) {
        failure = RenameIntoPlace();
        if (failure.text.isEmpty() || failure.kind == FetchError::Exists) {
            return failure;  // an existing file: the whole partial waits for the caller
        }
    }
    if (resumable && written_ > 0) {
        response_.partialBytes = written_;
    } else {
        partial_->Discard();
    }
    return failure;
}

// Never over a file that is there already: that one may be a user's own, or another picture.
Failure Transfer::RenameIntoPlace() {
    const RenameResult renamed = request_.replaceExisting
                                     ? RenameReplacing(partial_->path(), request_.savePath)
                                     : RenameNoReplace(partial_->path(), request_.savePath);
    QFile::remove(partial_->validatorPath());  // whole now: nothing to continue
    if (renamed.exists) {
        return {FetchError::Exists, QStringLiteral("a file is already under its name")};
    }
    if (!renamed.ok) {
        return {FetchError::File, QStringLiteral("cannot rename file: ") + renamed.error};
    }
    return {};
}

void Transfer::Finish(CURLcode code, const char* abortReason) {
    assert(NetworkThread::Instance().IsCurrent());
    const bool toFile = partial_.has_value();
    const Failure failure = SettleSaveFile(JudgeOutcome(code, abortReason));
    const QString& error = failure.text;
    const bool ok = error.isEmpty();
    response_.headers = sawStatus_ ? QString::fromLatin1(block_) : previousHeaders_;
    response_.statusCode = status_;
    const bool whole = ok || failure.kind == FetchError::Exists;
    response_.bodyLength = toFile ? (whole ? written_ : 0) : response_.body.size();
    response_.error = error;
    response_.errorKind = failure.kind;
    if (!proxy_.isEmpty() && failure.text.startsWith(QStringLiteral("proxy ") + proxy_)) {
        response_.failedProxy = proxy_;
    }
    qCDebug(lcNet) << "done" << request_.url << ok << status_ << response_.bodyLength << error;
    if (const RequestLogger& log = CurrentRequestLogger()) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
        // What this exchange brought: a continued picture's earlier bytes are not counted.
        const qint64 received =
            toFile ? std::max<qint64>(written_ - resumeOffset_, 0) : response_.body.size();
        log({request_.url.trimmed(), sentHeaders_, status_, received, error, elapsed.count()});
    }
    Done done = std::move(done_);
    done(std::move(response_), ok);
}
