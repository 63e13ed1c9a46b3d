#pragma once
// Header fields of a response's raw header block, read by name (letter case ignored), the one
// place that reads them: the fetcher, the resume rule, the retry rule and the code-page choice.

#include <QByteArray>
#include <QString>

#include <optional>

// The value of the first field of that name in the block (name compared ignoring letter case,
// value trimmed); nullopt when the block has none. Only whole lines "Name: value" count: a
// field whose name merely ends with the name (X-Original-Content-Length) is another field.
std::optional<QByteArray> HeaderValue(const QByteArray& headerBlock, const char* name);
std::optional<QString> HeaderValue(const QString& headerBlock, const char* name);

// The Content-Length of the block: a decimal number and nothing else; nullopt when the field is
// missing or is no such number.
std::optional<qint64> ContentLengthOf(const QByteArray& headerBlock);

// The charset parameter of the block's Content-Type, lower-cased; empty when there is none.
QByteArray CharsetOf(const QString& headerBlock);
