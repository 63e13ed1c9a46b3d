/*
 * Reads header fields out of a raw response header block. The byte-array HeaderValue splits the
 * block into lines, strips a trailing carriage return from each, and returns the trimmed rest of
 * the first line that starts with the name plus a colon, ignoring case. The QString overload and
 * CharsetOf reach it through Latin-1, and ContentLengthOf parses its result as plain digits.
 */
#include "net/HeaderFields.h"

#include <QList>

std::optional<QByteArray> HeaderValue(const QByteArray& headerBlock, const char* name) {
    // The colon is part of the prefix, so a name that only starts the same way ("Content-Lengths:
    // 5") does not match "Content-Length".
    const QByteArray wanted = QByteArray(name) + ':';
    for (const QByteArray& raw : headerBlock.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (line.size() >= wanted.size() &&
            line.left(wanted.size()).compare(wanted, Qt::CaseInsensitive) == 0) {
            return line.mid(wanted.size()).trimmed();
        }
    }
    return std::nullopt;
}

std::optional<QString> HeaderValue(const QString& headerBlock, const char* name) {
    const std::optional<QByteArray> value = HeaderValue(headerBlock.toLatin1(), name);
    if (!value) {
        return std::nullopt;
    }
    return QString::fromLatin1(*value);
}

std::optional<qint64> ContentLengthOf(const QByteArray& headerBlock) {
    const std::optional<QByteArray> value = HeaderValue(headerBlock, "Content-Length");
    // The 18-digit cap keeps the loop from overflowing: 10^18-1 is below the qint64 limit of about
    // 9.22×10^18. A sign or inner blank fails the digit check, and outer blanks were already
    // trimmed.
    if (!value || value->isEmpty() || value->size() > 18) {
        return std::nullopt;
    }
    qint64 length = 0;
    for (const char c : *value) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        length = length * 10 + (c - '0');
    }
    return length;
}

QByteArray CharsetOf(const QString& headerBlock) {
    const std::optional<QByteArray> type = HeaderValue(headerBlock.toLatin1(), "Content-Type");
    if (!type) {
        return {};
    }
    for (const QByteArray& part : type->split(';')) {
        const QByteArray parameter = part.trimmed();
        if (parameter.left(8).compare("charset=", Qt::CaseInsensitive) == 0) {
            QByteArray value = parameter.mid(8).trimmed().toLower();
            // The value is lower-cased before its quotes go: charset="UTF-8" gives utf-8. A lone
            // quote stays as it is.
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
                value = value.mid(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}
