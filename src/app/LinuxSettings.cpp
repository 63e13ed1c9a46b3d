/*
 * Keeps LinuxSettings as INI keys in quorvix.ini inside the settings folder through QSettings.
 * Loading falls back to the struct's defaults for absent keys; saving rewrites only these keys,
 * then limits the file to its owner.
 */
#include "app/LinuxSettings.h"

#include <QFile>
#include <QSettings>

namespace {

QString FileOf(const QString& settingsFolder) {
    // Appended with no separator, so the folder must end with "/".
    return settingsFolder + QStringLiteral("quorvix.ini");
}

}  // namespace

LinuxSettings LoadLinuxSettings(const QString& settingsFolder) {
    const QSettings ini(FileOf(settingsFolder), QSettings::IniFormat);
    LinuxSettings settings;
    settings.archive = ini.value(QStringLiteral("archive/enabled"), false).toBool();
    settings.archiveFile = ini.value(QStringLiteral("archive/file")).toString();
    // Only aria2/enabled chooses the transport; false or absent maps to Quorvix.
    settings.transport = ini.value(QStringLiteral("aria2/enabled"), false).toBool()
                             ? TransportChoice::Aria2Rpc
                             : TransportChoice::Quorvix;
    settings.aria2Rpc = ini.value(QStringLiteral("aria2/rpc"), settings.aria2Rpc).toString();
    settings.aria2Secret = ini.value(QStringLiteral("aria2/secret")).toString();
    return settings;
}

bool SaveLinuxSettings(const QString& settingsFolder, const LinuxSettings& settings) {
    const QString path = FileOf(settingsFolder);
    {
        // The scope ends the QSettings object before the permissions change, so its writes are
        // finished by then.
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("archive/enabled"), settings.archive);
        ini.setValue(QStringLiteral("archive/file"), settings.archiveFile);
        ini.setValue(QStringLiteral("aria2/enabled"),
                     settings.transport == TransportChoice::Aria2Rpc);
        ini.setValue(QStringLiteral("aria2/rpc"), settings.aria2Rpc);
        ini.setValue(QStringLiteral("aria2/secret"), settings.aria2Secret);
        ini.sync();  // merged with what other processes wrote meanwhile, under QSettings' lock
        if (ini.status() != QSettings::NoError) {
            return false;
        }
    }
    // The result is that of the permission change, so a failure there makes the save return false.
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString ArchiveFileOf(const LinuxSettings& settings, const QString& settingsFolder) {
    return settings.archiveFile.isEmpty() ? settingsFolder + QStringLiteral("archive.sqlite")
                                          : settings.archiveFile;
}
