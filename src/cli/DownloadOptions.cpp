/*
 * Registers the download command-line options in four groups, reads them into a DownloadOptions or
 * AlbumChoice value with range and form checks, and folds that value into a kind's saving rules
 * and download parameters. Each Read function expects the options that the Add function of the
 * same groups registered, so both should get the same groups. Reading stops at the first bad
 * value, prints one Complain message and returns false. Unset values stay empty optionals, so
 * ApplyRules keeps the settings' values for them. CheckRules and ChooseAlbums repeat the checks
 * that need the settings or the fetched album list.
 */
#include "cli/DownloadOptions.h"

#include "cli/CliText.h"
#include "net/ProxyRule.h"
#include "net/RequestPacing.h"
#include "net/URLSource2.h"
#include "sources/SourceKinds.h"

#include <QRegularExpression>
#include <QUrl>

#include <climits>
#include <cmath>

namespace {

// The option bits a run can switch on (--NAME) and off (--no-NAME).
struct OptionBit {
    const char* name;
    uint16_t bit;
};
// Each entry yields a pair of options, --NAME and --no-NAME, in both AddRuleOptions and
// ReadRuleOptions, so an entry here is enough to offer and read a bit.
const OptionBit kOptionBits[] = {
    {"list-only", OPT_LIST_ONLY},       {"skip-downloaded", OPT_SKIP_DOWNLOADED},
    {"source-names", OPT_SOURCE_NAMES}, {"fix-format", OPT_FIX_FORMAT},
    {"fix-order", OPT_FIX_ORDER},
};

// Help text of the plain --NAME option; a bit without a case gets an empty text.
QString OptionBitHelp(uint16_t bit) {
    switch (bit) {
        case OPT_LIST_ONLY:
            return Cli::tr("Write each album's address list (.lst) instead of downloading.");
        case OPT_SKIP_DOWNLOADED:
            return Cli::tr("Stop listing an album at the first picture of its previous download.");
        case OPT_SOURCE_NAMES:
            return Cli::tr("Write each picture's original name to the album's .txt file.");
        case OPT_FIX_FORMAT:
            return Cli::tr("Rename pictures to the extension their bytes show.");
        case OPT_FIX_ORDER:
            return Cli::tr("Give pictures file times that sort in album order.");
        default:
            return {};
    }
}

// ReadRuleOptions pairs these names by position with its fields array: filePrefix, fileSuffix,
// albumPrefix, albumSuffix, so the two orders must stay the same.
const char* const kTextFields[] = {"file-prefix", "file-suffix", "album-prefix", "album-suffix"};

void AddAlbumChoiceOptions(QCommandLineParser& parser) {
    // --albums has the default "all", so value() returns "all" when the option is left out, which
    // ReadAlbumChoice relies on.
    parser.addOptions({
        {QStringLiteral("albums"),
         Cli::tr("Albums by their numbers in the list: all (default), or N,N-M,..."),
         QStringLiteral("LIST"), QStringLiteral("all")},
        {QStringLiteral("match"),
         Cli::tr("Only albums whose names contain TEXT (letter case counts), as the window's "
                 "filter; with --albums, albums that meet both."),
         QStringLiteral("TEXT")},
    });
}

void AddRuleOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {QStringLiteral("defaults"),
         Cli::tr("Use the built-in naming rules, options and parameters instead of those in "
                 "soft.dat.")},
        {QStringLiteral("threads"), Cli::tr("Parallel requests, 1 to 15."), QStringLiteral("N")},
        {QStringLiteral("timeout"),
         Cli::tr("Seconds without progress before a picture fails, at least 10."),
         QStringLiteral("S")},
        {QStringLiteral("min-kb"), Cli::tr("Smallest picture kept, in KiB."), QStringLiteral("K")},
        {QStringLiteral("max-kb"),
         Cli::tr("Largest picture kept, in KiB (0: no limit; not below --min-kb)."),
         QStringLiteral("K")},
        {QStringLiteral("name-mode"),
         Cli::tr("File names from the picture's description, its sequence number, or its "
                 "address: desc, seq or url."),
         QStringLiteral("MODE")},
        {QStringLiteral("file-prefix"),
         Cli::tr("Text put before every file name (escape codes ?1 to ?9; at most 38 "
                 "characters)."),
         QStringLiteral("TEXT")},
        {QStringLiteral("file-suffix"),
         Cli::tr("Text put after every file name, before its extension (escape codes as "
                 "--file-prefix)."),
         QStringLiteral("TEXT")},
        {QStringLiteral("replace"),
         Cli::tr("Replace FROM by TO in file names; repeat for more (together at most 38 "
                 "characters on each side, no '|')."),
         QStringLiteral("FROM=TO")},
        {QStringLiteral("no-replace"), Cli::tr("Replace nothing in file names.")},
        {QStringLiteral("album-prefix"),
         Cli::tr("Text put before every album folder name (escape codes ?1, ?3, ?9)."),
         QStringLiteral("TEXT")},
        {QStringLiteral("album-suffix"),
         Cli::tr("Text put after every album folder name (escape codes ?1, ?3, ?9)."),
         QStringLiteral("TEXT")},
        {QStringLiteral("album-name-mode"),
         Cli::tr("Album folders named after the album (name), or none: every album's pictures "
                 "in one folder, unless --album-prefix or --album-suffix names one (none)."),
         QStringLiteral("MODE")},
    });
    // The --no-NAME help reuses the plain name, for example "Do not: fix-order.".
    for (const OptionBit& option : kOptionBits) {
        const QString name = QString::fromLatin1(option.name);
        parser.addOption({name, OptionBitHelp(option.bit)});
        parser.addOption({QStringLiteral("no-") + name, Cli::tr("Do not: %1.").arg(name)});
    }
}

void AddRequestOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {QStringLiteral("limit-rate"),
         Cli::tr("Receive at most RATE bytes per second, all transfers together (K and M "
                 "suffixes: 500K, 2M)."),
         QStringLiteral("RATE")},
        {QStringLiteral("sleep-request"),
         Cli::tr("Start two requests to one host at least SECONDS apart (0.5 allowed); the "
                 "number of parallel requests still holds."),
         QStringLiteral("SECONDS")},
        {QStringLiteral("proxy"),
         Cli::tr("Send every request through this proxy (http://HOST:PORT, socks5h://...), "
                 "whatever the environment says."),
         QStringLiteral("URL")},
        {QStringLiteral("user-agent"),
         Cli::tr("The User-Agent text of every request (default: a desktop browser's)."),
         QStringLiteral("TEXT")},
    });
}

void AddOutputOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {QStringLiteral("simulate"),
         Cli::tr("List and name the pictures, print the path each would be saved under on "
                 "standard output, and fetch and write nothing.")},
        {QStringLiteral("json"),
         Cli::tr("Print JSON Lines on standard output: one object per picture and per album "
                 "as they end, the summary last.")},
    });
}

// A number option within its range; false after a message.
bool ReadNumber(const QCommandLineParser& parser, const char* command, const char* name, int low,
                int high, std::optional<uint16_t>& target) {
    const QString key = QString::fromLatin1(name);
    if (!parser.isSet(key)) {
        return true;
    }
    bool ok = false;
    // Spaces around the number are dropped, and a text that is not a whole number sets ok to
    // false, so "abc" and "1.5" are both refused; --threads 16 is above 15 and gets the message.
    const int value = parser.value(key).trimmed().toInt(&ok);
    if (!ok || value < low || value > high) {
        Complain(command, Cli::tr("--%1 must be a number from %2 to %3")
                              .arg(QLatin1String(name))
                              .arg(low)
                              .arg(high));
        return false;
    }
    // The cast loses no bits because every caller here passes a high of at most 65535.
    target = static_cast<uint16_t>(value);
    return true;
}

// One of the words of a mode option; false after a message.
bool ReadMode(const QCommandLineParser& parser, const char* command, const char* name,
              const QStringList& words, std::optional<uint8_t>& target) {
    const QString key = QString::fromLatin1(name);
    if (!parser.isSet(key)) {
        return true;
    }
    // The stored mode is the word's position in words: desc 0, seq 1, url 2, and name 0, none 1.
    // The comparison is exact, letter case included.
    const qsizetype mode = words.indexOf(parser.value(key).trimmed());
    if (mode < 0) {
        Complain(command, Cli::tr("--%1 is one of: %2")
                              .arg(QLatin1String(name), words.join(QStringLiteral(", "))));
        return false;
    }
    target = static_cast<uint8_t>(mode);
    return true;
}

