/*
 * Builds the fake service's data sets on demand from a set name. ByName parses the name into a
 * kind and sizes. album, picture and the lookups then compute each album and picture from its
 * index alone, using fixed tables for the small sets. Generated sets can grow while the process
 * runs: SetFakeGrowth stores a growth per name in a mutex-guarded table, and ByName copies it when
 * it makes a set, so a set made earlier keeps the growth it saw. NumberAt and IndexOf map between
 * a place on the wall and an album's number, which fixes its sign and thread id.
 */
#include "fakeservice/FakeData.h"

#include <QHash>
#include <QStringList>

#include <iterator>
#include <mutex>

namespace {

// A fixed album of a table-driven set: its name and how many pictures it lists.
struct TableAlbum {
    const char* name;  // UTF-8
    int pictureCount;
};

// A handful of albums with the names that trouble a downloader: CJK text, an HTML entity,
// duplicates, a path, an empty album and one that spans several pages of every listing.
const TableAlbum kDemoAlbums[] = {
    {"手机相册", 3}, {"春天的花", 12},    {"Tom &amp; Jerry", 5}, {"旅行", 7},
    {"旅行", 2},     {"../上级/目录", 4}, {"空相册", 0},          {"大相册", 250},
};

// The second entry is the locked album, because album() locks index 1.
const TableAlbum kPrivateAlbums[] = {{"公开相册", 3}, {"私密相册", 5}};

// Pictures of the "faults" set: the id's suffix chooses how the picture host answers.
const char* const kFaultFormats[] = {"", "-png", "-gif", "-bmp"};
// Each table's length is its album's picture count; a trailing "" adds a plain picture to that
// album.
const char* const kFaultFailures[] = {"", "-missing", "-reset", "-short", "-busy", ""};
const char* const kFaultStalls[] = {"", "-stall", "-stallhead"};
const char* const kFaultAnswers[] = {"", "-empty", "-xlength", ""};
// The order must match kinds[] in picture(), which indexes these tables by album index without
// checks.
const TableAlbum kFaultAlbums[] = {{"格式", static_cast<int>(std::size(kFaultFormats))},
                                   {"失败", static_cast<int>(std::size(kFaultFailures))},
                                   {"停滞", static_cast<int>(std::size(kFaultStalls))},
                                   {"空白", static_cast<int>(std::size(kFaultAnswers))}};

constexpr int kRepeatAlbums = 45;     // a wall of two pages
constexpr int kRepeatPictures = 120;  // a picture list of two album-service pages
// Album number n has thread id kFirstTid + n - 1.
constexpr qint64 kFirstTid = 1001;
// Upper bounds on the sizes that ByName accepts from "gen-" and "onepage-" names.
constexpr int kMaxGeneratedAlbums = 1000000;
constexpr int kMaxGeneratedPictures = 10000000;

std::mutex growthMutex;
QHash<QString, FakeGrowth> growths;  // guarded by growthMutex

}  // namespace

// A later call for the same name replaces the earlier growth instead of adding to it.
void SetFakeGrowth(const QString& setName, const FakeGrowth& growth) {
    std::lock_guard lock(growthMutex);
    growths.insert(setName, growth);
}

void ClearFakeGrowth() {
    std::lock_guard lock(growthMutex);
    growths.clear();
}

