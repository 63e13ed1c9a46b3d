/*
 * Builds the picture hosts' replies from nothing but a picture id and the service options.
 * PictureSpecOf reads the id's dash-separated parts for a format or fault and a "b<N>" size,
 * PictureBytes makes the bytes, and PictureReply turns both into a FakeReply with status,
 * Content-Type, body or stream, and fault. AnswerRange then works on that finished reply: it adds
 * an ETag and, when the options honour ranges, cuts the body to a requested tail or answers 416.
 * PNG, GIF and BMP are fixed small pictures padded out to the size; JPEG bytes come from
 * JpegStream.
 */
#include "fakeservice/PictureHost.h"

#include "fakeservice/FakeText.h"
#include "fakeservice/PictureStream.h"

#include <zlib.h>

#include <QStringList>
#include <QUrl>
#include <QtEndian>

#include <optional>
#include <utility>

using namespace fake;

namespace {

// Drains a JpegStream into one array; the reserve uses the stream's own total, and the loop ends
// when appendNext reports nothing more.
QByteArray JpegBytes(const QString& id, qsizetype size) {
    JpegStream stream(id, size);
    QByteArray out;
    out.reserve(stream.size());
    while (stream.appendNext(out)) {
    }
    return out;
}

// A PNG chunk: the data length as a 4-byte big-endian count, then the 4-character type and the
// data, then zlib's CRC-32 over type and data only, as the PNG format requires.
QByteArray PngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), chunk.data());
    const QByteArray typed = QByteArray(type, 4) + data;
    chunk += typed;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(
        static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()),
                                   static_cast<uInt>(typed.size()))),
        crc.data());
    return chunk + crc;
}

QByteArray PngPicture() {
    // Built once on the first call and returned by copy afterwards; a function-local static makes
    // that first construction thread-safe.
    static const QByteArray png = [] {
        const QByteArray header = QByteArray::fromHex(
            "0000000100000001"
            "0800000000");
        // qCompress puts a 4-byte big-endian length in front of its zlib stream; mid(4) drops it
        // so IDAT holds the bare zlib stream.
        const QByteArray pixels = qCompress(QByteArray::fromHex("0080")).mid(4);  // zlib stream
        return QByteArray::fromHex("89504E470D0A1A0A") + PngChunk("IHDR", header) +
               PngChunk("IDAT", pixels) + PngChunk("IEND", QByteArray());
    }();
    return png;
}

QByteArray BmpPicture(qsizetype size) {
    QByteArray bmp = QByteArray::fromHex(
        "424D000000000000000036000000"
        "280000000100000001000000010018000000000004000000130B0000130B00000000000000000000"
        "3070A000");
    // Writes the padded length, never less than the fixed header's own length, little-endian at
    // byte offset 2, so the header's size agrees with the length Padded will reach; for size 4096
    // it stores 4096.
    qToLittleEndian<quint32>(static_cast<quint32>(qMax(size, bmp.size())), bmp.data() + 2);
    return bmp;
}

// PNG, GIF and BMP pictures are padded after their end, which decoders ignore.
QByteArray Padded(QByteArray picture, const QString& id, qsizetype size) {
    // Appends size minus the picture's length of filler made from the id, so the same id always
    // pads alike and the result is exactly `size` bytes.
    PictureFiller(id).append(picture, size - picture.size());
    return picture;
}

// A minimal HTML page whose title and heading carry the status and reason, e.g. "404 Not Found".
QByteArray ErrorPage(int status, const char* reason) {
    return QByteArrayLiteral("<html><head><title>") + QByteArray::number(status) + ' ' + reason +
           QByteArrayLiteral("</title></head><body><h1>") + reason +
           QByteArrayLiteral("</h1></body></html>");
}

// The replies that never bring a whole picture: a redirect to the same address, and bodies that
// run until the client stops reading (64 KiB of JPEG-like bytes sent over and over).
std::optional<FakeReply> EndlessReply(const QString& id, PictureVariant variant) {
    FakeReply reply;
    switch (variant) {
        // Location is relative: the percent-encoded id plus ".jpg", resolved against the request's
        // directory, so a client following it asks for a picture named by that id again.
        case PictureVariant::RedirectLoop:
            reply.status = 302;
            reply.setHeader("Location", QUrl::toPercentEncoding(id) + ".jpg");
            return reply;
        case PictureVariant::Huge:
            reply.setHeader("Content-Length", "2147483648");
            // Huge only adds the oversized declared length; its body and fault are then the same
            // as Endless.
            [[fallthrough]];
        case PictureVariant::Endless:
            reply.setHeader("Content-Type", "image/jpeg");
            // 64 KiB of plain JPEG bytes for the same id; the EndlessBody fault sends them again
            // and again.
            reply.body = PictureBytes(id, PictureVariant::Jpeg, 64 * 1024);
            reply.fault = FakeFault::EndlessBody;
            return reply;
        // Every other variant is a real picture or an error status, left to PictureReply.
        default:
            return std::nullopt;
    }
}

}  // namespace

