// quorvix-cli settings: the naming rules, download parameters and option bits that a download
// of a source kind would take from soft.dat, named as the download options name them.

#include "app/SettingsBlock.h"
#include "app/SettingsFolder.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/CommonOptions.h"
#include "cli/StandardOutput.h"
#include "cli/TerminalText.h"
#include "sources/SourceKinds.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace {

// The command name every complaint of this command is reported under.
constexpr char kCommand[] = "settings";

// The option bits with the names of their options.
const std::pair<const char*, uint16_t> kBits[] = {
    {"list-only", OPT_LIST_ONLY},       {"skip-downloaded", OPT_SKIP_DOWNLOADED},
    {"source-names", OPT_SOURCE_NAMES}, {"fix-format", OPT_FIX_FORMAT},
    {"fix-order", OPT_FIX_ORDER},       {"open-folder", OPT_OPEN_FOLDER},
};

// Any mode other than the source and address modes shows as "seq", unknown values included.
QString NameMode(uint8_t mode) {
    return mode == FILE_NAME_SOURCE    ? QStringLiteral("desc")
           : mode == FILE_NAME_ADDRESS ? QStringLiteral("url")
                                       : QStringLiteral("seq");
}

// Only ALBUM_NAME_ALBUM shows as "name"; every other value shows as "none".
QString AlbumNameMode(uint8_t mode) {
    return mode == ALBUM_NAME_ALBUM ? QStringLiteral("name") : QStringLiteral("none");
}

// The replacements as --replace pairs; a FROM without its TO replaces with nothing.
QList<std::pair<QString, QString>> Replacements(const SaveRules& rules) {
    QList<std::pair<QString, QString>> pairs;
    // An empty FROM list gives no pairs; without this check, splitting it would yield one pair of
    // empty strings.
    if (rules.replaceFrom.isEmpty()) {
        return pairs;
    }
    const QStringList from = rules.replaceFrom.split(QLatin1Char('|'));
    const QStringList to = rules.replaceTo.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < from.size(); ++i) {
        // value(i) gives an empty string past the end of the TO list: from "a|b|c" and to "x|y"
        // make (a,x), (b,y), (c,"").
        pairs.append({from[i], to.value(i)});
    }
    return pairs;
}

