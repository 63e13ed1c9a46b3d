/*
 * Wraps zlib's one-shot deflate and a looping inflate to make and read compressed test bodies; the
 * windowBits value alone chooses the framing.
 */
#include "support/Compress.h"

#include <zlib.h>

namespace {

// deflateBound gives room for the whole stream, so a single deflate call with Z_FINISH emits
// everything; the buffer is then cut to total_out.
QByteArray Deflate(const QByteArray& plain, int windowBits) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, plain.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

}  // namespace

// windowBits of 15 plus 16 asks zlib for a gzip wrapper; plain 15 gives a zlib wrapper and -15 raw
// deflate.
QByteArray GzipBytes(const QByteArray& plain) {
    return Deflate(plain, 15 + 16);
}
QByteArray ZlibBytes(const QByteArray& plain) {
    return Deflate(plain, 15);
}
QByteArray RawDeflateBytes(const QByteArray& plain) {
    return Deflate(plain, -15);
}

QByteArray Gunzip(const QByteArray& packed) {
    z_stream stream{};
    inflateInit2(&stream, 15 + 32);  // gzip or zlib header
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = static_cast<uInt>(packed.size());
    QByteArray out;
    char window[16384];
    int result = Z_OK;
    // Inflates 16 KiB at a time, appending each round's output. The loop stops at Z_STREAM_END or
    // at any other code, so corrupt or truncated input yields what was decoded up to that point.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(window);
        stream.avail_out = sizeof window;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(window, static_cast<qsizetype>(sizeof window - stream.avail_out));
    }
    inflateEnd(&stream);
    return out;
}
