#pragma once
// The save folder, checked before anything is fetched and without making anything: either it is
// a folder this user may write into, or the nearest level of it that exists is one that the
// missing levels can be made in (the job makes them when it has something to save).

#include <QString>

// False with the folder (or the level that stands in the way) and the system's reason.
bool CheckSaveFolder(const QString& savePath, QString& error);
