/*
 * Converts a SettingsBlock to and from a fixed-size little-endian byte image and keeps it in the
 * settings file. The image holds per-kind download parameters, then per-kind save rules of six
 * UTF-16 text fields plus flags and two mode bytes, then the address and save-path histories.
 * Decoding accepts a short or missing file by reading absent bytes as zero, and RepairParams then
 * replaces unusable numbers. LoadSettings and ChangeSettingsFile hold an exclusive file lock over
 * the whole read, change and write, and SaveSettings replaces the file through QSaveFile.
 */
#include "app/SettingsBlock.h"

#include "net/FileLock.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>

namespace {

// Byte layout of the file.
constexpr int kParamsSize = 8;
// Text fields store UTF-16 code units, two bytes each.
constexpr int kRuleTextBytes = kRuleTextUnits * 2;
constexpr int kRuleTextCount = 6;
constexpr int kRuleFlagsOffset = kRuleTextCount * kRuleTextBytes;  // within one SaveRules
// A rule record is its six texts, then the 16-bit option flags and the two one-byte name modes.
constexpr int kRuleSize = kRuleFlagsOffset + 4;
constexpr int kHistoryEntryBytes = kHistoryUnits * 2;
constexpr int kParamsOffset = 0;
constexpr int kRulesOffset = kParamsOffset + kSourceKindSlots * kParamsSize;
constexpr int kAddressHistoryOffset = kRulesOffset + kSourceKindSlots * kRuleSize;
constexpr int kSavePathHistoryOffset = kAddressHistoryOffset + kHistoryEntries * kHistoryEntryBytes;
// 484 = 6 × kRuleTextBytes + 4, so each rule text field is 80 bytes, 40 units.
static_assert(kRuleSize == 484);
// The four regions fill the file exactly, with no gap or tail.
static_assert(kSavePathHistoryOffset + kHistoryEntries * kHistoryEntryBytes == kSettingsFileSize);

constexpr int kMaxThreadCount = 15;
constexpr uint16_t kDefaultThreadCount = 5;
constexpr uint16_t kMinTimeoutSec = 10;
constexpr uint16_t kDefaultTimeoutSec = 30;

// Writes into a zero-filled image of fixed size.
class ImageWriter {
public:
    explicit ImageWriter(QByteArray& image) : image_(image) {}
    void put8(int offset, uint8_t value) { image_[offset] = static_cast<char>(value); }
    // Little-endian: 0x1234 is written as 0x34, then 0x12.
    void put16(int offset, uint16_t value) {
        put8(offset, static_cast<uint8_t>(value & 0xFF));
        put8(offset + 1, static_cast<uint8_t>(value >> 8));
    }
    // The field stays zero after the text, so the terminator is already there.
    void putText(int offset, int fieldUnits, const QString& text) {
        // At most fieldUnits - 1 units are written so the field keeps a zero terminator; a 50-unit
        // text in a 40-unit field keeps 39 units, or 38 if the 39th is a high surrogate.
        qsizetype count = std::min<qsizetype>(text.size(), fieldUnits - 1);
        if (count < text.size() && count > 0 && text.at(count - 1).isHighSurrogate()) {
            --count;  // keep surrogate pairs whole
        }
        for (qsizetype i = 0; i < count; ++i) {
            put16(offset + static_cast<int>(i) * 2, text.at(i).unicode());
        }
    }

private:
    QByteArray& image_;
};

// Reads from an image of any size; bytes beyond its end read as zero.
class ImageReader {
public:
    explicit ImageReader(const QByteArray& image)
        : image_(image), size_(std::min<qsizetype>(image.size(), kSettingsFileSize)) {}
    uint8_t get8(int offset) const {
        return offset < size_ ? static_cast<uint8_t>(image_.at(offset)) : 0;
    }
    uint16_t get16(int offset) const {
        return static_cast<uint16_t>(get8(offset) | (get8(offset + 1) << 8));
    }
    QString getText(int offset, int fieldUnits) const {
        QString text;
        // Stops at the first zero unit; a field filled to its end without one yields all
        // fieldUnits units.
        for (int i = 0; i < fieldUnits; ++i) {
            const uint16_t unit = get16(offset + i * 2);
            if (unit == 0) {
                break;
            }
            text.append(QChar(unit));
        }
        return text;
    }

private:
    const QByteArray& image_;
    qsizetype size_;
};

// The six texts of a SaveRules record, in file order.
template <typename Rules>
auto RuleTexts(Rules& rules) {
    // Encoding and decoding both walk this array, so its order is the file order for both.
    return std::array{&rules.filePrefix, &rules.fileSuffix,  &rules.replaceFrom,
                      &rules.replaceTo,  &rules.albumPrefix, &rules.albumSuffix};
}

QString SettingsFilePath(const QString& folder) {
    // Adds "/" only when needed; an empty folder gives the bare file name.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) {
        return folder + QLatin1String(kSettingsFileName);
    }
    return folder + QLatin1Char('/') + QLatin1String(kSettingsFileName);
}

