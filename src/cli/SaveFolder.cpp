#include "cli/SaveFolder.h"

#include "cli/CliText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QString Reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

bool CheckSaveFolder(const QString& savePath, QString& error) {
    const QString given = savePath.trimmed();
    if (given.isEmpty()) {
        error = Cli::tr("no save folder given");
        return false;
    }
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(given));
    // The nearest level that exists; every level below it is still to be made.
    QString level = folder;
    while (!QFileInfo::exists(level)) {
        const QString parent = QFileInfo(level).absolutePath();
        if (parent == level) {
            break;
        }
        level = parent;
    }
    const QFileInfo info(level);
    if (!info.isDir()) {
        error = folder + QStringLiteral(": ") + Reason(ENOTDIR);
        return false;
    }
    // Writing and searching: access() knows read-only mounts and the user's rights.
    if (::access(QFile::encodeName(level).constData(), W_OK | X_OK) != 0) {
        const int why = errno;
        error = (level == folder ? folder : folder + QStringLiteral(" (") + level + ')') +
                QStringLiteral(": ") + Reason(why);
        return false;
    }
    return true;
}
