/*
 * Puts files in place and on disk: renames that refuse or accept replacing the target, fsync of
 * one file or of many, and a byte comparison of two files. Failures come back as strerror text.
 */
#include "net/FileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString SystemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

}  // namespace

RenameResult RenameNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // renameat2 with RENAME_NOREPLACE fails with EEXIST instead of overwriting the target.
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0) {
        return {true, false, {}};
    }
    const int error = errno;
    if (error == EEXIST) {
        return {false, true, {}};
    }
    // Only errors that mean the call or flag is unsupported fall back; any other is reported at
    // once.
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP) {
        return {false, false, SystemError(error)};
    }
    // A file system without the no-replace rename: a hard link never replaces either.
    if (link(source.constData(), target.constData()) == 0) {
        // The link already holds the data under the new name; the old name is then removed.
        unlink(source.constData());
        return {true, false, {}};
    }
    if (errno == EEXIST) {
        return {false, true, {}};
    }
    // Neither kind of rename: look first, then rename (another writer may come in between).
    if (QFileInfo::exists(to)) {
        return {false, true, {}};
    }
    if (std::rename(source.constData(), target.constData()) != 0) {
        return {false, false, SystemError(errno)};
    }
    return {true, false, {}};
}

RenameResult RenameReplacing(const QString& from, const QString& to) {
    // std::rename on POSIX replaces an existing target.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        return {false, false, SystemError(errno)};
    }
    return {true, false, {}};
}

bool SyncToDisk(const QString& path, QString* error) {
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // errno is read before close, so the reported error is the open's or the fsync's.
    if (fd < 0 || fsync(fd) != 0) {
        if (error != nullptr) {
            *error = SystemError(errno);
        }
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    close(fd);
    return true;
}

QList<std::pair<QString, QString>> SyncAllToDisk(const QStringList& paths) {
    QHash<dev_t, QStringList> byDevice;
    for (const QString& path : paths) {
        struct stat info {};
        // Paths are grouped by device; one whose stat fails goes under key 0, which is always
        // synced file by file.
        byDevice[::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : 0].append(
            path);
    }
    QList<std::pair<QString, QString>> failures;
    for (auto it = byDevice.constBegin(); it != byDevice.constEnd(); ++it) {
        const QStringList& group = it.value();
        if (it.key() != 0) {
            const int fd = open(QFile::encodeName(group.first()).constData(), O_RDONLY | O_CLOEXEC);
            // One syncfs flushes a whole file system, so five files on two disks need two calls.
            const bool synced = fd >= 0 && syncfs(fd) == 0;
            if (fd >= 0) {
                close(fd);
            }
            if (synced) {
                continue;
            }
        }
        for (const QString& path : group) {  // one by one: which of them did not reach the disk
            QString error;
            if (!SyncToDisk(path, &error)) {
                failures.append({path, error});
            }
        }
    }
    return failures;
}

bool SameBytes(const QString& first, const QString& second) {
    QFile a(first);
    QFile b(second);
    // Files of different sizes, or one that cannot be opened, differ without being read; two empty
    // files are the same.
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size()) {
        return false;
    }
    constexpr qint64 kChunk = 256 * 1024;
    while (!a.atEnd()) {
        const QByteArray left = a.read(kChunk);
        // An empty read before the end means a read failure, which counts as different.
        if (left.isEmpty() || left != b.read(kChunk)) {
            return false;
        }
    }
    return true;
}
