/*
 * Holds the CA file named on the command line behind a mutex and, when none was set, falls back to
 * the QUORVIX_CA_BUNDLE environment variable.
 */
#include "net/CaCertificates.h"

#include <QtGlobal>

#include <mutex>

namespace {

std::mutex& FileMutex() {
    static std::mutex mutex;
    return mutex;
}

QString& OptionFile() {
    static QString path;
    return path;
}

}  // namespace

void SetCaCertificateFile(const QString& path) {
    std::lock_guard lock(FileMutex());
    OptionFile() = path;
}

QString CaCertificateFile() {
    {
        std::lock_guard lock(FileMutex());
        if (!OptionFile().isEmpty()) {
            return OptionFile();
        }
    }
    return qEnvironmentVariable("QUORVIX_CA_BUNDLE");
}
