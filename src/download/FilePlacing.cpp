/*
 * Settles a picture's file name when its planned name is already taken on disk. Each pass of a
 * loop asks the batch for a unique name built from the planned stem and extension, takes it in the
 * batch, and tests the disk again. PlaceBesideExisting first compares bytes, so an identical file
 * absorbs the partial instead. FreeNameOnDisk only finds a free name for a writer that saves under
 * it itself.
 */
#include "download/FilePlacing.h"

#include "download/DownloadBatch.h"
#include "download/NamingClash.h"
#include "net/FileSystem.h"

#include <QFile>
#include <QFileInfo>

QString FreeNameOnDisk(DownloadBatch& batch, int index) {
    PlannedPicture& picture = batch.pictures[static_cast<size_t>(index)];
    const QString planned = picture.fileName;
    // A dot at position 0 does not count, so ".jpg" is all stem; "a.b.jpg" splits into "a.b" and
    // ".jpg".
    const qsizetype dot = planned.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? planned.left(dot) : planned;
    const QString extension = dot > 0 ? planned.mid(dot) : QString();
    // Every pass takes the chosen name in the batch, so the batch never offers it again; the loop
    // ends once the current name is free on disk.
    while (QFileInfo::exists(batch.albumFolder + picture.fileName)) {
        const NameChoice choice = ChooseUniqueName(batch, stem, stem, extension);
        TakeName(batch, choice);
        picture.fileName = choice.fileName;
    }
    return picture.fileName;
}

Placement PlaceBesideExisting(DownloadBatch& batch, int index, const QString& partial) {
    PlannedPicture& picture = batch.pictures[static_cast<size_t>(index)];
    QString candidate = picture.fileName;
    const qsizetype dot = candidate.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? candidate.left(dot) : candidate;
    const QString extension = dot > 0 ? candidate.mid(dot) : QString();
    for (;;) {
        // Checked on every pass, so a numbered name that already holds the same bytes also counts
        // as this picture.
        if (SameBytes(partial, batch.albumFolder + candidate)) {
            QFile::remove(partial);
            picture.fileName = candidate;
            return {Placement::SameFile, candidate, {}};
        }
        // The planned name stays taken in the batch: the other file keeps it.
        const NameChoice choice = ChooseUniqueName(batch, stem, stem, extension);
        TakeName(batch, choice);
        candidate = choice.fileName;
        const RenameResult renamed = RenameNoReplace(partial, batch.albumFolder + candidate);
        if (renamed.ok) {
            picture.fileName = candidate;
            return {Placement::Placed, candidate, {}};
        }
        // An existing target sends the loop on to the next name; any other rename failure drops
        // the partial.
        if (!renamed.exists) {
            QFile::remove(partial);
            return {Placement::Failed, {}, QStringLiteral("cannot rename file: ") + renamed.error};
        }
    }
}