void RepairParams(DownloadParams& params) {
    // With the bounds above, a thread count of 0 or 16 becomes 5 and a timeout of 8 seconds
    // becomes 30.
    if (params.threadCount == 0 || params.threadCount > kMaxThreadCount) {
        params.threadCount = kDefaultThreadCount;
    }
    if (params.timeoutSec < kMinTimeoutSec) {
        params.timeoutSec = kDefaultTimeoutSec;
    }
}

// Defaults of a first start for the kinds that need more than the repairs.
void ApplyFirstRunDefaults(SettingsBlock& block) {
    // Applied only when no settings file could be read, and by DefaultSettings.
    block.saveRules[7].optionFlags |= OPT_FIX_ORDER | OPT_LARGE_IMAGES;
    block.saveRules[8].fileNameMode = FILE_NAME_SEQUENCE;
    block.saveRules[11].optionFlags |= OPT_FIX_ORDER;
    block.saveRules[16].optionFlags |= OPT_FIX_ORDER;
}

// Reads the file; false when it cannot be opened or read.
bool ReadSettingsFile(const QString& path, QByteArray& image) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    image.clear();
    // Reads at most kSettingsFileSize bytes; the tail of a longer file is never read.
    while (image.size() < kSettingsFileSize) {
        const QByteArray chunk = file.read(kSettingsFileSize - image.size());
        if (chunk.isEmpty()) {
            // Running out of data before the full size still counts as read when no error
            // occurred, leaving a short image that decodes with zeros after it.
            return file.error() == QFileDevice::NoError;
        }
        image.append(chunk);
    }
    return true;
}

}  // namespace

QByteArray EncodeSettings(const SettingsBlock& block) {
    // Zero-filled, so every byte not written below, including text terminators, is zero.
    QByteArray image(kSettingsFileSize, '\0');
    ImageWriter out(image);
    for (int kind = 0; kind < kSourceKindSlots; ++kind) {
        const DownloadParams& params = block.downloadParams[kind];
        // Each kind's parameters take 8 bytes, e.g. kind 2 starts at byte 16.
        const int at = kParamsOffset + kind * kParamsSize;
        out.put16(at, params.minSizeKb);
        out.put16(at + 2, params.maxSizeKb);
        out.put16(at + 4, params.threadCount);
        out.put16(at + 6, params.timeoutSec);
    }
    for (int kind = 0; kind < kSourceKindSlots; ++kind) {
        const SaveRules& rules = block.saveRules[kind];
        const int at = kRulesOffset + kind * kRuleSize;
        int textAt = at;
        for (const QString* text : RuleTexts(rules)) {
            out.putText(textAt, kRuleTextUnits, *text);
            textAt += kRuleTextBytes;
        }
        out.put16(at + kRuleFlagsOffset, rules.optionFlags);
        out.put8(at + kRuleFlagsOffset + 2, rules.fileNameMode);
        out.put8(at + kRuleFlagsOffset + 3, rules.albumNameMode);
    }
    for (int i = 0; i < kHistoryEntries; ++i) {
        out.putText(kAddressHistoryOffset + i * kHistoryEntryBytes, kHistoryUnits,
                    block.addressHistory[i]);
        out.putText(kSavePathHistoryOffset + i * kHistoryEntryBytes, kHistoryUnits,
                    block.savePathHistory[i]);
    }
    return image;
}

// Nothing is repaired here; LoadSettings, ChangeSettingsFile and DefaultSettings repair the
// parameters after decoding.
SettingsBlock DecodeSettings(const QByteArray& image) {
    SettingsBlock block;
    const ImageReader in(image);
    for (int kind = 0; kind < kSourceKindSlots; ++kind) {
        DownloadParams& params = block.downloadParams[kind];
        const int at = kParamsOffset + kind * kParamsSize;
        params.minSizeKb = in.get16(at);
        params.maxSizeKb = in.get16(at + 2);
        params.threadCount = in.get16(at + 4);
        params.timeoutSec = in.get16(at + 6);
    }
    for (int kind = 0; kind < kSourceKindSlots; ++kind) {
        SaveRules& rules = block.saveRules[kind];
        const int at = kRulesOffset + kind * kRuleSize;
        int textAt = at;
        for (QString* text : RuleTexts(rules)) {
            *text = in.getText(textAt, kRuleTextUnits);
            textAt += kRuleTextBytes;
        }
        rules.optionFlags = in.get16(at + kRuleFlagsOffset);
        rules.fileNameMode = in.get8(at + kRuleFlagsOffset + 2);
        rules.albumNameMode = in.get8(at + kRuleFlagsOffset + 3);
    }
    for (int i = 0; i < kHistoryEntries; ++i) {
        block.addressHistory[i] =
            in.getText(kAddressHistoryOffset + i * kHistoryEntryBytes, kHistoryUnits);
        block.savePathHistory[i] =
            in.getText(kSavePathHistoryOffset + i * kHistoryEntryBytes, kHistoryUnits);
    }
    return block;
}

