#pragma once
// The data sets of the fake service, chosen by the forum or user name. Albums and pictures are
// made on demand, so a set of thousands of albums costs nothing until a page asks for them.

#include <QString>

struct FakeAlbum {
    QString name;    // as the page shows it (may hold an entity, "/" or "..")
    QString sign;    // album-service key: "<set>/<number>"
    qint64 tid = 0;  // forum thread id: 1001, 1002, ...
    int pictureCount = 0;
    bool locked = false;  // album-service pictures only with the cookie "verified=1"
};

struct FakePicture {
    QString id;     // forum picture id; also the album-service file name
    QString descr;  // may be empty
};

// How a generated set ("gen-<A>x<P>") has grown since it was made: new albums (they come first
// on the wall, numbered after the old ones) and pictures added to its first old albums.
struct FakeGrowth {
    int newAlbums = 0;
    int grownAlbums = 0;  // albums 1..grownAlbums gain extraPictures each
    int extraPictures = 0;
};
// The growth of every generated set of this process (the sets are made on demand, so a growth
// applies to every page asked for afterwards). Thread-safe.
void SetFakeGrowth(const QString& setName, const FakeGrowth& growth);
void ClearFakeGrowth();

class FakeDataSet {
public:
    enum class Kind { Empty, Demo, Generated, Repeat, Private, Faults, OnePage };

    // "demo", "gen-<A>x<P>", "repeat", "private", "faults", "onepage-<A>"; anything else is
    // empty.
    static FakeDataSet ByName(const QString& name);
    // The set that an album-service sign ("<set>/<number>") belongs to.
    static FakeDataSet BySign(const QString& sign);

    Kind kind() const { return kind_; }
    const QString& name() const { return name_; }
    int albumCount() const;
    // Albums shown in the home page's mobile-album data; the JSON album list holds the others.
    int homeAlbumCount() const;
    // Listings that reach their end keep answering their last page (or wrap around).
    bool repeats() const { return kind_ == Kind::Repeat; }
    // The whole wall on its first page, whatever the page size asked for.
    bool onePage() const { return kind_ == Kind::OnePage; }

    FakeAlbum album(int index) const;
    int albumIndexBySign(const QString& sign) const;  // -1 when unknown
    int albumIndexByTid(qint64 tid) const;            // -1 when unknown
    FakePicture picture(int albumIndex, int pictureIndex) const;
    int pictureIndexById(int albumIndex, const QString& id) const;  // -1 when unknown

private:
    // A generated album's number (its sign and thread id) at a place on the wall, and back.
    int NumberAt(int index) const;
    int IndexOf(int number) const;

    Kind kind_ = Kind::Empty;
    QString name_;
    int generatedAlbums_ = 0;  // the albums it was made with (growth adds to them)
    int generatedPictures_ = 0;
    FakeGrowth growth_;
};