// True when the text has at most kRuleFieldLength (38) characters; otherwise prints the option and
// both lengths and returns false.
bool FitsField(const char* command, const QString& option, const QString& text) {
    if (text.size() <= kRuleFieldLength) {
        return true;
    }
    Complain(command, Cli::tr("%1 is %2 characters long: the naming rules keep at most %3 (as "
                              "the naming dialog does)")
                          .arg(option)
                          .arg(text.size())
                          .arg(kRuleFieldLength));
    return false;
}

bool ReadReplacements(const QCommandLineParser& parser, const char* command, DownloadOptions& out) {
    const QStringList pairs = parser.values(QStringLiteral("replace"));
    // --no-replace stores empty strings on both sides, which, unlike unset optionals, do override
    // the settings' texts in ApplyRules.
    if (parser.isSet(QStringLiteral("no-replace"))) {
        if (!pairs.isEmpty()) {
            Complain(command, Cli::tr("--replace and --no-replace exclude each other"));
            return false;
        }
        out.replaceFrom = QString();
        out.replaceTo = QString();
        return true;
    }
    // Without --replace both sides stay unset and the settings' replacements are kept.
    if (pairs.isEmpty()) {
        return true;
    }
    QStringList from;
    QStringList to;
    for (const QString& pair : pairs) {
        // Only the first '=' splits, so "a=b=c" replaces "a" by "b=c", and a TO may be empty.
        // indexOf gives -1 with no '=' and 0 with an empty FROM, and equals <= 0 refuses both.
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals <= 0 || pair.contains(QLatin1Char('|'))) {
            Complain(command, Cli::tr("--replace takes FROM=TO with a FROM that is not empty and "
                                      "no '|' (given: %1)")
                                  .arg(pair));
            return false;
        }
        from << pair.left(equals);
        to << pair.mid(equals + 1);
    }
    // The pairs are joined by '|', which is why '|' is refused inside them: "--replace a=b
    // --replace c=" gives "a|c" and "b|". The 38-character limit applies to each joined side,
    // separators included.
    out.replaceFrom = from.join(QLatin1Char('|'));
    out.replaceTo = to.join(QLatin1Char('|'));
    return FitsField(command, Cli::tr("The FROM texts of --replace"), *out.replaceFrom) &&
           FitsField(command, Cli::tr("The TO texts of --replace"), *out.replaceTo);
}

bool ReadRuleOptions(const QCommandLineParser& parser, const char* command, DownloadOptions& out) {
    // Checks run in this order and stop at the first failure, so only one message is printed. The
    // min-kb against max-kb test is left to CheckRules, which also sees the settings' values.
    if (!ReadNumber(parser, command, "threads", 1, 15, out.threads) ||
        !ReadNumber(parser, command, "timeout", 10, 65535, out.timeout) ||
        !ReadNumber(parser, command, "min-kb", 0, 65535, out.minKb) ||
        !ReadNumber(parser, command, "max-kb", 0, 65535, out.maxKb) ||
        !ReadMode(parser, command, "name-mode",
                  {QStringLiteral("desc"), QStringLiteral("seq"), QStringLiteral("url")},
                  out.fileNameMode) ||
        !ReadMode(parser, command, "album-name-mode",
                  {QStringLiteral("name"), QStringLiteral("none")}, out.albumNameMode)) {
        return false;
    }
    // Pointers to the four text fields, in the order of kTextFields.
    std::optional<QString>* const fields[] = {&out.filePrefix, &out.fileSuffix, &out.albumPrefix,
                                              &out.albumSuffix};
    for (size_t i = 0; i < std::size(kTextFields); ++i) {
        const QString key = QString::fromLatin1(kTextFields[i]);
        if (parser.isSet(key)) {
            *fields[i] = parser.value(key);
            if (!FitsField(command, QStringLiteral("--") + key, **fields[i])) {
                return false;
            }
        }
    }
    if (!ReadReplacements(parser, command, out)) {
        return false;
    }
    for (const OptionBit& option : kOptionBits) {
        const QString name = QString::fromLatin1(option.name);
        const bool on = parser.isSet(name);
        const bool off = parser.isSet(QStringLiteral("no-") + name);
        // Both forms of one bit are refused together, so no bit reaches ApplyRules as both set and
        // cleared.
        if (on && off) {
            Complain(command, Cli::tr("--%1 and --no-%1 exclude each other").arg(name));
            return false;
        }
        // The bits are added with |=, so bits already in out are kept.
        out.setBits |= on ? option.bit : 0;
        out.clearBits |= off ? option.bit : 0;
    }
    out.defaults = parser.isSet(QStringLiteral("defaults"));
    return true;
}

