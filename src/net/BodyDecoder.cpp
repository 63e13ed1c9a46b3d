/*
 * Decodes a gzip or deflate body piece by piece with a zlib inflate stream. For picks the kind.
 * The first Feed starts the stream; for deflate it first holds back bytes until two show whether a
 * zlib header leads. Feed then inflates into the caller's buffer up to a byte limit and notes the
 * stream's end, taking a further gzip member after it.
 */
#include "net/BodyDecoder.h"

#include <zlib.h>

#include <climits>

namespace {

constexpr int kWindowBits = 15;
constexpr qsizetype kOutputChunk = 64 * 1024;

// A zlib header (RFC 1950): deflate with a window, and a check value that divides by 31.
bool IsZlibHeader(const QByteArray& head) {
    // Only evaluated for deflate once two bytes are held, so both indexes exist.
    const auto first = static_cast<unsigned char>(head[0]);
    const auto second = static_cast<unsigned char>(head[1]);
    return (first & 0x0F) == Z_DEFLATED && (first * 256 + second) % 31 == 0;
}

}  // namespace

std::unique_ptr<BodyDecoder> BodyDecoder::For(const QByteArray& encoding, QString& error) {
    // " GZIP" counts as gzip; an empty or identity value gives null with error untouched, which is
    // how a caller tells no decoding from failure.
    const QByteArray value = encoding.trimmed().toLower();
    if (value.isEmpty() || value == "identity") {
        return nullptr;
    }
    if (value == "gzip" || value == "x-gzip") {
        return std::unique_ptr<BodyDecoder>(new BodyDecoder(Kind::Gzip));
    }
    if (value == "deflate") {
        return std::unique_ptr<BodyDecoder>(new BodyDecoder(Kind::Deflate));
    }
    error = QStringLiteral("the body comes in an encoding that was not asked for (%1)")
                .arg(QString::fromLatin1(value.left(40)));
    return nullptr;
}

BodyDecoder::BodyDecoder(Kind kind) : kind_(kind), stream_(std::make_unique<z_stream_s>()) {
    *stream_ = {};
}

BodyDecoder::~BodyDecoder() {
    if (started_) {
        inflateEnd(stream_.get());
    }
}

bool BodyDecoder::Start(QString& error) {
    // gzip (or a zlib stream sent as gzip); deflate as zlib, or raw as some servers send it.
    const int bits = kind_ == Kind::Gzip   ? kWindowBits + 32
                     : IsZlibHeader(head_) ? kWindowBits
                                           : -kWindowBits;
    // Adding 32 lets zlib detect a gzip or zlib header itself; a negative value means raw deflate.
    if (inflateInit2(stream_.get(), bits) != Z_OK) {
        error = QStringLiteral("cannot decode the body");
        return false;
    }
    started_ = true;
    return true;
}

bool BodyDecoder::Feed(const char* bytes, qsizetype size, qsizetype room, QByteArray& out,
                       QString& error) {
    QByteArray input;
    if (!started_) {
        head_.append(bytes, size);
        if (kind_ == Kind::Deflate && head_.size() < 2) {
            return true;  // what the stream is shows in its first two bytes
        }
        if (!Start(error)) {
            return false;
        }
        // The held bytes become this call's input and head_ is left empty.
        input.swap(head_);
        bytes = input.constData();
        size = input.size();
    }
    z_stream_s& stream = *stream_;
    // The limit counts from what out already holds: with 1 MiB there and room of 10 MiB, decoding
    // stops at 11 MiB.
    const qsizetype limit = out.size() + room;
    while (size > 0) {
        if (ended_) {
            // Another gzip member may follow; anything else after the end is not read.
            if (kind_ != Kind::Gzip || size < 2 || static_cast<unsigned char>(bytes[0]) != 0x1F ||
                static_cast<unsigned char>(bytes[1]) != 0x8B) {
                return true;
            }
            inflateReset(&stream);
            ended_ = false;
        }
        // avail_in is an unsigned int, so larger input goes in through the outer loop in pieces.
        const auto chunk = static_cast<uInt>(std::min<qsizetype>(size, UINT_MAX));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
        stream.avail_in = chunk;
        for (;;) {
            const qsizetype before = out.size();
            if (before >= limit) {
                error = QStringLiteral("beyond %1 MiB").arg(room / (1024 * 1024));
                overCap_ = true;
                return false;
            }
            // Output grows by at most 64 KiB a step and never past the limit; the unused tail is
            // cut off after inflate.
            const qsizetype window = std::min(kOutputChunk, limit - before);
            out.resize(before + window);
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
            stream.avail_out = static_cast<uInt>(window);
            const int result = inflate(&stream, Z_NO_FLUSH);
            out.resize(before + window - stream.avail_out);
            if (result == Z_STREAM_END) {
                ended_ = true;
                break;
            }
            // Z_BUF_ERROR only means no progress was possible this step, so it is not a failure.
            if (result != Z_OK && result != Z_BUF_ERROR) {
                error = QStringLiteral("the body does not decode (broken %1)")
                            .arg(kind_ == Kind::Gzip ? QStringLiteral("gzip")
                                                     : QStringLiteral("deflate"));
                return false;
            }
            if (stream.avail_in == 0 && stream.avail_out > 0) {
                break;  // everything taken: the next bytes go on from here
            }
        }
        // Bytes left after a stream end are not skipped: the outer loop's ended check takes them.
        const qsizetype used = chunk - stream.avail_in;
        bytes += used;
        size -= used;
    }
    return true;
}