PictureSpec PictureSpecOf(const QString& id, qsizetype defaultBytes) {
    static const std::pair<const char*, PictureVariant> kSuffixes[] = {
        {"png", PictureVariant::Png},
        {"gif", PictureVariant::Gif},
        {"bmp", PictureVariant::Bmp},
        {"missing", PictureVariant::Missing},
        {"busy", PictureVariant::Busy},
        {"reset", PictureVariant::Reset},
        {"short", PictureVariant::Short},
        {"stall", PictureVariant::Stall},
        {"stallhead", PictureVariant::StallHeaders},
        {"loop", PictureVariant::RedirectLoop},
        {"endless", PictureVariant::Endless},
        {"huge", PictureVariant::Huge},
        {"empty", PictureVariant::Empty},
        {"xlength", PictureVariant::OtherLength},
    };
    // Starts from defaultBytes and the JPEG variant; each part after the first may change either,
    // and a later part overrides an earlier one. Example: "a_1_000001-png-b300" splits into three
    // parts and gives Png with 300 bytes; "a_1_000001" alone stays JPEG of defaultBytes.
    PictureSpec spec;
    spec.bytes = defaultBytes;
    const QStringList parts = id.split(u'-');
    // Index 0 is the base id, skipped so a base that happens to spell a suffix or "b<N>" never
    // counts.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        for (const auto& [suffix, variant] : kSuffixes) {
            if (part == QLatin1String(suffix)) {
                spec.variant = variant;
            }
        }
        bool ok = false;
        // A size part is "b" followed by a whole decimal number from 0 to 256 MiB; "bmp" fails the
        // number parse and an overlarge value fails the bound, so both leave the size as it was.
        const qsizetype bytes = part.mid(1).toLongLong(&ok);
        if (part.startsWith(u'b') && ok && bytes >= 0 && bytes <= 256 * 1024 * 1024) {
            spec.bytes = bytes;
        }
    }
    return spec;
}

QByteArray PictureBytes(const QString& id, PictureVariant format, qsizetype size) {
    switch (format) {
        case PictureVariant::Png:
            return Padded(PngPicture(), id, size);
        case PictureVariant::Gif:
            return Padded(QByteArray::fromHex("474946383961010001008000000000"
                                              "00FFFFFF2C00000000"
                                              "010001000002024401003B"),
                          id, size);
        case PictureVariant::Bmp:
            return Padded(BmpPicture(size), id, size);
        // Jpeg and every fault variant get JPEG bytes.
        default:
            return JpegBytes(id, size);
    }
}

