// quorvix-cli archive FILE: what a download archive holds, per album, and the removal of the
// records whose files are gone.

#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/CommonOptions.h"
#include "cli/Interrupts.h"
#include "cli/StandardOutput.h"
#include "cli/TerminalText.h"
#include "download/DownloadArchive.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// In JSON mode everything goes to standard output as one indented array. Otherwise the per-album
// table goes to standard output and the totals to standard error, so a script reading the table
// sees only album lines.
void PrintCounts(const QList<ArchiveAlbumCount>& counts, bool json) {
    if (json) {
        QJsonArray array;
        for (const ArchiveAlbumCount& album : counts) {
            array.append(QJsonObject{{QStringLiteral("service"), album.service},
                                     {QStringLiteral("key"), album.albumKey},
                                     {QStringLiteral("name"), album.albumName},
                                     {QStringLiteral("pictures"), album.pictures},
                                     {QStringLiteral("bytes"), album.bytes}});
        }
        StandardOutput::Write(QJsonDocument(array).toJson(QJsonDocument::Indented));
        return;
    }
    int pictures = 0;
    qint64 bytes = 0;
    QByteArray table;
    for (const ArchiveAlbumCount& album : counts) {
        // One tab-separated line per album, in the order service, name, pictures, bytes; only the
        // name passes through TerminalSafe.
        table += QStringLiteral("%1\t%2\t%3\t%4\n")
                     .arg(album.service, TerminalSafe(album.albumName))
                     .arg(album.pictures)
                     .arg(album.bytes)
                     .toUtf8();
        pictures += album.pictures;
        bytes += album.bytes;
    }
    StandardOutput::Write(table);
    // Stays English in every locale: scripts read it.
    std::fprintf(stderr, "Albums: %lld, pictures: %d, bytes: %lld\n",
                 static_cast<long long>(counts.size()), pictures, static_cast<long long>(bytes));
}

}  // namespace

// Returns the process exit status. A bad command line, or an archive that cannot be opened,
// cleaned or counted, gives EXIT_USAGE; a stopped forget gives the interrupt's status; anything
// else gives EXIT_DONE.
int RunArchiveCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Cli::tr("Show what a download archive holds: one line per album with its service, "
                "name,\npictures and bytes. --forget-missing first drops the records whose "
                "files no longer\nexist, so that the next download fetches those pictures "
                "again."));
    parser.addPositionalArgument(QStringLiteral("FILE"), Cli::tr("The archive."));
    parser.addOptions({
        {QStringLiteral("json"),
         Cli::tr("Print a JSON array of {service, key, name, pictures, bytes}.")},
        {QStringLiteral("forget-missing"),
         Cli::tr("Drop the records whose files no longer exist, and say how many.")},
        {{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("help-all")},
         Cli::tr("Show this help.")},
    });
    // A non-negative status from ParseCommand ends the command with that status; a negative one
    // lets it go on.
    if (const int status =
            ParseCommand(parser, arguments, Cli::tr("quorvix-cli archive [options] FILE"));
        status >= 0) {
        return status;
    }
    // Exactly one FILE is required; none, or several, is a usage error.
    if (parser.positionalArguments().size() != 1) {
        Complain("archive", Cli::tr("give one FILE (see --help)"));
        return EXIT_USAGE;
    }
    const QString path = parser.positionalArguments().first();
    QString error;
    // Only --forget-missing writes: a read-only archive (a backup, a read-only mount) can be shown.
    const std::unique_ptr<DownloadArchive> archive =
        parser.isSet(QStringLiteral("forget-missing"))
            ? DownloadArchive::OpenExisting(path, error)
            : DownloadArchive::OpenForReading(path, error);
    if (!archive) {
        Complain("archive", QStringLiteral("%1: %2").arg(path, error));
        return EXIT_USAGE;
    }
    if (parser.isSet(QStringLiteral("forget-missing"))) {
        bool stopped = false;
        // The callback polls for an interrupt. When the interrupt stops the run, the command
        // reports that nothing was forgotten and exits with the interrupt's status. A negative
        // count means the archive could not be cleaned.
        const int forgotten = archive->ForgetMissing(
            error, [] { return Interrupts::ExitStatus() != 0; }, &stopped);
        if (stopped) {
            PrintError(Cli::tr("Stopped: nothing was forgotten."));
            return Interrupts::ExitStatus();
        }
        if (forgotten < 0) {
            Complain("archive", QStringLiteral("%1: %2").arg(path, error));
            return EXIT_USAGE;
        }
        PrintError(Cli::tr("Forgot %1 pictures whose files are missing.").arg(forgotten));
    }
    // Counted after forgetting, so the table already leaves out the dropped records.
    const std::optional<QList<ArchiveAlbumCount>> counts = archive->Counts(error);
    if (!counts) {
        Complain("archive", QStringLiteral("%1: %2").arg(path, error));
        return EXIT_USAGE;
    }
    PrintCounts(*counts, parser.isSet(QStringLiteral("json")));
    return EXIT_DONE;
}
