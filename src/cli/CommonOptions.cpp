/*
 * Holds the steps a command of quorvix-cli runs through, in the order the download command uses
 * them. AddCommonOptions registers the shared options, and ParseCommand parses them and handles
 * --help. ReadCommonOptions checks their values, and CheckAddress refuses unusable addresses
 * before any request. ApplyCommonOptions pushes the values into a CliSession, and
 * ListingExitStatus turns a finished listing into an exit status. Each check reports through
 * Complain or PrintError and tells the caller whether to stop: -1 from the int-returning ones
 * means carry on. The CA file and the cookie store are shared state reached through free functions
 * and CookieShare's static calls, so applying the options changes them for the whole run.
 */
#include "cli/CommonOptions.h"

#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/Session.h"
#include "cli/StandardOutput.h"
#include "cli/TerminalText.h"
#include "net/CaCertificates.h"
#include "net/CookieShare.h"
#include "net/NetscapeCookie.h"
#include "net/RetryPolicy.h"
#include "sources/SourceKinds.h"

#include <QFile>
#include <QFileInfo>

// Codes 0 to 5 follow the CliExit values; 130 and 143 are not in that enum. The table is
// translated, unlike the lines scripts read.
QString ExitStatusHelp() {
    return Cli::tr(
        "Exit status:\n"
        "  0    done: everything listed was saved, or skipped by the skip rule or the size\n"
        "       filter, or there was nothing new\n"
        "  1    usage or setup error: a bad option, an unusable save folder, a file or program\n"
        "       that cannot be used, an address of no known form, output that cannot be\n"
        "       written (standard output, --json, --aria2-input)\n"
        "  2    the address lists no album\n"
        "  3    some pictures were not saved, or a file in an album folder could not be\n"
        "       written\n"
        "  4    a page needed for the listing could not be fetched, or an album needs a login\n"
        "       that was not given: the download is incomplete (wins over 3 and 2)\n"
        "  5    the address belongs to a recognised service that has no lister\n"
        "  130  interrupted by SIGINT, 143 by SIGTERM (the job stopped as by the stop command)\n");
}

// The third name, help-all, belongs to the same option, so isSet("help") in ParseCommand is true
// for -h, --help and --help-all alike, and all three print the same text.
void AddCommonOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {QStringLiteral("settings-dir"),
         Cli::tr("Folder of soft.dat and the cookie file (default: soft.dat in the current "
                 "folder, else ~/.config/quorvix)."),
         QStringLiteral("DIR")},
        {QStringLiteral("cookies"),
         Cli::tr("Import a Netscape cookies.txt (as browsers export it) into the kept cookie "
                 "store first, as a login in the window would; the cookies are kept for later "
                 "runs."),
         QStringLiteral("FILE")},
        {QStringLiteral("ca-certificate"),
         Cli::tr("Trust the CAs of this PEM file besides the system's, for a proxy that "
                 "re-signs the connections it carries (default: $QUORVIX_CA_BUNDLE)."),
         QStringLiteral("FILE")},
        {QStringLiteral("retries"),
         Cli::tr("Tries after the first for a request that failed on the way: a connection "
                 "failure, reset or time-out, a 5xx answer (0 to 10, default 3)."),
         QStringLiteral("N")},
        {{QStringLiteral("q"), QStringLiteral("quiet")},
         Cli::tr("Print only errors and the summary.")},
        {{QStringLiteral("v"), QStringLiteral("verbose")},
         Cli::tr("Print each request and its outcome (cookies shown as ***).")},
        {{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("help-all")},
         Cli::tr("Show this help.")},
    });
}

// Fills out field by field and stops at the first bad value, so later fields are left as they were
// when it returns false. Unset string options come back empty, which UseCaCertificateFile and
// ApplyCommonOptions treat as not given.
bool ReadCommonOptions(const QCommandLineParser& parser, const char* command, CommonOptions& out) {
    out.settingsDir = parser.value(QStringLiteral("settings-dir"));
    out.cookies = parser.value(QStringLiteral("cookies"));
    out.caCertificate = parser.value(QStringLiteral("ca-certificate"));
    out.quiet = parser.isSet(QStringLiteral("quiet"));
    out.verbose = parser.isSet(QStringLiteral("verbose"));
    // Checked before --retries, so a run with both problems reports only this one.
    if (out.quiet && out.verbose) {
        Complain(command, Cli::tr("--quiet and --verbose exclude each other"));
        return false;
    }
    // Set to the default first, so an unset --retries never leaves a value already held in the
    // caller's struct.
    out.retries = kDefaultRetries;
    if (parser.isSet(QStringLiteral("retries"))) {
        bool ok = false;
        // toInt sets ok to false for text such as "3x" or an empty value; "-1" parses but fails
        // the range test, as does any number above kMostRetries.
        out.retries = parser.value(QStringLiteral("retries")).toInt(&ok);
        if (!ok || out.retries < 0 || out.retries > kMostRetries) {
            Complain(command, Cli::tr("--retries must be a number from 0 to %1").arg(kMostRetries));
            return false;
        }
    }
    return true;
}