FakeReply PictureReply(const QString& pictureId, const FakeOptions& options) {
    // The spec is read from the unversioned id, so a "~v<N>" suffix never disturbs the parse of
    // the last part; only the bytes change, e.g. "x-png" with version 2 is made from "x-png~v2".
    const PictureSpec spec = PictureSpecOf(pictureId, options.pictureBytes);
    // Another version of the pictures: the same sizes and formats, other bytes.
    const QString id = options.pictureVersion == 0
                           ? pictureId
                           : pictureId + QStringLiteral("~v%1").arg(options.pictureVersion);
    FakeReply reply;
    // Error variants return at once with an HTML body and no picture bytes; Retry-After is set
    // only on the 503.
    if (spec.variant == PictureVariant::Missing || spec.variant == PictureVariant::Busy) {
        const bool missing = spec.variant == PictureVariant::Missing;
        reply.status = missing ? 404 : 503;
        reply.body = ErrorPage(reply.status, missing ? "Not Found" : "Service Unavailable");
        reply.setHeader("Content-Type", "text/html; charset=utf-8");
        if (!missing) {
            reply.setHeader("Retry-After", "1");
        }
        return reply;
    }
    // Redirect, Endless and Huge are complete replies of their own and skip the Content-Type and
    // fault steps below.
    if (const std::optional<FakeReply> endless = EndlessReply(id, spec.variant)) {
        return *endless;
    }
    if (spec.variant == PictureVariant::Empty) {
        reply.setHeader("Content-Type", "image/jpeg");
        return reply;  // a 200 that brings nothing
    }
    if (spec.variant == PictureVariant::OtherLength) {
        // A field whose name ends like the length's but says nothing of this body.
        reply.setHeader("X-Original-Content-Length", "10");
    }
    // Only large plain JPEGs are streamed, leaving the body empty. Fault variants are never the
    // Jpeg variant, so they are never streamed and the half below is always taken from a real
    // body.
    if (spec.variant == PictureVariant::Jpeg && spec.bytes > kStreamedPictureBytes) {
        reply.stream = std::make_shared<JpegStream>(id, spec.bytes);
    } else {
        reply.body = PictureBytes(id, spec.variant, spec.bytes);
    }
    switch (spec.variant) {
        case PictureVariant::Png:
            reply.setHeader("Content-Type", "image/png");
            break;
        case PictureVariant::Gif:
            reply.setHeader("Content-Type", "image/gif");
            break;
        case PictureVariant::Bmp:
            reply.setHeader("Content-Type", "image/bmp");
            break;
        default:
            reply.setHeader("Content-Type", "image/jpeg");
            break;
    }
    // The fault point is half the body, e.g. 2048 of a 4096-byte picture; a stall before the
    // headers needs no point.
    const qsizetype half = reply.body.size() / 2;
    switch (spec.variant) {
        case PictureVariant::Reset:
            reply.fault = FakeFault::ResetMidBody;
            reply.faultAfter = half;
            break;
        case PictureVariant::Short:
            reply.fault = FakeFault::ShortBody;
            reply.faultAfter = half;
            break;
        case PictureVariant::Stall:
            reply.fault = FakeFault::StallMidBody;
            reply.faultAfter = half;
            break;
        case PictureVariant::StallHeaders:
            reply.fault = FakeFault::StallBeforeHeaders;
            break;
        default:
            break;
    }
    return reply;
}

void AnswerRange(FakeReply& reply, const FakeRequest& request, const FakeOptions& options) {
    // Streamed, endless, non-200 and validator-free replies go out untouched: no ETag, no
    // Accept-Ranges, always the whole answer.
    if (reply.status != 200 || reply.stream || reply.fault == FakeFault::EndlessBody ||
        options.ranges == FakeRanges::NoValidator) {
        return;
    }
    // The ETag is the body's CRC-32 in hex and its length, quoted, so it changes whenever the
    // bytes or size do (another pictureVersion included) and stays equal across requests for the
    // same id.
    const QByteArray etag =
        '"' +
        QByteArray::number(crc32(0, reinterpret_cast<const Bytef*>(reply.body.constData()),
                                 static_cast<uInt>(reply.body.size())),
                           16) +
        '-' + QByteArray::number(reply.body.size()) + '"';
    reply.setHeader("ETag", etag);
    // Ignore keeps the ETag but neither advertises nor honours ranges.
    if (options.ranges == FakeRanges::Ignore) {
        return;
    }
    reply.setHeader("Accept-Ranges", "bytes");
    const QByteArray range = request.header("Range");
    const QByteArray ifRange = request.header("If-Range");
    // Only the open-ended "bytes=N-" form is handled; any other form, or an If-Range that differs
    // from the current ETag character for character, gets the whole picture with 200.
    if (!range.startsWith("bytes=") || !range.endsWith('-') ||
        (!ifRange.isEmpty() && ifRange != etag)) {
        return;
    }
    bool ok = false;
    const qsizetype from = range.mid(6).chopped(1).toLongLong(&ok);
    const qsizetype size = reply.body.size();
    if (ok && from >= size) {
        // Nothing is left to send: the range cannot be satisfied, and the answer says how long
        // the picture is.
        reply.status = 416;
        reply.setHeader("Content-Range", "bytes */" + QByteArray::number(size));
        reply.body.clear();
        reply.fault = FakeFault::None;
        return;
    }
    // An unparsable start, or "bytes=0-", keeps the whole picture at 200.
    if (!ok || from <= 0) {
        return;
    }
    // Example: "bytes=1000-" on 4096 bytes gives "bytes 1000-4095/4096" and the last 3096 bytes.
    reply.status = 206;
    reply.setHeader("Content-Range", "bytes " + QByteArray::number(from) + '-' +
                                         QByteArray::number(size - 1) + '/' +
                                         QByteArray::number(size));
    reply.body = reply.body.mid(from);
    // The fault point moves with the cut so it stays at the same picture byte: a point of 2048
    // with a start of 1000 becomes 1048, and a start past the point leaves 0.
    if (reply.faultAfter > 0) {
        reply.faultAfter = std::max<qsizetype>(reply.faultAfter - from, 0);
    }
}
