/*
 * Resolves the transfer options into the run's archive and aria2 choices and checks them before
 * anything is fetched. AddTransferOptions registers the flags on the parser. ReadTransferOptions
 * copies them into TransferOptions, makes file paths absolute and rejects pairs that exclude each
 * other. ApplyTransferOptions then edits job inputs that already hold quorvix.ini's values, while
 * ArchiveOfRun and Aria2OfRun resolve the same choices straight from the settings folder for
 * CheckTransfer. CheckTransfer opens the archive, asks the daemon and probes the input file's
 * folder, and each failure is reported through Complain with the command's name.
 */
#include "cli/TransferOptions.h"

#include "app/LinuxSettings.h"
#include "cli/CliText.h"
#include "cli/Interrupts.h"
#include "download/Aria2Handoff.h"
#include "download/DownloadArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

// A dry run only reads the archive, and one that does not exist yet is fine.
bool CheckArchive(const QString& path, bool dryRun, const char* command) {
    // An empty path means the run keeps no archive. In a dry run, a path that does not exist yet
    // returns true here, so nothing is opened.
    if (path.isEmpty() || (dryRun && !QFileInfo::exists(path))) {
        return true;
    }
    QString error;
    // Only whether a handle came back matters: the returned pointer is not kept, and error is
    // filled only for the message.
    const bool usable = dryRun ? DownloadArchive::OpenForReading(path, error) != nullptr
                               : DownloadArchive::Open(path, error) != nullptr;
    if (!usable) {
        Complain(command, Cli::tr("download archive %1: %2").arg(path, error));
        return false;
    }
    return true;
}

bool CheckAria2(const Aria2Target& target, const char* command) {
    if (!target.enabled()) {
        return true;
    }
    // A hand-off built only to run Check against the daemon. It has empty download parameters, the
    // cancel flag from Interrupts and a queue of its own.
    Aria2Handoff handoff(target, DownloadParams{}, Interrupts::CancelFlag(),
                         std::make_shared<CompletionQueue>());
    QString error;
    if (!handoff.Check(error)) {
        Complain(command, error);
        return false;
    }
    return true;
}

bool CheckInputFile(const QString& path, const char* command) {
    if (path == QLatin1String("-")) {
        return true;  // standard output
    }
    // The folder is made first and the probe is opened only after that succeeds. QTemporaryFile
    // removes its file when probe goes out of scope, so a passing check leaves nothing behind.
    const QString folder = QFileInfo(path).absolutePath();
    QTemporaryFile probe(folder + QStringLiteral("/.quorvix-write-test-XXXXXX"));
    if (!QDir().mkpath(folder) || !probe.open()) {
        Complain(command, Cli::tr("cannot write %1: %2").arg(path, probe.errorString()));
        return false;
    }
    return true;
}

}  // namespace

void AddTransferOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {QStringLiteral("archive"),
         Cli::tr("Keep a download archive in FILE (SQLite): pictures it holds are not fetched "
                 "again, even when their files were moved or deleted; each picture saved is "
                 "recorded. See 'quorvix-cli archive'."),
         QStringLiteral("FILE")},
        {QStringLiteral("no-archive"),
         Cli::tr("Do not use the download archive that quorvix.ini turns on.")},
        {QStringLiteral("aria2-rpc"),
         Cli::tr("Hand the pictures to the aria2 daemon at URL (its JSON-RPC address, e.g. "
                 "http://127.0.0.1:6800/jsonrpc) instead of fetching them; each is renamed into "
                 "place when aria2 has it whole, and the job ends as its own would."),
         QStringLiteral("URL")},
        {QStringLiteral("aria2-secret"),
         Cli::tr("The daemon's RPC secret (also read from QUORVIX_ARIA2_SECRET)."),
         QStringLiteral("TOKEN")},
        {QStringLiteral("aria2-detach"),
         Cli::tr("Only hand the pictures over, under their final names, and end: for a daemon "
                 "on another machine, whose folders this one does not see (no marker, no "
                 "repairs, no archive records).")},
        {QStringLiteral("aria2-input"),
         Cli::tr("Write one aria2 input file for the whole job instead of downloading ('-': to "
                 "standard output): 'aria2c -i FILE' then writes the same folders and names."),
         QStringLiteral("FILE")},
        {QStringLiteral("no-aria2"),
         Cli::tr("Download with this program although quorvix.ini hands over to aria2.")},
    });
}