// QCommandLineParser::parse treats the first element as the program name, and the command word is
// already removed, so "--save D URL" for download is parsed as "quorvix-cli --save D URL".
int ParseCommand(QCommandLineParser& parser, const QStringList& arguments, const QString& usage) {
    if (!parser.parse(QStringList{QStringLiteral("quorvix-cli")} + arguments)) {
        PrintError(Cli::tr("quorvix-cli: %1 (see --help)").arg(parser.errorText()));
        return EXIT_USAGE;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // Qt's own first line names the program without its command: ours replaces it.
        QString help = parser.helpText();
        // Drops everything up to the first newline; with no newline, indexOf gives -1 and mid(0)
        // keeps the whole text.
        help = help.mid(help.indexOf(QLatin1Char('\n')) + 1);
        // The help goes to standard output: the command's own usage line, a blank line, Qt's
        // option list, then the exit-status table.
        StandardOutput::Write((Cli::tr("Usage: %1").arg(usage) + QStringLiteral("\n\n") + help +
                               QLatin1Char('\n') + ExitStatusHelp())
                                  .toUtf8());
        return EXIT_DONE;
    }
    // -1 tells the caller to go on; any value from 0 up is the exit status to return at once.
    return -1;
}

namespace {

// Makes the named CA file (or QUORVIX_CA_BUNDLE's) the one the fetches trust besides the
// system's; false, after a message, when it cannot be read: every https request would fail.
bool UseCaCertificateFile(const QString& option, const char* command) {
    // A given option replaces the file CaCertificateFile reports, made absolute so a relative path
    // keeps naming the same file; without it, whatever CaCertificateFile already holds is used.
    if (!option.isEmpty()) {
        SetCaCertificateFile(QFileInfo(option).absoluteFilePath());
    }
    const QString path = CaCertificateFile();
    // No file from either source: only the system's CAs apply.
    if (path.isEmpty()) {
        return true;
    }
    // Only checks that the file opens for reading; its contents are not parsed here.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The message names where the path came from, the option when given or else the
        // environment variable, so the user knows which one to correct.
        Complain(command, Cli::tr("cannot read the CA certificates %1 (%2): %3")
                              .arg(path,
                                   option.isEmpty() ? QStringLiteral("QUORVIX_CA_BUNDLE")
                                                    : QStringLiteral("--ca-certificate"),
                                   file.errorString()));
        return false;
    }
    return true;
}

// Appended to refusals so the message shows the forms that do work.
QString WorkingForms() {
    return Cli::tr(
        "these addresses list albums:\n"
        "  https://tieba.baidu.com/photo/g?kw=FORUM (or .../f?kw=FORUM)\n"
        "  https://tieba.baidu.com/photo/p?kw=FORUM&tid=POST\n"
        "  https://xiangce.baidu.com/u/USER\n"
        "  (http:// works as well)");
}

// The services in the order of the source kinds.
QString ServiceName(int kind) {
    // Each case wraps a fixed name in Cli::tr so it gets translated; kinds past these cases fall
    // back to the display text of the source-kind table.
    switch (kind) {
        case 0:
            return Cli::tr("QQ albums");
        case 1:
            return Cli::tr("Baidu albums and Tieba");
        case 2:
            return Cli::tr("NetEase albums");
        case 3:
            return Cli::tr("Renren albums");
        case 4:
            return Cli::tr("Sina Weibo albums");
        case 5:
            return Cli::tr("56 albums");
        case 6:
            return Cli::tr("POCO albums");
        case 7:
            return Cli::tr("Yupoo albums");
        case 8:
            return Cli::tr("51 albums");
        case 9:
            return Cli::tr("ZOL albums");
        case 10:
            return Cli::tr("PChome albums");
        case 11:
            return Cli::tr("Taobao, Tmall and 1688");
        case 12:
            return Cli::tr("Moko albums");
        case 13:
            return Cli::tr("Babytree albums");
        case 14:
            return Cli::tr("PConline albums");
        case 15:
            return Cli::tr("Hupu albums");
        default:
            return SourceKinds().value(kind).displayText;
    }
}