bool ReadProxy(const QString& text, QByteArray& out) {
    static const QStringList schemes = {QStringLiteral("http"),   QStringLiteral("https"),
                                        QStringLiteral("socks4"), QStringLiteral("socks4a"),
                                        QStringLiteral("socks5"), QStringLiteral("socks5h")};
    const QString value = text.trimmed();
    if (value.isEmpty() || value.contains(QRegularExpression(QStringLiteral("[\\s\\x00-\\x1f]")))) {
        return false;
    }
    const QString withScheme =
        value.contains(QLatin1String("://")) ? value : QStringLiteral("http://") + value;
    const QUrl url(withScheme, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !schemes.contains(url.scheme().toLower())) {
        return false;
    }
    out = value.toUtf8();
    return true;
}

bool ReadRequestOptions(const QCommandLineParser& parser, const char* command,
                        DownloadOptions& out) {
    if (parser.isSet(QStringLiteral("limit-rate"))) {
        // ParseRate refuses anything below 1K, a bare "500" included.
        const std::optional<qint64> rate = ParseRate(parser.value(QStringLiteral("limit-rate")));
        if (!rate) {
            Complain(command, Cli::tr("--limit-rate is a rate in bytes per second of at least 1K, "
                                      "with an optional K or M (500K, 2M)"));
            return false;
        }
        out.limitRate = *rate;
    }
    if (parser.isSet(QStringLiteral("sleep-request"))) {
        const std::optional<std::chrono::milliseconds> pause =
            ParseSeconds(parser.value(QStringLiteral("sleep-request")));
        if (!pause) {
            Complain(command, Cli::tr("--sleep-request is a number of seconds from 0 to 3600"));
            return false;
        }
        out.sleepRequest = *pause;
    }
    // A false from ReadProxy covers both a malformed address and an unsupported scheme, with one
    // message for both.
    if (parser.isSet(QStringLiteral("proxy")) &&
        !ReadProxy(parser.value(QStringLiteral("proxy")), out.proxy)) {
        Complain(command, Cli::tr("--proxy is a proxy address such as http://HOST:PORT or "
                                  "socks5h://HOST:PORT"));
        return false;
    }
    if (parser.isSet(QStringLiteral("user-agent"))) {
        const QString agent = parser.value(QStringLiteral("user-agent"));
        // One to 512 characters from space to tilde. A text of spaces only matches the pattern and
        // is refused by the trimmed check. Because the text is all ASCII, toLatin1 keeps every
        // character.
        static const QRegularExpression printable(QStringLiteral("^[\\x20-\\x7e]{1,512}$"));
        if (!printable.match(agent).hasMatch() || agent.trimmed().isEmpty()) {
            Complain(command, Cli::tr("--user-agent is a text of printable ASCII characters (at "
                                      "most 512)"));
            return false;
        }
        out.userAgent = agent.toLatin1();
    }
    return true;
}

}  // namespace

// Adds only the groups whose bits are set; kAlbumChoiceOptions is read by ReadAlbumChoice, the
// other three by ReadDownloadOptions.
void AddDownloadOptions(QCommandLineParser& parser, unsigned groups) {
    if (groups & kAlbumChoiceOptions) {
        AddAlbumChoiceOptions(parser);
    }
    if (groups & kRuleOptions) {
        AddRuleOptions(parser);
    }
    if (groups & kRequestOptions) {
        AddRequestOptions(parser);
    }
    if (groups & kOutputOptions) {
        AddOutputOptions(parser);
    }
}

bool ReadDownloadOptions(const QCommandLineParser& parser, const char* command,
                         DownloadOptions& out, unsigned groups) {
    // Rule options are read first because the output check below uses the setBits they fill.
    if ((groups & kRuleOptions) && !ReadRuleOptions(parser, command, out)) {
        return false;
    }
    if ((groups & kRequestOptions) && !ReadRequestOptions(parser, command, out)) {
        return false;
    }
    if (groups & kOutputOptions) {
        out.simulate = parser.isSet(QStringLiteral("simulate"));
        out.json = parser.isSet(QStringLiteral("json"));
        // Only an explicit --list-only is refused here; a list-only bit from the settings is
        // cleared instead by ApplyRules when simulating.
        if (out.simulate && (out.setBits & OPT_LIST_ONLY)) {
            Complain(command, Cli::tr("--simulate plans the pictures a download saves: it "
                                      "excludes --list-only"));
            return false;
        }
    }
    return true;
}