// The JSON holds one boolean per named option bit and also the raw optionFlags number, so bits
// that kBits does not name still show there. Strings go in as loaded, without TerminalSafe.
QByteArray AsJson(int kind, const QString& file, const SaveRules& rules,
                  const DownloadParams& params) {
    QJsonArray replace;
    for (const auto& [from, to] : Replacements(rules)) {
        replace.append(QJsonObject{{QStringLiteral("from"), from}, {QStringLiteral("to"), to}});
    }
    QJsonObject options;
    for (const auto& [name, bit] : kBits) {
        options.insert(QString::fromLatin1(name), (rules.optionFlags & bit) != 0);
    }
    const QJsonObject object{
        {QStringLiteral("kind"), kind},
        {QStringLiteral("service"), ServiceNameOf(kind)},
        {QStringLiteral("settingsFile"), file},
        {QStringLiteral("filePrefix"), rules.filePrefix},
        {QStringLiteral("fileSuffix"), rules.fileSuffix},
        {QStringLiteral("replace"), replace},
        {QStringLiteral("albumPrefix"), rules.albumPrefix},
        {QStringLiteral("albumSuffix"), rules.albumSuffix},
        {QStringLiteral("albumNameMode"), AlbumNameMode(rules.albumNameMode)},
        {QStringLiteral("nameMode"), NameMode(rules.fileNameMode)},
        {QStringLiteral("threads"), params.threadCount},
        {QStringLiteral("timeout"), params.timeoutSec},
        {QStringLiteral("minKb"), params.minSizeKb},
        {QStringLiteral("maxKb"), params.maxSizeKb},
        {QStringLiteral("options"), options},
        {QStringLiteral("optionFlags"), rules.optionFlags},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// The text form writes each replacement as FROM=TO joined by ", " and each named option bit as on
// or off.
QByteArray AsLines(int kind, const QString& file, const SaveRules& rules,
                   const DownloadParams& params) {
    QStringList replace;
    for (const auto& [from, to] : Replacements(rules)) {
        replace << from + QLatin1Char('=') + to;
    }
    QStringList lines = {
        QStringLiteral("kind: %1 (%2)").arg(kind).arg(ServiceNameOf(kind)),
        QStringLiteral("settings-file: %1").arg(file),
        QStringLiteral("file-prefix: %1").arg(rules.filePrefix),
        QStringLiteral("file-suffix: %1").arg(rules.fileSuffix),
        QStringLiteral("replace: %1").arg(replace.join(QStringLiteral(", "))),
        QStringLiteral("album-prefix: %1").arg(rules.albumPrefix),
        QStringLiteral("album-suffix: %1").arg(rules.albumSuffix),
        QStringLiteral("album-name-mode: %1").arg(AlbumNameMode(rules.albumNameMode)),
        QStringLiteral("name-mode: %1").arg(NameMode(rules.fileNameMode)),
        QStringLiteral("threads: %1").arg(params.threadCount),
        QStringLiteral("timeout: %1").arg(params.timeoutSec),
        QStringLiteral("min-kb: %1").arg(params.minSizeKb),
        QStringLiteral("max-kb: %1").arg(params.maxSizeKb),
    };
    for (const auto& [name, bit] : kBits) {
        lines << QStringLiteral("%1: %2").arg(QLatin1String(name), (rules.optionFlags & bit)
                                                                       ? QStringLiteral("on")
                                                                       : QStringLiteral("off"));
    }
    QByteArray text;
    for (const QString& line : lines) {
        // Every line, values from the settings file included, passes through TerminalSafe before
        // it reaches the terminal.
        text += TerminalSafe(line).toUtf8() + '\n';
    }
    return text;
}

}  // namespace

int RunSettingsCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Cli::tr("Show the naming rules, download parameters and options that a download of a\n"
                "source kind takes from soft.dat (what the window's menu sets), named as the\n"
                "download options name them. Options of a download change them for its run."));
    // --kind defaults to "1"; --settings-dir left empty lets ResolveSettingsFolder pick the
    // folder.
    parser.addOptions({
        {QStringLiteral("kind"),
         Cli::tr("The source kind, 0 to 15 (default 1: the Baidu albums and Tieba forums)."),
         QStringLiteral("N"), QStringLiteral("1")},
        {QStringLiteral("json"), Cli::tr("Print one JSON object instead of lines.")},
        {QStringLiteral("settings-dir"),
         Cli::tr("Folder of soft.dat (default: soft.dat in the current folder, else "
                 "~/.config/quorvix)."),
         QStringLiteral("DIR")},
        {{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("help-all")},
         Cli::tr("Show this help.")},
    });
    if (const int status =
            ParseCommand(parser, arguments, Cli::tr("quorvix-cli settings [options]"));
        status >= 0) {
        return status;
    }
    bool ok = false;
    // toInt fails on anything that is not a number; then the range is 0 to kSourceKindCount - 1,
    // which the indexes below rely on.
    const int kind = parser.value(QStringLiteral("kind")).toInt(&ok);
    if (!ok || kind < 0 || kind >= kSourceKindCount) {
        Complain(kCommand,
                 Cli::tr("--kind must be a number from 0 to %1").arg(kSourceKindCount - 1));
        return EXIT_USAGE;
    }
    // The kind is checked before the positional arguments, so a bad --kind is the complaint shown
    // when both are wrong.
    if (!parser.positionalArguments().isEmpty()) {
        Complain(kCommand, Cli::tr("takes no ADDRESS (see --help)"));
        return EXIT_USAGE;
    }
    const QString folder = ResolveSettingsFolder(parser.value(QStringLiteral("settings-dir")));
    SettingsBlock block;
    QString error;
    // A load error is reported, but the command still prints whatever the block holds and exits
    // EXIT_DONE.
    LoadSettings(block, folder, &error);  // as a download reads them
    if (!error.isEmpty()) {
        Complain(kCommand, error);
    }
    const SaveRules& rules = block.saveRules[static_cast<size_t>(kind)];
    const DownloadParams& params = block.downloadParams[static_cast<size_t>(kind)];
    // The file shown is the resolved folder joined with the settings file's name, as the output's
    // settings-file field.
    const QString file = folder + QLatin1String(kSettingsFileName);
    StandardOutput::Write(parser.isSet(QStringLiteral("json"))
                              ? AsJson(kind, file, rules, params)
                              : AsLines(kind, file, rules, params));
    return EXIT_DONE;
}
