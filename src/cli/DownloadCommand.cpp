// quorvix-cli download: lists the albums of an address, then downloads the chosen ones (or only
// plans them, --simulate). Every option is checked, and the address judged, before any request.

#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/CommonOptions.h"
#include "cli/DownloadOptions.h"
#include "cli/Interrupts.h"
#include "cli/JsonLines.h"
#include "cli/SaveFolder.h"
#include "cli/Session.h"
#include "cli/StandardOutput.h"
#include "cli/TerminalText.h"
#include "cli/TransferOptions.h"
#include "sources/SourceKinds.h"

#include <QCommandLineParser>

#include <cstdio>
#include <optional>

namespace {

// The command word that every Complain in this file puts after quorvix-cli.
constexpr char kCommand[] = "download";

// Option groups appear in --help in the order they are added here. --save is an ordinary option;
// RunDownloadCommand enforces that it is given.
void AddOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        Cli::tr("List the albums of an address, then download the chosen ones into the save "
                "folder, one\nsub-folder per album, with the rules and options of soft.dat "
                "(what the window's menu\nsets). The options below change them for this run "
                "only; nothing is saved. Each saved\npicture's path is printed on standard "
                "output; progress and messages go to standard error."));
    parser.addPositionalArgument(QStringLiteral("ADDRESS"),
                                 Cli::tr("Address of the album page or forum photo page."));
    parser.addOption(
        {QStringLiteral("save"), Cli::tr("Save folder (required)."), QStringLiteral("DIR")});
    AddDownloadOptions(parser);
    AddTransferOptions(parser);
    AddCommonOptions(parser);
}

// Options of different groups that exclude each other; false after a message.
bool CheckClashes(const DownloadOptions& options, const TransferOptions& transfer) {
    // Only the first clash found is reported: with --simulate, --json and --aria2-input -
    // together, the --simulate message is the one shown.
    QString clash;
    if (options.simulate && (transfer.aria2Input || transfer.aria2Rpc || transfer.aria2Detach)) {
        clash = Cli::tr(
            "--simulate fetches and hands over nothing: it excludes --aria2-input, "
            "--aria2-rpc and --aria2-detach");
    } else if (options.json && transfer.aria2Input == QStringLiteral("-")) {
        // With "-", the aria2 input text goes to standard output, where --json also writes its
        // lines.
        clash = Cli::tr("--json and --aria2-input - would both write standard output");
    }
    if (!clash.isEmpty()) {
        Complain(kCommand, clash);
        return false;
    }
    return true;
}

// Builds the size filter's text for the summary: minSizeKb 10 and maxSizeKb 500 give "under 10 KiB
// or over 500 KiB"; a limit of 0 is left out.
QString SizeLimits(const JobResult& result) {
    QStringList limits;
    if (result.minSizeKb > 0) {
        limits << QStringLiteral("under %1 KiB").arg(result.minSizeKb);
    }
    if (result.maxSizeKb > 0) {
        limits << QStringLiteral("over %1 KiB").arg(result.maxSizeKb);
    }
    return limits.join(QStringLiteral(" or "));
}

// Keeps the part after the last '/': "Album/001.jpg" gives "001.jpg"; with no '/', lastIndexOf
// gives -1 and the whole path is kept.
QString FileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The "failed: …" lines stay English in every locale: scripts read them.
void PrintFailures(const JobResult& result) {
    // Picture failures carry the source address, while file failures carry a path of which only
    // the file name is shown; every field passes through TerminalSafe because it holds text from
    // outside the program.
    for (const PictureFailure& failure : result.failures) {
        std::fprintf(stderr, "failed: %s/%s %s (%s)\n", qPrintable(TerminalSafe(failure.albumName)),
                     qPrintable(TerminalSafe(failure.fileName)),
                     qPrintable(TerminalSafe(failure.address)),
                     qPrintable(TerminalSafe(failure.reason)));
    }
    for (const FileFailure& failure : result.fileFailures) {
        std::fprintf(stderr, "failed: %s/%s (%s)\n", qPrintable(TerminalSafe(failure.albumName)),
                     qPrintable(TerminalSafe(FileNameOf(failure.path))),
                     qPrintable(TerminalSafe(failure.reason)));
    }
    // These lines are translated, unlike the "failed:" lines, because they are for people and not
    // scripts.
    for (const LoginAlbum& album : result.loginAlbums) {
        PrintError(Cli::tr("needs a login: %1 (log in with the desktop program's login window, "
                           "or give --cookies FILE)")
                       .arg(TerminalSafe(album.name)));
    }
}

