#pragma once
// The content encodings of a page (gzip, deflate), decoded as the body arrives. Strict: a body
// that does not decode fails, and so does one that ends before its compressed stream does
// (libcurl's own decoding lets such a body pass as whole, with its end missing).

#include <QByteArray>
#include <QString>

#include <memory>

struct z_stream_s;

class BodyDecoder {
public:
    // The decoder for a Content-Encoding value; null for none ("identity" or no value). An
    // encoding it cannot decode gives null with the reason in `error`.
    static std::unique_ptr<BodyDecoder> For(const QByteArray& encoding, QString& error);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // Decodes the next bytes, appending what they give to `out` (at most `room` bytes more);
    // false with the reason when they do not decode or give more than that.
    bool Feed(const char* bytes, qsizetype size, qsizetype room, QByteArray& out, QString& error);
    // Whether the compressed stream has ended (a body that stops before is cut short).
    bool Ended() const { return ended_; }
    // Whether the last failure was more output than the room given.
    bool OverCap() const { return overCap_; }

private:
    enum class Kind { Gzip, Deflate };
    explicit BodyDecoder(Kind kind);
    bool Start(QString& error);

    Kind kind_;
    std::unique_ptr<z_stream_s> stream_;
    bool started_ = false;
    bool ended_ = false;
    bool overCap_ = false;
    QByteArray head_;  // deflate: the first bytes, until they tell zlib from raw deflate
};