namespace {

// Hidden, beside the file, so the folder still shows only the settings.
QString LockPath(const QString& folder) {
    return folder + QLatin1Char('.') + QLatin1String(kSettingsFileName) + QStringLiteral(".lock");
}

}  // namespace

bool ChangeSettingsFile(SettingsBlock& block, const QString& folder,
                        const std::function<bool(SettingsBlock&)>& change, QString* saveError) {
    // The lock is held until return, covering the read, the change and the write.
    const FileLock lock = FileLock::Exclusive(LockPath(folder));
    QByteArray image;
    SettingsBlock current = block;
    // When the file can be read, its contents replace the in-memory copy, so changes written by
    // another process are kept; otherwise the change applies to block's current values.
    if (ReadSettingsFile(SettingsFilePath(folder), image)) {
        current = DecodeSettings(image);
        for (DownloadParams& params : current.downloadParams) {
            RepairParams(params);
        }
    }
    // A declined change writes nothing, but block still takes the file's current state.
    if (!change(current)) {
        block = current;
        return false;
    }
    // The save's outcome reaches the caller only through saveError; the method returns true and
    // updates block either way.
    SaveSettings(current, folder, saveError);
    block = current;
    return true;
}

bool LoadSettings(SettingsBlock& block, const QString& folder, QString* saveError) {
    const FileLock lock = FileLock::Exclusive(LockPath(folder));
    QByteArray image;
    const bool fileRead = ReadSettingsFile(SettingsFilePath(folder), image);
    // An unreadable file decodes from an empty image, so every field is zero before the repairs
    // and first-run defaults.
    block = DecodeSettings(fileRead ? image : QByteArray());
    for (DownloadParams& params : block.downloadParams) {
        RepairParams(params);
    }
    if (!fileRead) {
        ApplyFirstRunDefaults(block);
    }
    // Always written back, which creates a missing file and stores repaired values; the result
    // says only whether the file was read.
    SaveSettings(block, folder, saveError);
    return fileRead;
}

bool SaveSettings(const SettingsBlock& block, const QString& folder, QString* error) {
    // QSaveFile writes a temporary file and renames it on commit, so a failed save leaves the old
    // file as it was.
    QSaveFile file(SettingsFilePath(folder));
    const QByteArray image = EncodeSettings(block);
    bool written = file.open(QIODevice::WriteOnly);
    // A short write cancels, so commit then fails and nothing replaces the file.
    if (written && file.write(image) != image.size()) {
        file.cancelWriting();
        written = false;
    }
    // commit flushes, syncs and renames; it removes the temporary file on failure.
    written = written && file.commit();
    if (!written && error != nullptr) {
        *error = SettingsFilePath(folder) + QStringLiteral(": ") + file.errorString();
    }
    return written;
}

bool AddHistoryEntry(SettingsBlock& block, int which, const QString& text) {
    if (which != HISTORY_ADDRESSES && which != HISTORY_SAVE_FOLDERS) {
        return false;
    }
    // The limit matches putText, which keeps one unit for the terminator: a text of kHistoryUnits
    // units or more could not be stored whole.
    if (text.isEmpty() || text.size() >= kHistoryUnits) {
        return false;
    }
    auto& history = which == HISTORY_ADDRESSES ? block.addressHistory : block.savePathHistory;
    for (const QString& entry : history) {
        // A case-insensitive duplicate is rejected and the existing entry keeps its place.
        if (entry.compare(text, Qt::CaseInsensitive) == 0) {
            return false;
        }
    }
    // Shifts entries down one slot and drops the last: with three slots, [a, b, c] becomes [text,
    // a, b].
    for (int i = kHistoryEntries - 1; i > 0; --i) {
        history[i] = history[i - 1];
    }
    history[0] = text;
    return true;
}

SettingsBlock DefaultSettings() {
    // Gives the same values LoadSettings produces when no file can be read, without touching the
    // disk.
    SettingsBlock block = DecodeSettings(QByteArray());
    for (DownloadParams& params : block.downloadParams) {
        RepairParams(params);
    }
    ApplyFirstRunDefaults(block);
    return block;
}
