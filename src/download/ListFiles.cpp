/*
 * Writes and reads the small files in an album folder. The download list and the marker go through
 * WriteWhole, which writes a temporary file beside the target and renames it over, so a reader
 * sees either the old file or the new one. The source-name file is appended one line per call
 * instead, and the first call truncates it and writes the byte-order mark. Markers are UTF-16LE
 * with no mark and no line end, and reading one stops at the first line feed or after 64 KiB.
 */
#include "download/ListFiles.h"

#include "download/DownloadBatch.h"
#include "download/NamingText.h"
#include "text/StringCtrl.h"

#include <QFile>
#include <QTemporaryFile>
#include <QtEndian>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr char16_t kIdeographicFullStop = 0x3002;
// A marker holds one address entry; anything beyond this is not read.
constexpr qint64 kMarkerReadLimit = 64 * 1024;

// UTF-16 little-endian code units, no terminating zero.
QByteArray Utf16Le(const QString& text) {
    // Each UTF-16 code unit takes two bytes, so a character outside the BMP is written as its
    // surrogate pair; for example, "ab" gives the bytes 61 00 62 00.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        qToLittleEndian<quint16>(text[i].unicode(), bytes.data() + 2 * i);
    }
    return bytes;
}

// Records the reason when the caller asked for one and returns false, so each failure path returns
// its result in one line.
bool Failed(QString* error, const QString& reason) {
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

// Writes the file whole: under a short temporary name in its folder first (a long name would not
// leave room for a suffix), then renamed over the old one, so nobody ever reads half a file.
bool WriteWhole(const QString& path, const QByteArray& bytes, QString* error) {
    // The folder keeps its trailing slash. A path without a slash gives lastIndexOf -1, so left(0)
    // is empty and the temporary file is made in the current directory.
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    QTemporaryFile file(folder + QStringLiteral(".quorvix-XXXXXX"));
    file.setAutoRemove(true);
    if (!file.open()) {
        return Failed(error, file.errorString());
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        return Failed(error, file.errorString());
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    file.close();
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0) {
        // Auto-remove is still on at this point, so the temporary file is deleted when it goes out
        // of scope.
        return Failed(error, QString::fromLocal8Bit(std::strerror(errno)));
    }
    file.setAutoRemove(false);  // renamed: nothing left to remove
    return true;
}

}  // namespace

QString MarkerPath(const QString& albumFolder) {
    return albumFolder + QStringLiteral("pic.kzt");
}

QString ListFileBaseName(const QString& albumName) {
    QString base = albumName;
    ReplaceInvalidUnits(base);
    StripLeadingDots(base);
    if (base.isEmpty()) {
        // Only dots and spaces: the ideographic full stop looks alike and hides nothing.
        base = albumName.trimmed();
        base.replace(QLatin1Char('.'), QChar(kIdeographicFullStop));
    }
    CutToUtf8Bytes(base, kNameMaxBytes - kListExtensionBytes);
    return base;
}

bool WriteDownloadList(const DownloadBatch& batch, const QString& path, QString* error) {
    QByteArray bytes;
    for (const PlannedPicture& picture : batch.pictures) {
        bytes += WideToGbk(picture.AddressEntry()) + "\r\n";
    }
    return WriteWhole(path, bytes, error);
}

bool AppendSourceName(const QString& path, const QString& sourceName, bool first, QString* error) {
    QFile file(path);
    QByteArray bytes = Utf16Le(sourceName + QStringLiteral("\r\n"));
    if (first) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return Failed(error, file.errorString());
        }
        bytes.prepend("\xFF\xFE", 2);
    } else if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) ||
               !file.seek(file.size())) {
        return Failed(error, file.errorString());
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        return Failed(error, file.errorString());
    }
    return true;
}

bool WriteDownloadedMarker(const QString& firstAddress, const QString& albumFolder,
                           QString* error) {
    return WriteWhole(MarkerPath(albumFolder), Utf16Le(firstAddress), error);
}

QString ReadDownloadedMarker(const QString& albumFolder) {
    QFile file(MarkerPath(albumFolder));
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing or unreadable marker gives an empty string, the same as an empty one.
        return QString();
    }
    const QByteArray bytes = file.read(kMarkerReadLimit);
    QString text;
    text.reserve(bytes.size() / 2);
    // The i + 1 bound drops an odd trailing byte, and the read above stops after kMarkerReadLimit
    // bytes.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = qFromLittleEndian<quint16>(bytes.constData() + i);
        if (unit == u'\n') {
            break;
        }
        text.append(QChar(unit));
    }
    return text;
}