bool ReadAlbumChoice(const QCommandLineParser& parser, const char* command, AlbumChoice& out) {
    // The count INT_MAX makes ParseAlbumList check only the form. Numbers beyond the list are
    // refused later by ChooseAlbums, once the list is known.
    out.albums = parser.value(QStringLiteral("albums")).trimmed();
    if (!ParseAlbumList(out.albums, INT_MAX)) {
        Complain(command, Cli::tr("--albums is all, or album numbers and ranges from 1 such as "
                                  "1,3-5"));
        return false;
    }
    if (parser.isSet(QStringLiteral("match"))) {
        out.match = parser.value(QStringLiteral("match"));
        // An empty --match would take every album, so it is refused rather than ignored.
        if (out.match->isEmpty()) {
            Complain(command, Cli::tr("--match needs a text (leave it out to take every album)"));
            return false;
        }
    }
    return true;
}

void ApplyRules(const DownloadOptions& o, SaveRules& rules, DownloadParams& params) {
    // With --defaults, the built-in rules and parameters of kBaiduKind replace both inputs,
    // whatever kind they came from; each set option then overrides its field.
    if (o.defaults) {
        const SettingsBlock defaults = DefaultSettings();
        rules = defaults.saveRules[kBaiduKind];
        params = defaults.downloadParams[kBaiduKind];
    }
    params.threadCount = o.threads.value_or(params.threadCount);
    params.timeoutSec = o.timeout.value_or(params.timeoutSec);
    params.minSizeKb = o.minKb.value_or(params.minSizeKb);
    params.maxSizeKb = o.maxKb.value_or(params.maxSizeKb);
    rules.filePrefix = o.filePrefix.value_or(rules.filePrefix);
    rules.fileSuffix = o.fileSuffix.value_or(rules.fileSuffix);
    rules.replaceFrom = o.replaceFrom.value_or(rules.replaceFrom);
    rules.replaceTo = o.replaceTo.value_or(rules.replaceTo);
    rules.albumPrefix = o.albumPrefix.value_or(rules.albumPrefix);
    rules.albumSuffix = o.albumSuffix.value_or(rules.albumSuffix);
    rules.fileNameMode = o.fileNameMode.value_or(rules.fileNameMode);
    rules.albumNameMode = o.albumNameMode.value_or(rules.albumNameMode);
    // Bits are set before they are cleared. OPT_OPEN_FOLDER is then cleared in every case, and
    // OPT_LIST_ONLY when simulating, even if the settings had them on.
    rules.optionFlags |= o.setBits;
    rules.optionFlags &= static_cast<uint16_t>(~o.clearBits);
    rules.optionFlags &= static_cast<uint16_t>(~OPT_OPEN_FOLDER);  // a terminal opens nothing
    if (o.simulate) {
        rules.optionFlags &= static_cast<uint16_t>(~OPT_LIST_ONLY);  // the pictures are planned
    }
}

bool CheckRules(const DownloadOptions& options, const SettingsBlock& settings, int kind,
                const char* command) {
    // Works on copies of the kind's rules and parameters, so settings is not changed, and kind
    // must be a valid index into both arrays.
    SaveRules rules = settings.saveRules[static_cast<size_t>(kind)];
    DownloadParams params = settings.downloadParams[static_cast<size_t>(kind)];
    ApplyRules(options, rules, params);
    // A maxSizeKb of 0 means no limit and skips the test; a minimum of 500 with a maximum of 100
    // is refused.
    if (params.maxSizeKb != 0 && params.minSizeKb > params.maxSizeKb) {
        Complain(command, Cli::tr("the smallest picture kept (%1 KiB) is larger than the largest "
                                  "(%2 KiB): every picture would be left out (see --min-kb, "
                                  "--max-kb and the window's download parameters)")
                              .arg(params.minSizeKb)
                              .arg(params.maxSizeKb));
        return false;
    }
    return true;
}

void ApplyDownloadOptions(const DownloadOptions& options, DownloadJobInputs& inputs) {
    // The rules and parameters in inputs are changed in place, on top of what they already hold.
    ApplyRules(options, inputs.rules, inputs.params);
    inputs.simulate = options.simulate;
    if (options.simulate) {
        // Nothing is handed over or written: the pictures are only planned.
        inputs.aria2 = {};
        inputs.aria2Input.clear();
    }
}

