#pragma once
// The terminal's progress bar: pictures ended of the pictures known, the bytes received, the
// rate and the time left, in one line.

#include <QList>
#include <QString>

#include <optional>

// The pictures a job is known to have: per album, the count its listing found once it ended;
// before, the count the album list stated for it when that is more than listed so far. So the
// total is the listing's stated counts as soon as the albums are known, not a number that grows
// with every page.
class PictureTotals {
public:
    // The stated counts of the job's albums, in job order (-1: not stated).
    void SetStated(const QList<int>& counts);
    void Listed(int position, int albumListed);  // position: 1-based, in job order
    void ListingEnded(int position, int pictures);
    int Known() const;

private:
    struct Album {
        int stated = -1;
        int listed = 0;
        bool ended = false;
    };
    Album& At(int position);

    QList<Album> albums_;
};

struct ProgressFigures {
    int ended = 0;  // pictures ended in any way
    int total = 0;  // pictures known
    qint64 bytes = 0;
    double bytesPerSecond = 0;
    std::optional<qint64> secondsLeft;
};

QString ProgressBarText(const ProgressFigures& figures);
// "812 B", "3.4 KB", "1.2 MB", "2.0 GB" (powers of 1024).
QString FormatBytes(double bytes);
// "0:42", "12:05", "1:02:03".
QString FormatDuration(qint64 seconds);
