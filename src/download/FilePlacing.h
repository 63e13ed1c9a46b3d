#pragma once
// A whole picture whose planned name holds a file already (a user's own, or a picture of an
// earlier run): that file is never written over. Names are planned as the rules say; only the
// final rename looks at what is on disk.

#include <QString>

struct DownloadBatch;

struct Placement {
    enum Kind {
        Placed,    // the picture is under a numbered name now (the batch follows)
        SameFile,  // a file with the same bytes was there: it is the picture
        Failed,
    } kind = Failed;
    QString fileName;  // Placed, SameFile: the name within the album folder
    QString error;     // Failed
};

// Picture `index` of the batch is whole in `partial`, and a file is under its planned name. The
// same bytes: the partial goes and the picture is that file. Other bytes: the picture takes the
// next numbered name that is free in the batch and on disk (or is a file with its bytes).
Placement PlaceBesideExisting(DownloadBatch& batch, int index, const QString& partial);

// Picture `index` of the batch goes to a writer that saves it under its final name (a detached
// aria2 daemon): when a file is under its planned name, it takes the next numbered name that is
// free in the batch and on disk. Returns the name it has now.
QString FreeNameOnDisk(DownloadBatch& batch, int index);