// A name that is unknown, malformed or out of range leaves the set Empty with no albums; the name
// is kept either way.
FakeDataSet FakeDataSet::ByName(const QString& name) {
    FakeDataSet set;
    set.name_ = name;
    if (name == QLatin1String("demo")) {
        set.kind_ = Kind::Demo;
    } else if (name == QLatin1String("repeat")) {
        set.kind_ = Kind::Repeat;
    } else if (name == QLatin1String("private")) {
        set.kind_ = Kind::Private;
    } else if (name == QLatin1String("faults")) {
        set.kind_ = Kind::Faults;
    } else if (name.startsWith(QLatin1String("onepage-"))) {
        // "onepage-<albums>": that many albums of one name, all on the wall's first page.
        bool ok = false;
        // mid(8) skips "onepage-". Every album of the set gets exactly one picture.
        const int albums = name.mid(8).toInt(&ok);
        if (ok && albums >= 0 && albums <= kMaxGeneratedAlbums) {
            set.kind_ = Kind::OnePage;
            set.generatedAlbums_ = albums;
            set.generatedPictures_ = 1;
        }
    } else if (name.startsWith(QLatin1String("gen-"))) {
        // "gen-<albums>x<pictures>", both decimal.
        const QStringList numbers = name.mid(4).split(u'x');
        bool albumsOk = false;
        bool picturesOk = false;
        // value() gives an empty string for a missing part, so that toInt fails, and size() == 2
        // rejects "gen-3x4x5".
        const int albums = numbers.value(0).toInt(&albumsOk);
        const int pictures = numbers.value(1).toInt(&picturesOk);
        if (numbers.size() == 2 && albumsOk && picturesOk && albums >= 0 &&
            albums <= kMaxGeneratedAlbums && pictures >= 0 && pictures <= kMaxGeneratedPictures) {
            set.kind_ = Kind::Generated;
            set.generatedAlbums_ = albums;
            set.generatedPictures_ = pictures;
            std::lock_guard lock(growthMutex);
            // Only generated sets read the growth table, and only here: a growth stored after this
            // call does not reach this object.
            set.growth_ = growths.value(name);
        }
    }
    return set;
}

FakeDataSet FakeDataSet::BySign(const QString& sign) {
    const qsizetype slash = sign.lastIndexOf(u'/');
    // "gen-3x4/2" gives the set "gen-3x4"; a sign without a slash gives the Empty set.
    return ByName(slash < 0 ? QString() : sign.left(slash));
}

int FakeDataSet::albumCount() const {
    switch (kind_) {
        case Kind::Demo:
            return static_cast<int>(std::size(kDemoAlbums));
        case Kind::Generated:
            // Growth adds albums only to generated sets.
            return generatedAlbums_ + growth_.newAlbums;
        case Kind::OnePage:
            return generatedAlbums_;
        case Kind::Repeat:
            return kRepeatAlbums;
        case Kind::Private:
            return static_cast<int>(std::size(kPrivateAlbums));
        case Kind::Faults:
            return static_cast<int>(std::size(kFaultAlbums));
        case Kind::Empty:
            break;
    }
    return 0;
}

int FakeDataSet::homeAlbumCount() const {
    // Only the demo set has an album on the home page, its first one.
    return kind_ == Kind::Demo ? 1 : 0;
}

// Example with 3 old albums and 2 new ones: indexes 0 to 4 give the numbers 5, 4, 1, 2 and 3.
int FakeDataSet::NumberAt(int index) const {
    if (kind_ != Kind::Generated) {
        return index + 1;
    }
    // New albums first, the newest at the top; then the old ones in their order.
    return index < growth_.newAlbums ? generatedAlbums_ + growth_.newAlbums - index
                                     : index - growth_.newAlbums + 1;
}

int FakeDataSet::IndexOf(int number) const {
    if (kind_ != Kind::Generated) {
        return number - 1;
    }
    // The inverse of NumberAt. With 3 old and 2 new albums, number 5 gives 3+2-5 = 0, and number 1
    // gives 2+1-1 = 2.
    return number > generatedAlbums_ ? generatedAlbums_ + growth_.newAlbums - number
                                     : growth_.newAlbums + number - 1;
}