bool ReadTransferOptions(const QCommandLineParser& parser, const char* command,
                         TransferOptions& out) {
    // Unset gives nullopt, "-" is kept as it is, and anything else is made absolute against the
    // current directory. Example: "out/a.txt" run from /tmp/run becomes /tmp/run/out/a.txt.
    auto path = [&](const char* name) -> std::optional<QString> {
        const QString key = QString::fromLatin1(name);
        if (!parser.isSet(key)) {
            return std::nullopt;
        }
        const QString value = parser.value(key);
        return value == QLatin1String("-") ? value : QDir::current().absoluteFilePath(value);
    };
    out.noArchive = parser.isSet(QStringLiteral("no-archive"));
    out.archive = path("archive");
    out.noAria2 = parser.isSet(QStringLiteral("no-aria2"));
    out.aria2Detach = parser.isSet(QStringLiteral("aria2-detach"));
    out.aria2Input = path("aria2-input");
    // The RPC address is kept exactly as given; it is not a path.
    if (parser.isSet(QStringLiteral("aria2-rpc"))) {
        out.aria2Rpc = parser.value(QStringLiteral("aria2-rpc"));
    }
    // The flag wins over QUORVIX_ARIA2_SECRET. With neither, aria2Secret stays unset and the
    // settings may still supply a secret later.
    if (parser.isSet(QStringLiteral("aria2-secret"))) {
        out.aria2Secret = parser.value(QStringLiteral("aria2-secret"));
    } else if (qEnvironmentVariableIsSet("QUORVIX_ARIA2_SECRET")) {
        out.aria2Secret = qEnvironmentVariable("QUORVIX_ARIA2_SECRET");
    }
    QString clash;
    // Clashes are tested in this order and only the first one found is reported. "--archive -" is
    // caught here because the path lambda leaves "-" unresolved.
    if (out.archive == QStringLiteral("-")) {
        clash = Cli::tr("--archive needs a file");
    } else if (out.archive && out.noArchive) {
        clash = Cli::tr("--archive and --no-archive exclude each other");
    } else if (out.noAria2 && (out.aria2Rpc || out.aria2Detach)) {
        clash = Cli::tr("--no-aria2 excludes --aria2-rpc and --aria2-detach");
    } else if (out.aria2Input && (out.aria2Rpc || out.aria2Detach)) {
        clash = Cli::tr(
            "--aria2-input writes a file instead of handing over: it excludes "
            "--aria2-rpc and --aria2-detach");
    }
    if (!clash.isEmpty()) {
        Complain(command, clash);
        return false;
    }
    return true;
}

Aria2Target Aria2OfRun(const TransferOptions& options, const QString& settingsFolder) {
    Aria2Target target;
    // Either switch returns a default-constructed target, so no settings are loaded.
    if (options.noAria2 || options.aria2Input) {
        return target;
    }
    const LinuxSettings settings = LoadLinuxSettings(settingsFolder);
    // A command-line URL replaces the settings' daemon and also leaves out the settings' secret.
    // Example: --aria2-rpc URL without a secret option or environment variable gives that URL with
    // no secret, even when quorvix.ini has one.
    if (options.aria2Rpc) {
        target.rpc = *options.aria2Rpc;
    } else if (settings.transport == TransportChoice::Aria2Rpc) {
        target.rpc = settings.aria2Rpc;
        target.secret = settings.aria2Secret;
    }
    if (options.aria2Secret) {
        target.secret = *options.aria2Secret;
    }
    // Detach is taken whether or not a daemon was found; CheckTransfer refuses it when there is
    // none.
    target.detach = options.aria2Detach;
    return target;
}

// An option left unset keeps whatever value inputs already hold.
void ApplyTransferOptions(const TransferOptions& options, DownloadJobInputs& inputs) {
    if (options.noArchive) {
        inputs.archivePath.clear();
    } else if (options.archive) {
        inputs.archivePath = *options.archive;
    }
    // An input file replaces any hand-off. aria2 is reset to default, and returning early skips
    // the rpc, secret and detach options.
    if (options.aria2Input) {
        inputs.aria2Input = *options.aria2Input;
        inputs.aria2 = {};
        return;
    }
    if (options.noAria2) {
        inputs.aria2 = {};
        return;
    }
    if (options.aria2Rpc) {
        inputs.aria2.rpc = *options.aria2Rpc;
    }
    if (options.aria2Secret) {
        inputs.aria2.secret = *options.aria2Secret;
    }
    inputs.aria2.detach = options.aria2Detach;
}

QString ArchiveOfRun(const TransferOptions& options, const QString& settingsFolder) {
    // --no-archive wins over quorvix.ini and --archive replaces it; only when neither is given are
    // the settings loaded.
    if (options.noArchive) {
        return QString();
    }
    if (options.archive) {
        return *options.archive;
    }
    const LinuxSettings settings = LoadLinuxSettings(settingsFolder);
    return settings.archive ? ArchiveFileOf(settings, settingsFolder) : QString();
}

bool CheckTransfer(const TransferOptions& options, const QString& settingsFolder, bool dryRun,
                   const char* command) {
    // The archive is resolved first because a dry run needs nothing else.
    const QString archive = ArchiveOfRun(options, settingsFolder);
    if (dryRun) {
        return CheckArchive(archive, true, command);  // nothing is handed over or written
    }
    const Aria2Target aria2 = Aria2OfRun(options, settingsFolder);
    // Detach alone cannot turn on a hand-off. Without an RPC address from the option or the
    // settings, the run is refused before anything is opened.
    if (options.aria2Detach && !aria2.enabled()) {
        Complain(command, Cli::tr("--aria2-detach needs a daemon: --aria2-rpc URL, or the "
                                  "window's aria2 setting"));
        return false;
    }
    // The checks short-circuit in order: archive, then daemon, then input file. Only the first
    // failure is reported, and CheckAria2 passes a disabled target.
    return CheckArchive(archive, false, command) && CheckAria2(aria2, command) &&
           (!options.aria2Input || CheckInputFile(*options.aria2Input, command));
}
