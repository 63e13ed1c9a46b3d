/*
 * Runs the list command: it reads one address with the request and common options, lists that
 * page's albums through a CliSession, and prints them to standard output as tab-separated lines or
 * as one indented JSON array. The checks run in a fixed order: parse, read options, require
 * exactly one address, check it, then apply the options to the session before anything is fetched.
 * After the listing, an interrupt's exit status wins over the listing's own. A listing that ended
 * with a failure still prints what it found, but exits EXIT_INCOMPLETE.
 */
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/CommonOptions.h"
#include "cli/DownloadOptions.h"
#include "cli/Interrupts.h"
#include "cli/Session.h"
#include "cli/StandardOutput.h"
#include "cli/TerminalText.h"
#include "sources/PageFetch.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Each row is the 1-based number padded to four digits, the name passed through TerminalSafe, the
// formatted count and the remark, separated by tabs; the third album starts "0003\t". All rows are
// gathered first and sent in a single StandardOutput::Write.
void PrintTable(const AlbumList& albums) {
    QByteArray table;
    for (int i = 0; i < albums.size(); ++i) {
        const ST_PERLISTRECORD album = albums.at(i);
        const QString line = QStringLiteral("%1\t%2\t%3\t%4\n")
                                 .arg(QString::asprintf("%04d", i + 1), TerminalSafe(album.strName),
                                      FormatPicCount(album.nPicCount), FormatRemark(album.nRemark));
        table += line.toUtf8();
    }
    StandardOutput::Write(table);
}

// Unlike the table, the name goes in as listed, without TerminalSafe, and the cover address has
// its slashes unescaped; "index" is 1-based like the table's numbers.
void PrintJson(const AlbumList& albums) {
    QJsonArray array;
    for (int i = 0; i < albums.size(); ++i) {
        const ST_PERLISTRECORD album = albums.at(i);
        array.append(QJsonObject{{QStringLiteral("index"), i + 1},
                                 {QStringLiteral("name"), album.strName},
                                 {QStringLiteral("key"), album.strKey},
                                 {QStringLiteral("cover"), UnescapeSlashes(album.strCover)},
                                 {QStringLiteral("count"), album.nPicCount},
                                 {QStringLiteral("remark"), FormatRemark(album.nRemark)}});
    }
    StandardOutput::Write(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

}  // namespace

int RunListCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Cli::tr("List the albums of a user's album page or of a forum's photo page.\n"
                "Prints one line per album: number, name, picture count, remark."));
    parser.addPositionalArgument(QStringLiteral("ADDRESS"),
                                 Cli::tr("Address of the album page or forum photo page."));
    AddDownloadOptions(parser, kRequestOptions);
    AddCommonOptions(parser);
    parser.addOption({QStringLiteral("json"),
                      Cli::tr("Print one JSON array of {index, name, key, cover, count, remark} "
                              "instead of lines.")});
    // A status of zero or more (help shown or bad arguments) ends the command with that status; a
    // negative one lets it go on.
    if (const int status =
            ParseCommand(parser, arguments, Cli::tr("quorvix-cli list [options] ADDRESS"));
        status >= 0) {
        return status;
    }
    CommonOptions options;
    DownloadOptions requests;
    if (!ReadCommonOptions(parser, "list", options) ||
        !ReadDownloadOptions(parser, "list", requests, kRequestOptions)) {
        return EXIT_USAGE;
    }
    if (parser.positionalArguments().size() != 1) {
        Complain("list", Cli::tr("give exactly one ADDRESS (see --help)"));
        return EXIT_USAGE;
    }
    const QString address = parser.positionalArguments().first();
    if (const int status = CheckAddress(address, "list"); status >= 0) {
        return status;
    }

    // The list command gives the session no save path, since it writes no pictures.
    CliSession session(options.settingsDir, address, QString());
    if (!ApplyCommonOptions(options, session, "list")) {
        return EXIT_USAGE;
    }
    ApplyRequestOptions(requests);
    const ListingSummary listing = session.ListAlbums();
    // An interrupt during the listing decides the exit status even if the listing itself reported
    // something else.
    if (const int interrupted = Interrupts::ExitStatus()) {
        return interrupted;
    }
    if (const int status = ListingExitStatus(listing, "list"); status >= 0) {
        return status;
    }
    // ListAlbums waited for the listing jobs, so the harvest's album list is complete here.
    const AlbumList& albums = session.harvest->albums;
    if (parser.isSet(QStringLiteral("json"))) {
        PrintJson(albums);
    } else {
        PrintTable(albums);
    }
    // Albums found before a failure are printed, and the exit status still marks the run
    // incomplete.
    return listing.failure ? EXIT_INCOMPLETE : EXIT_DONE;
}