FakeAlbum FakeDataSet::album(int index) const {
    FakeAlbum album;
    const int number = NumberAt(index);
    // The sign and tid follow the number, not the place, so an old album keeps both when new
    // albums push it down the wall.
    album.sign = QStringLiteral("%1/%2").arg(name_, QString::number(number));
    album.tid = kFirstTid + number - 1;
    switch (kind_) {
        case Kind::Demo:
            album.name = QString::fromUtf8(kDemoAlbums[index].name);
            album.pictureCount = kDemoAlbums[index].pictureCount;
            break;
        case Kind::Generated:
            album.name = QStringLiteral("相册 %1").arg(number);
            // Extra pictures go by number, so albums 1..grownAlbums gain them wherever they sit on
            // the wall.
            album.pictureCount =
                generatedPictures_ + (number <= growth_.grownAlbums ? growth_.extraPictures : 0);
            break;
        case Kind::Repeat:
            album.name = QStringLiteral("重复 %1").arg(index + 1);
            album.pictureCount = kRepeatPictures;
            break;
        case Kind::Private:
            album.name = QString::fromUtf8(kPrivateAlbums[index].name);
            album.pictureCount = kPrivateAlbums[index].pictureCount;
            album.locked = index == 1;
            break;
        case Kind::Faults:
            album.name = QString::fromUtf8(kFaultAlbums[index].name);
            album.pictureCount = kFaultAlbums[index].pictureCount;
            break;
        case Kind::OnePage:
            album.name = QStringLiteral("同名相册");
            album.pictureCount = generatedPictures_;
            break;
        case Kind::Empty:
            break;
    }
    return album;
}

// Both the set name and the number must match; "demo/0", or a number above albumCount, gives -1.
int FakeDataSet::albumIndexBySign(const QString& sign) const {
    const qsizetype slash = sign.lastIndexOf(u'/');
    if (slash < 0 || sign.left(slash) != name_) {
        return -1;
    }
    bool ok = false;
    const int number = sign.mid(slash + 1).toInt(&ok);
    return ok && number >= 1 && number <= albumCount() ? IndexOf(number) : -1;
}

int FakeDataSet::albumIndexByTid(qint64 tid) const {
    // Tids carry no set name, so any tid in range maps to an album of this set.
    const qint64 number = tid - kFirstTid + 1;
    return number >= 1 && number <= albumCount() ? IndexOf(static_cast<int>(number)) : -1;
}

// For the faults set, the album index picks a table and the picture index picks its entry; both
// must be in range.
FakePicture FakeDataSet::picture(int albumIndex, int pictureIndex) const {
    QString suffix;
    if (kind_ == Kind::Faults) {
        const char* const* kinds[] = {kFaultFormats, kFaultFailures, kFaultStalls, kFaultAnswers};
        suffix = QLatin1String(kinds[albumIndex][pictureIndex]);
    }
    FakePicture picture;
    // Set "faults", album index 1 and picture 1 give "faults_2_000001-missing": album number 2,
    // index zero-padded to six digits, then the table suffix.
    picture.id = QStringLiteral("%1_%2_%3%4")
                     .arg(name_, QString::number(NumberAt(albumIndex)),
                          QStringLiteral("%1").arg(pictureIndex, 6, 10, QLatin1Char('0')), suffix);
    // Every fourth picture has no description, so listers fall back to the album name.
    if (pictureIndex % 4 != 3) {
        picture.descr = QStringLiteral("照片 %1").arg(pictureIndex + 1);
    }
    return picture;
}

// The id is rebuilt with picture() and compared, so a well-formed index with the wrong set, album
// or suffix still gives -1.
int FakeDataSet::pictureIndexById(int albumIndex, const QString& id) const {
    // The index is the number after the last "_", before any "-suffix".
    const qsizetype underscore = id.lastIndexOf(u'_');
    if (underscore < 0) {
        return -1;
    }
    QString number = id.mid(underscore + 1);
    // Cuts at the first '-': "000001-missing" leaves "000001".
    number.truncate(number.indexOf(u'-') < 0 ? number.size() : number.indexOf(u'-'));
    bool ok = false;
    const int index = number.toInt(&ok);
    if (!ok || index < 0 || index >= album(albumIndex).pictureCount ||
        picture(albumIndex, index).id != id) {
        return -1;
    }
    return index;
}