// Prints the refusal and always yields EXIT_UNSUPPORTED, so callers can return its result
// directly.
int UnsupportedService(int kind, const char* command) {
    Complain(command, Cli::tr("addresses of %1 are recognised but not supported yet: only the "
                              "Baidu photo albums and Tieba forums can be listed")
                          .arg(ServiceName(kind)));
    return EXIT_UNSUPPORTED;
}

}  // namespace

// Makes the anonymous-namespace lookup reachable from other files.
QString ServiceNameOf(int kind) {
    return ServiceName(kind);
}

bool ApplyCommonOptions(const CommonOptions& options, CliSession& session, const char* command) {
    // quiet and verbose never both hold here, since ReadCommonOptions refuses that pair.
    session.view.SetVerbosity(options.quiet     ? TerminalView::Verbosity::Quiet
                              : options.verbose ? TerminalView::Verbosity::Verbose
                                                : TerminalView::Verbosity::Normal);
    session.harvest->retries = options.retries;
    // The CA file is checked before the cookie import, so a bad CA file stops the run before the
    // kept cookie store is written.
    if (!UseCaCertificateFile(options.caCertificate, command)) {
        return false;
    }
    if (options.cookies.isEmpty()) {
        return true;
    }
    QString error;
    const int taken = ImportCookieFile(options.cookies, error);
    if (taken < 0) {
        // Complain passes its whole text through TerminalSafe, so the path and reason need no
        // separate treatment here.
        Complain(command, Cli::tr("cannot import %1: %2").arg(options.cookies, error));
        return false;
    }
    if (!options.quiet) {
        // PrintError writes its text as given, so the user-supplied path is made terminal-safe
        // here explicitly.
        PrintError(
            Cli::tr("%1 cookies imported from %2").arg(taken).arg(TerminalSafe(options.cookies)));
    }
    return true;
}

// Accepted cookies go into CookieShare one at a time, and the store is saved once at the end; -1
// comes both from an unreadable file and from a failed save, with error set for the message.
int ImportCookieFile(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return -1;
    }
    int taken = 0;
    // Splits on '\n' only. Lines FromNetscapeLine gives no cookie for are skipped and not counted,
    // and a cookie repeated in the file counts each time it is accepted.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (const std::optional<StoredCookie> cookie = FromNetscapeLine(line)) {
            CookieShare::SetCookie(*cookie);
            ++taken;
        }
    }
    if (!CookieShare::SaveCookies()) {
        error = Cli::tr("the kept cookie file cannot be written");
        return -1;
    }
    return taken;
}

int CheckAddress(const QString& address, const char* command) {
    switch (JudgeAddressForm(address)) {
        case AddressForm::NoScheme:
            Complain(command,
                     Cli::tr("an address starts with http:// or https://; %1").arg(WorkingForms()));
            return EXIT_USAGE;
        case AddressForm::OtherService:
            // The trimmed address is used to find the host's source kind, so surrounding spaces do
            // not hide the service.
            return UnsupportedService(ServiceOfHost(address.trimmed()), command);
        case AddressForm::PostLink:
            Complain(command, Cli::tr("this is a forum post's own page: open the post's "
                                      "pictures and give the address of that page,\n"
                                      "  https://tieba.baidu.com/photo/p?kw=FORUM&tid=POST"));
            return EXIT_USAGE;
        case AddressForm::UnknownForm:
            Complain(command, Cli::tr("not an address that lists albums; %1").arg(WorkingForms()));
            return EXIT_USAGE;
        case AddressForm::Listable:
            break;
    }
    return -1;
}

// The order decides the status: a refused address first, then an unsupported service, then an
// empty listing. With zero albums, a failed page gives EXIT_INCOMPLETE, since 4 wins over 2;
// otherwise it gives EXIT_NOTHING. Any album listed gives -1 even after a failed page, and the
// caller's later status then accounts for listing.failure.
int ListingExitStatus(const ListingSummary& summary, const char* command) {
    if (summary.refused) {
        Complain(command, Cli::tr("not an address that lists albums; %1").arg(WorkingForms()));
        return EXIT_USAGE;
    }
    if (summary.unsupportedKind >= 0) {
        return UnsupportedService(summary.unsupportedKind, command);
    }
    if (summary.albums == 0) {
        return summary.failure ? EXIT_INCOMPLETE : EXIT_NOTHING;
    }
    return -1;
}