// The summary's "Albums: …" line stays English in every locale: scripts read it.
QString DownloadCounts(const JobResult& result) {
    // The first three counts always appear; each later part is added only when it is nonzero or
    // non-empty, always in this order.
    QString counts = QStringLiteral("Albums: %1, pictures saved: %2, failed: %3")
                         .arg(result.albums)
                         .arg(result.saved)
                         .arg(result.failed());
    if (result.stopped) {
        counts +=
            QStringLiteral(", stopped (pictures not downloaded: %1)").arg(result.stoppedPictures);
    }
    if (result.skippedBySize > 0) {
        counts += QStringLiteral(", skipped by the size filter (%1): %2")
                      .arg(SizeLimits(result))
                      .arg(result.skippedBySize);
    }
    if (!result.busyAlbums.isEmpty()) {
        counts +=
            QStringLiteral(", albums left out (folder in use): %1").arg(result.busyAlbums.size());
    }
    if (!result.loginAlbums.isEmpty()) {
        counts += QStringLiteral(", albums needing a login: %1").arg(result.loginAlbums.size());
    }
    if (!result.fileFailures.isEmpty()) {
        counts += QStringLiteral(", files not written: %1").arg(result.fileFailures.size());
    }
    if (result.skippedByRule > 0) {
        counts += QStringLiteral(", albums already downloaded: %1").arg(result.skippedByRule);
    }
    if (result.handedOver > 0) {
        counts += QStringLiteral(", handed over to aria2: %1").arg(result.handedOver);
    }
    if (result.alreadyDownloaded > 0) {
        counts += QStringLiteral(", already downloaded (in the archive): %1")
                      .arg(result.alreadyDownloaded);
    }
    if (result.alreadyOnDisk > 0) {
        counts += QStringLiteral(", already on disk: %1").arg(result.alreadyOnDisk);
    }
    return counts;
}

// Picks one of four summary forms: a dry run, an aria2 input file, address lists only, or the full
// download counts; the first that applies wins.
QString SummaryLine(const JobResult& result) {
    if (result.simulated) {
        // Planned pictures leave out those the archive already holds: 120 listed with 20 in the
        // archive gives "pictures planned: 100".
        QString line = QStringLiteral("Albums: %1, pictures planned: %2")
                           .arg(result.albums)
                           .arg(result.listed - result.alreadyDownloaded);
        if (result.alreadyDownloaded > 0) {
            line += QStringLiteral(", already downloaded (in the archive): %1")
                        .arg(result.alreadyDownloaded);
        }
        if (result.skippedByRule > 0) {
            line += QStringLiteral(", albums already downloaded: %1").arg(result.skippedByRule);
        }
        return line + QStringLiteral(" (dry run: nothing was fetched or written)");
    }
    if (!result.inputFile.isEmpty()) {
        return QStringLiteral("Albums: %1, pictures listed: %2 (aria2 input file written: %3)")
            .arg(result.albums)
            .arg(result.listed)
            .arg(TerminalSafe(result.inputFile == QLatin1String("-")
                                  ? QStringLiteral("standard output")
                                  : result.inputFile));
    }
    if (result.listOnly) {
        return QStringLiteral("Albums: %1, pictures listed: %2 (address lists written: %3)")
            .arg(result.albums)
            .arg(result.listed)
            .arg(result.listsWritten);
    }
    return DownloadCounts(result);
}

// Failure lines come first. Then comes the summary, or, when the aria2 input file failed, its
// setup error in place of the summary. Notes on the archive and on kept partial pictures follow.
void PrintSummary(const JobResult& result) {
    PrintFailures(result);
    if (result.inputFailed) {
        Complain(kCommand, result.setupError);
    } else {
        PrintError(SummaryLine(result));
    }
    if (!result.archiveError.isEmpty()) {
        Complain(kCommand, Cli::tr("%1 (pictures saved but not recorded: %2)")
                               .arg(result.archiveError)
                               .arg(result.unrecorded));
    }
    // Partial pictures can remain without a stop, after failed downloads, and the wording tells
    // the two cases apart.
    if (result.stopped || result.partialsKept > 0) {
        PrintError((result.stopped ? Cli::tr("Stopped, partial pictures kept for resuming: %1")
                                   : Cli::tr("Not all saved, partial pictures kept for "
                                             "resuming: %1"))
                       .arg(result.partialsKept));
    }
}

