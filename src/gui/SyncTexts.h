#pragma once
// The texts of the watched sources in the window: the panel's cells and the status line at the
// end of a sync.

#include "download/Collection.h"

#include <QString>

// A time of the panel ("2026-05-04 13:20"); `never` for 0.
QString SyncTimeText(qint64 secondsSinceEpoch, const QString& never);
// The next check: "到期" once due, else its time.
QString NextCheckText(const WatchedSource& source, qint64 now);
// What the last sync brought ("3个新相册，25张图片"); empty before the first sync.
QString BroughtText(const WatchedSource& source);
// How the last sync ended, in the window's words.
QString StateText(const QString& state);
