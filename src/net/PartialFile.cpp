/*
 * Names and maintains the two side files of a resumable download, and parses the header values
 * that decide resumption. PartialFile derives both paths from the save path. Prepare keeps a
 * partial only when the validator file parses, names the same address, and the partial is
 * non-empty; otherwise it removes everything. KeepValidator writes the validator file through a
 * temporary name and a rename. ValidatorFileContent and ParseValidatorFile are the two directions
 * of one format: a heading line, the validator line and the address line.
 */
#include "net/PartialFile.h"

#include "net/HeaderFields.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

constexpr char kPartSuffix[] = ".quorvix-part";
constexpr char kValidatorSuffix[] = ".quorvix-validator";
// The validator while it is written; shorter than the validator's own suffix, so it fits too.
constexpr char kNewValidatorSuffix[] = ".quorvix-vnew";
constexpr QByteArrayView kValidatorHeading = "quorvix-validator 2\n";
// These limits also bound how many bytes Prepare reads from a validator file.
constexpr qsizetype kLongestAddress = 64 * 1024;
constexpr qsizetype kLongestValidator = 1024;
constexpr qsizetype kNameMaxBytes = 255;

// A number of decimal digits only (no sign, no blanks), at most 18 digits.
std::optional<qint64> Digits(QByteArrayView text) {
    // 18 digits at most, so value * 10 + digit cannot overflow a qint64.
    if (text.isEmpty() || text.size() > 18) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// What may stand in a header line: printable ASCII, no line ends.
bool HeaderSafe(QByteArrayView text) {
    for (const char c : text) {
        // Where char is signed, bytes of 0x80 and above are negative and fail the first test.
        // Where it is unsigned, they fail the second. Either way, only printable ASCII passes.
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

// The base the two files are named from: the file's own name, or, when the longer suffix would
// not fit a file name (255 bytes), a short name derived from it.
QString BaseFor(const QString& savePath) {
    const qsizetype slash = savePath.lastIndexOf(QLatin1Char('/'));
    const QString name = savePath.mid(slash + 1);
    // The validator suffix (18 bytes) is the longest of the three, so checking it covers the
    // others. For example, a 240-byte name gives 258, which is over 255, so the base becomes "qv-"
    // plus 20 hex digits in the same folder. With no slash, slash is -1, so the whole path is the
    // name and the folder part is empty.
    if (name.toUtf8().size() + qstrlen(kValidatorSuffix) <= kNameMaxBytes) {
        return savePath;
    }
    // The base is a hash of the name, so the same save path always yields the same side files
    // across tries.
    const QByteArray digest =
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
    return savePath.left(slash + 1) + QStringLiteral("qv-") + QString::fromLatin1(digest);
}

}  // namespace

std::optional<ContentRange> ParseContentRange(const QByteArray& value) {
    const QByteArray text = value.trimmed();
    // The unit is compared case-sensitively; any other unit is rejected.
    if (!text.startsWith("bytes ")) {
        return std::nullopt;
    }
    const QByteArray spec = text.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    const qsizetype slash = spec.indexOf('/');
    if (dash <= 0 || slash <= dash + 1) {
        return std::nullopt;
    }
    const std::optional<qint64> first = Digits(QByteArrayView(spec).first(dash));
    const std::optional<qint64> last =
        Digits(QByteArrayView(spec).sliced(dash + 1, slash - dash - 1));
    if (!first || !last || *last < *first) {
        return std::nullopt;
    }
    ContentRange range{*first, *last, -1};
    const QByteArrayView total = QByteArrayView(spec).sliced(slash + 1);
    if (total != "*") {
        const std::optional<qint64> known = Digits(total);
        // The last byte must lie inside the total: "bytes 0-1000/1000" is rejected.
        if (!known || *last >= *known) {
            return std::nullopt;
        }
        range.total = *known;
    }
    return range;
}

QByteArray ResumeValidator(const QByteArray& headerBlock) {
    const std::optional<QByteArray> ranges = HeaderValue(headerBlock, "Accept-Ranges");
    // With "Accept-Ranges: none", no validator is returned, so KeepValidator removes the file and
    // the partial is never continued.
    if (ranges && ranges->compare("none", Qt::CaseInsensitive) == 0) {
        return {};
    }
    // A weak ETag may not stand in If-Range.
    const std::optional<QByteArray> etag = HeaderValue(headerBlock, "ETag");
    if (etag && !etag->isEmpty() && !etag->startsWith("W/") && HeaderSafe(*etag) &&
        etag->size() <= kLongestValidator) {
        return *etag;
    }
    const std::optional<QByteArray> modified = HeaderValue(headerBlock, "Last-Modified");
    if (modified && !modified->isEmpty() && HeaderSafe(*modified) &&
        modified->size() <= kLongestValidator) {
        return *modified;
    }
    return {};
}

QByteArray ValidatorFileContent(const KeptValidator& kept) {
    return kValidatorHeading.toByteArray() + kept.validator + '\n' + kept.address + '\n';
}

std::optional<KeptValidator> ParseValidatorFile(const QByteArray& content) {
    if (!content.startsWith(kValidatorHeading) || !content.endsWith('\n')) {
        return std::nullopt;
    }
    // After the heading and the final newline are cut off, exactly one more newline must remain.
    // An empty validator or address is rejected below.
    const QList<QByteArray> lines = content.sliced(kValidatorHeading.size()).chopped(1).split('\n');
    if (lines.size() != 2) {
        return std::nullopt;
    }
    const KeptValidator kept{lines[0], lines[1]};
    // Both lines go into a request as they are, so the same printable-ASCII and length checks as
    // ResumeValidator apply.
    if (kept.validator.isEmpty() || kept.validator.size() > kLongestValidator ||
        !HeaderSafe(kept.validator) || kept.address.isEmpty() ||
        kept.address.size() > kLongestAddress || !HeaderSafe(kept.address)) {
        return std::nullopt;
    }
    return kept;
}

PartialFile::PartialFile(const QString& savePath) {
    const QString base = BaseFor(savePath);
    path_ = base + QLatin1String(kPartSuffix);
    validatorPath_ = base + QLatin1String(kValidatorSuffix);
}

std::optional<PartialFile::Resume> PartialFile::Prepare(const QByteArray& address) const {
    const QFileInfo partial(path_);
    std::optional<KeptValidator> kept;
    QFile file(validatorPath_);
    if (file.open(QIODevice::ReadOnly)) {
        kept = ParseValidatorFile(file.read(kLongestValidator + kLongestAddress + 64));
    }
    // Any failed check removes the partial, the validator and a leftover temporary. For example, a
    // validator kept for another address makes the request start from byte 0.
    if (!kept || kept->address != address || !partial.isFile() || partial.size() <= 0) {
        Discard();
        return std::nullopt;
    }
    return Resume{partial.size(), kept->validator};
}

void PartialFile::KeepValidator(const KeptValidator& kept) const {
    // The partial stays, but without a validator the next Prepare removes it.
    if (kept.validator.isEmpty()) {
        QFile::remove(validatorPath_);
        return;
    }
    const QString temporary = NewValidatorPath();
    QFile file(temporary);
    const QByteArray content = ValidatorFileContent(kept);
    // On a failed or short write only the temporary goes, and the earlier validator file stays as
    // it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size() || !file.flush()) {
        file.remove();
        return;
    }
    file.close();
    // On POSIX the rename replaces the old validator file in one step, so a reader sees the old or
    // the new content, never a mix.
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(validatorPath_).constData()) != 0) {
        QFile::remove(temporary);
    }
}

bool PartialFile::HasValidator() const {
    return QFileInfo::exists(validatorPath_);
}

void PartialFile::Discard() const {
    QFile::remove(path_);
    QFile::remove(validatorPath_);
    // Also removes a temporary left by a KeepValidator that was interrupted.
    QFile::remove(NewValidatorPath());
}

QString PartialFile::NewValidatorPath() const {
    // The new suffix is no longer than the validator's, so the name still fits:
    // "x.quorvix-validator" becomes "x.quorvix-vnew".
    return validatorPath_.chopped(qstrlen(kValidatorSuffix)) + QLatin1String(kNewValidatorSuffix);
}