void ApplyRequestOptions(const DownloadOptions& options) {
    // All four values are passed on as they are, empty and zero ones included.
    SetProxyOverride(options.proxy);
    SetUserAgentText(options.userAgent);
    SetRateLimit(options.limitRate);
    SetRequestSpacing(options.sleepRequest);
}

std::optional<QList<int>> ChooseAlbums(const AlbumChoice& choice, const AlbumList& albums,
                                       const char* command) {
    const int count = albums.size();
    // The range is checked here against the real count: with 3 albums, "2-4" is refused even when
    // --match would have dropped the fourth album.
    std::optional<QList<int>> chosen = ParseAlbumList(choice.albums, count);
    if (!chosen) {
        Complain(command, Cli::tr("--albums must list numbers from 1 to %1 (the albums "
                                  "listed)")
                              .arg(count));
        return std::nullopt;
    }
    if (choice.match) {
        // The name filter is a case-sensitive contains and keeps the list order. It can leave an
        // empty list, which is returned as a value, not as nullopt.
        chosen->removeIf(
            [&](int index) { return !albums.at(index).strName.contains(*choice.match); });
    }
    return chosen;
}

std::optional<qint64> ParseRate(const QString& text) {
    // A number with an optional fraction and at most one unit letter in any case, with spaces
    // allowed around them. Units are powers of 1024, and G is accepted although the message names
    // only K and M.
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)\\s*([kKmMgG]?)\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    double value = match.captured(1).toDouble();
    const QString unit = match.captured(2).toLower();
    value *= unit == QLatin1String("k")   ? 1024.0
             : unit == QLatin1String("m") ? 1024.0 * 1024
             : unit == QLatin1String("g") ? 1024.0 * 1024 * 1024
                                          : 1.0;
    // Results below 1024 bytes per second are refused, so "1K" gives 1024, "1.5K" gives 1536 and
    // "2M" gives 2097152. The cast drops any fraction of a byte.
    if (!std::isfinite(value) || value < 1024 || value > 1e15) {
        return std::nullopt;
    }
    return static_cast<qint64>(value);
}

std::optional<std::chrono::milliseconds> ParseSeconds(const QString& text) {
    // The pattern allows no sign, so negative seconds never pass.
    static const QRegularExpression form(QStringLiteral("^\\s*\\d+(?:\\.\\d+)?\\s*$"));
    if (!form.match(text).hasMatch()) {
        return std::nullopt;
    }
    const double seconds = text.trimmed().toDouble();
    if (seconds > 3600) {
        return std::nullopt;
    }
    // Rounded to the nearest millisecond: "0.5" gives 500 ms, "0.0004" gives 0, and "3600.1" was
    // refused above.
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

// Turns "all" or a comma list of 1-based numbers and ranges into 0-based indexes in first-seen
// order, without duplicates: "2,1-3" with count 5 gives 1, 0, 2. A malformed part, a 0, a reversed
// range or a number above count makes the whole list fail. A count of INT_MAX checks only the form
// and returns an empty list, for "all" too.
std::optional<QList<int>> ParseAlbumList(const QString& text, int count) {
    QList<int> indexes;
    if (text == QLatin1String("all")) {
        for (int i = 0; i < count && count != INT_MAX; ++i) {
            indexes.append(i);
        }
        return indexes;
    }
    for (const QString& part : text.split(u',')) {
        const QStringList ends = part.split(u'-');
        bool okFirst = false;
        bool okLast = ends.size() == 1;
        const int first = ends[0].trimmed().toInt(&okFirst);
        const int last = ends.size() == 2 ? ends[1].trimmed().toInt(&okLast) : first;
        // An empty part, as in "1,,2" or "3-", fails toInt, and "1-2-3" splits into three ends and
        // fails the size test. With count 0 every number is above count.
        if (!okFirst || !okLast || ends.size() > 2 || first < 1 || last < first || last > count) {
            return std::nullopt;
        }
        if (count == INT_MAX) {
            continue;  // only the form is checked
        }
        for (int n = first; n <= last; ++n) {
            if (!indexes.contains(n - 1)) {
                indexes.append(n - 1);
            }
        }
    }
    return indexes;
}
