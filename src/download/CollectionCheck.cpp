/*
 * Counts up a watched source's check results and produces them from the collection's records, the
 * archive's rows and the files on disk. CheckSource reads the source's albums, then each album's
 * listed addresses, and looks each address up in the archive to class it as never saved, file
 * gone, changed or present. The CheckedSource totals then add the albums up.
 */
#include "download/CollectionCheck.h"

#include <QFileInfo>

#include <algorithm>

// field picks the counter to add, and a negative value counts as 0, so a stated count of -1 adds
// nothing: stated counts 10, -1 and 5 give 15.
int CheckedSource::Count(int CheckedAlbum::*field) const {
    int total = 0;
    for (const CheckedAlbum& album : albums) {
        total += std::max(album.*field, 0);
    }
    return total;
}

int CheckedSource::Missing() const {
    int total = 0;
    for (const CheckedAlbum& album : albums) {
        total += static_cast<int>(album.missing.size());
    }
    return total;
}

int CheckedSource::Changed() const {
    int total = 0;
    for (const CheckedAlbum& album : albums) {
        total += static_cast<int>(album.changed.size());
    }
    return total;
}

// With no albums, all_of is true, so a source with no albums counts as complete.
bool CheckedSource::Complete() const {
    return std::all_of(albums.begin(), albums.end(),
                       [](const CheckedAlbum& album) { return album.Complete(); });
}

std::optional<CheckedSource> CheckSource(Collection& collection, DownloadArchive& archive,
                                         const WatchedSource& source, bool verify, QString& error,
                                         const std::function<bool()>& stopped) {
    const std::optional<QHash<QString, SourceAlbum>> albums = collection.Albums(source.id, error);
    if (!albums) {
        return std::nullopt;
    }
    CheckedSource checked;
    checked.source = source;
    // The hash gives albums in no fixed order; the sort at the end puts them by name, also when a
    // stop cuts this loop short.
    for (const SourceAlbum& album : *albums) {
        if (stopped && stopped()) {
            break;
        }
        const std::optional<QStringList> addresses =
            collection.Addresses(source.id, album.key, error);
        if (!addresses) {
            return std::nullopt;
        }
        CheckedAlbum result;
        result.key = album.key;
        result.name = album.name;
        result.stated = album.statedCount;
        result.listed = static_cast<int>(addresses->size());
        result.whole = album.whole;
        for (const QString& address : *addresses) {
            const std::optional<ArchiveRecord> row = archive.Find(source.service, address, error);
            if (!row) {
                // Find leaves error empty when there is simply no row, so only a read failure
                // aborts the whole check.
                if (!error.isEmpty()) {
                    return std::nullopt;
                }
                result.missing.append(address);  // never saved
                continue;
            }
            ++result.held;
            if (!QFileInfo::exists(row->path)) {
                result.missing.append(row->path);
            } else if (verify && FileSha256(row->path) != row->sha256) {
                result.changed.append(row->path);
            } else {
                ++result.present;
            }
        }
        checked.albums.append(result);
    }
    std::sort(checked.albums.begin(), checked.albums.end(),
              [](const CheckedAlbum& a, const CheckedAlbum& b) { return a.name < b.name; });
    return checked;
}
