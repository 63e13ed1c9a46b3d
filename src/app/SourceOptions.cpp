/*
 * Turns a watched source's SourceOptions into compact JSON and back. SourceOptionsText writes the
 * naming rules and download parameters as two nested objects beside the album-name filter, and
 * tags the document with the member "quorvix" set to 1. ParseSourceOptions accepts only a JSON
 * object that carries that tag. It reads every field leniently: a missing or wrongly typed text
 * becomes empty, a missing number becomes its lower bound, and everything is cut or clamped to
 * what the structures can hold.
 */
#include "app/SourceOptions.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

constexpr int kFieldUnits = 40;  // as the settings file keeps a naming field

// Returns at most the first 40 UTF-16 units of a text member, so a 50-unit prefix comes back as
// its first 40; a member that is absent or not a string gives an empty text.
QString Field(const QJsonObject& object, const char* name) {
    return object[QLatin1String(name)].toString().left(kFieldUnits);
}

// An absent or non-integer member reads as 0 before the clamp, so it lands on the lower bound: a
// missing threadCount becomes 1, and a timeoutSec of 5 becomes 10.
int Number(const QJsonObject& object, const char* name, int low, int high) {
    return std::clamp(object[QLatin1String(name)].toInt(), low, high);
}

}  // namespace

QString SourceOptionsText(const SourceOptions& options) {
    const SaveRules& r = options.rules;
    const DownloadParams& p = options.params;
    const QJsonObject rules{
        {QStringLiteral("filePrefix"), r.filePrefix},
        {QStringLiteral("fileSuffix"), r.fileSuffix},
        {QStringLiteral("replaceFrom"), r.replaceFrom},
        {QStringLiteral("replaceTo"), r.replaceTo},
        {QStringLiteral("albumPrefix"), r.albumPrefix},
        {QStringLiteral("albumSuffix"), r.albumSuffix},
        {QStringLiteral("optionFlags"), r.optionFlags},
        {QStringLiteral("fileNameMode"), r.fileNameMode},
        {QStringLiteral("albumNameMode"), r.albumNameMode},
    };
    const QJsonObject params{
        {QStringLiteral("minSizeKb"), p.minSizeKb},
        {QStringLiteral("maxSizeKb"), p.maxSizeKb},
        {QStringLiteral("threadCount"), p.threadCount},
        {QStringLiteral("timeoutSec"), p.timeoutSec},
    };
    const QJsonObject all{{QStringLiteral("quorvix"), 1},
                          {QStringLiteral("rules"), rules},
                          {QStringLiteral("params"), params},
                          {QStringLiteral("match"), options.match}};
    return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
}

std::optional<SourceOptions> ParseSourceOptions(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const QJsonObject all = document.object();
    // document.object() is empty for anything but an object, and a missing marker reads as 0, so
    // plain text, an array or another program's JSON all give nullopt.
    if (!document.isObject() || all[QStringLiteral("quorvix")].toInt() != 1) {
        return std::nullopt;
    }
    // Missing sections read as empty objects, so the options still parse, with every field at its
    // fallback.
    const QJsonObject rules = all[QStringLiteral("rules")].toObject();
    const QJsonObject params = all[QStringLiteral("params")].toObject();
    SourceOptions options;
    SaveRules& r = options.rules;
    r.filePrefix = Field(rules, "filePrefix");
    r.fileSuffix = Field(rules, "fileSuffix");
    r.replaceFrom = Field(rules, "replaceFrom");
    r.replaceTo = Field(rules, "replaceTo");
    r.albumPrefix = Field(rules, "albumPrefix");
    r.albumSuffix = Field(rules, "albumSuffix");
    r.optionFlags = static_cast<uint16_t>(Number(rules, "optionFlags", 0, 0xFFFF));
    r.fileNameMode = static_cast<uint8_t>(Number(rules, "fileNameMode", 0, 0xFF));
    r.albumNameMode = static_cast<uint8_t>(Number(rules, "albumNameMode", 0, 0xFF));
    DownloadParams& p = options.params;
    p.minSizeKb = static_cast<uint16_t>(Number(params, "minSizeKb", 0, 0xFFFF));
    p.maxSizeKb = static_cast<uint16_t>(Number(params, "maxSizeKb", 0, 0xFFFF));
    p.threadCount = static_cast<uint16_t>(Number(params, "threadCount", 1, 15));
    p.timeoutSec = static_cast<uint16_t>(Number(params, "timeoutSec", 10, 0xFFFF));
    options.match = all[QStringLiteral("match")].toString();
    return options;
}