// The exit status of a finished job whose listing went as `listing` says.
int JobExitStatus(const JobResult& result, const ListingSummary& listing) {
    // Statuses are tried from the most to the least severe. A run with both page failures and
    // picture failures exits 4, not 3, and an archive or input-file error makes it 1 whatever else
    // happened.
    if (!result.archiveError.isEmpty() || result.inputFailed) {
        return EXIT_USAGE;  // the archive it needs could not record what was saved
    }
    // listing.failure counts here because ListingExitStatus let a listing with a failed page
    // through once it had albums.
    if (!result.pageFailures.isEmpty() || listing.failure || !result.loginAlbums.isEmpty()) {
        return EXIT_INCOMPLETE;
    }
    if (!result.failures.isEmpty() || !result.busyAlbums.isEmpty() ||
        !result.fileFailures.isEmpty() || result.stopped) {
        // A stopped job counts as one that left pictures unsaved.
        return EXIT_SOME_FAILED;
    }
    return EXIT_DONE;
}

// What goes to standard output, and what the terminal shows of the job.
void SetUpOutput(CliSession& session, const DownloadOptions& options,
                 const TransferOptions& transfer, bool quiet) {
    // Json wins over the planned paths of --simulate; with --quiet and neither of those, no output
    // is set, so saved paths are not printed.
    TerminalView& view = session.view;
    if (options.json) {
        view.SetOutput(TerminalView::Output::Json);
    } else if (options.simulate) {
        view.SetOutput(TerminalView::Output::PlannedPaths);
    } else if (!quiet) {
        view.SetOutput(TerminalView::Output::SavedPaths);
    }
    // The rules kept for kBaiduKind are copied and adjusted by this run's options, here only to
    // learn whether the run plans instead of downloading: because of --simulate, a list-only rule
    // or an aria2 input file.
    SaveRules rules = session.harvest->Settings().saveRules[kBaiduKind];
    DownloadParams params;
    ApplyRules(options, rules, params);
    view.SetPlanning(options.simulate || (rules.optionFlags & OPT_LIST_ONLY) ||
                     transfer.aria2Input.has_value());
    // Output that nobody reads stops the job: what it saved could not be told.
    StandardOutput::SetFailureHandler([&session] { session.harvest->RequestDownloadStop(); });
}

// Ends the run with the status; with --json the summary object comes last on standard output.
int Finish(int status, const DownloadOptions& options, const JobResult& result,
           const ListingSummary& listing) {
    // Written after the whole run, so the JSON summary follows every other line on standard
    // output.
    if (options.json) {
        StandardOutput::Write(SummaryLine(result, listing, status));
    }
    // Clears the handler set in SetUpOutput, which refers to a session about to go out of scope.
    StandardOutput::SetFailureHandler(nullptr);
    return status;
}

}  // namespace

// Runs in a fixed order: parse, read and cross-check every option, judge the address, check the
// save folder, then build the session, list, choose and download. Every usage error found before
// CliSession is built is reported with no request made.
int RunDownloadCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    AddOptions(parser);
    if (const int status = ParseCommand(
            parser, arguments, Cli::tr("quorvix-cli download [options] --save DIR ADDRESS"));
        status >= 0) {
        return status;
    }
    CommonOptions common;
    AlbumChoice choice;
    DownloadOptions options;
    TransferOptions transfer;
    // Short-circuits, so only the first failing group prints its message.
    if (!ReadCommonOptions(parser, kCommand, common) ||
        !ReadAlbumChoice(parser, kCommand, choice) ||
        !ReadDownloadOptions(parser, kCommand, options) ||
        !ReadTransferOptions(parser, kCommand, transfer) || !CheckClashes(options, transfer)) {
        return EXIT_USAGE;
    }
    // Checked after the option values, so a bad option is reported even when the address or --save
    // is missing.
    if (parser.positionalArguments().size() != 1 || !parser.isSet(QStringLiteral("save"))) {
        Complain(kCommand, Cli::tr("give one ADDRESS and --save DIR (see --help)"));
        return EXIT_USAGE;
    }
    const QString address = parser.positionalArguments().first();
    const QString savePath = parser.value(QStringLiteral("save"));
    // The address is judged before the save folder is checked, so a refused address exits without
    // CheckSaveFolder running.
    if (const int status = CheckAddress(address, kCommand); status >= 0) {
        return status;
    }
    QString error;
    if (!CheckSaveFolder(savePath, error)) {
        Complain(kCommand, Cli::tr("cannot save into %1").arg(error));
        return EXIT_USAGE;
    }

    CliSession session(common.settingsDir, address, savePath);
    if (!ApplyCommonOptions(common, session, kCommand) ||
        !CheckRules(options, session.harvest->Settings(), kBaiduKind, kCommand) ||
        !CheckTransfer(transfer, session.harvest->settingsFolder(), options.simulate, kCommand)) {
        // A check may have been cut short by an interrupt, and that case exits with the
        // interrupt's status instead of EXIT_USAGE.
        if (const int interrupted = Interrupts::ExitStatus()) {
            PrintError(Cli::tr("Stopped before the download began."));
            return interrupted;  // the check was given up for the interrupt
        }
        return EXIT_USAGE;
    }
    ApplyRequestOptions(options);
    SetUpOutput(session, options, transfer, common.quiet);

    const ListingSummary listing = session.ListAlbums();
    // Nonzero means a signal arrived during the listing; Finish then gets an empty JobResult.
    if (const int interrupted = Interrupts::ExitStatus()) {
        // Nothing is downloaded after an interrupt.
        PrintError(Cli::tr("Stopped while listing: albums listed: %1, nothing downloaded")
                       .arg(listing.albums));
        return Finish(interrupted, options, {}, listing);
    }
    // -1 means albums were listed; otherwise the listing's status ends the run, and an empty
    // listing also gets a plain message.
    if (const int status = ListingExitStatus(listing, kCommand); status >= 0) {
        if (status == EXIT_NOTHING) {
            PrintError(Cli::tr("No albums found."));
        }
        return Finish(status, options, {}, listing);
    }
    // nullopt means the choice options could not be applied to these albums, a usage error.
    const std::optional<QList<int>> chosen =
        ChooseAlbums(choice, session.harvest->albums, kCommand);
    if (!chosen) {
        return Finish(EXIT_USAGE, options, {}, listing);
    }
    if (chosen->isEmpty()) {
        PrintError(Cli::tr("No album matches."));
        // An empty choice means nothing matched: EXIT_NOTHING, or EXIT_INCOMPLETE when a page of
        // the listing failed.
        return Finish(listing.failure ? EXIT_INCOMPLETE : EXIT_NOTHING, options, {}, listing);
    }
    // The picture count each chosen album states in the listing, in the same order as the chosen
    // indexes.
    QList<int> stated;
    for (const int index : *chosen) {
        stated.append(session.harvest->albums.at(index).nPicCount);
    }
    session.view.SetChosenAlbums(*chosen, stated);
    // options and transfer are captured by copy, so the hook does not depend on these locals.
    // Transfer options apply first and download options second, so where both set the same input,
    // the download option's value stands.
    session.harvest->jobOverrides = [options, transfer](DownloadJobInputs& inputs) {
        ApplyTransferOptions(transfer, inputs);
        ApplyDownloadOptions(options, inputs);
    };
    session.harvest->DownloadCommand();
    // An interrupt that arrived before DownloadCommand started the job would otherwise not stop
    // it; the stop is requested here, then WaitForJobs waits for the job to end.
    if (Interrupts::ExitStatus() != 0) {
        session.harvest->RequestDownloadStop();  // the interrupt came before the job was running
    }
    session.harvest->WaitForJobs();
    const JobResult result = session.harvest->LastResult();
    // A setup failure after an interrupt is taken as the interrupt's doing and exits with its
    // status, not EXIT_USAGE.
    if (result.setupFailed && Interrupts::ExitStatus() != 0) {
        PrintError(Cli::tr("Stopped before the download began."));
        return Finish(Interrupts::ExitStatus(), options, result, listing);
    }
    if (result.setupFailed) {
        Complain(kCommand, result.setupError);
        return Finish(EXIT_USAGE, options, result, listing);
    }
    // Written before the summary; with --json, CheckClashes has already refused an input file on
    // standard output.
    if (!result.inputText.isEmpty()) {
        StandardOutput::Write(result.inputText);  // --aria2-input -
    }
    PrintSummary(result);
    const int status = JobExitStatus(result, listing);
    // An interrupt's status wins over the job's: a job stopped by SIGINT exits 130 even with
    // failures.
    return Finish(Interrupts::ExitStatus() != 0 ? Interrupts::ExitStatus() : status, options,
                  result, listing);
}
