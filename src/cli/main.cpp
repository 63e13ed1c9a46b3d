// quorvix-cli: the album lister and downloader for the terminal.

#include "app/Version.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/Interrupts.h"
#include "cli/StandardOutput.h"
#include "cli/TerminalLanguage.h"
#include "net/NetworkThread.h"

#include <QCoreApplication>

#include <csignal>

namespace {

QString Usage() {
    return Cli::tr(
        "Usage: quorvix-cli COMMAND [OPTIONS] ADDRESS\n"
        "\n"
        "Commands:\n"
        "  list ADDRESS        list the albums of an album page or forum photo page\n"
        "  download ADDRESS    list, then download the chosen albums (--save DIR)\n"
        "  archive FILE        what a download archive holds (--forget-missing)\n"
        "  settings            the naming rules and parameters a download takes from soft.dat\n"
        "\n"
        "Addresses:\n"
        "  https://tieba.baidu.com/photo/g?kw=FORUM           the photo albums of a forum\n"
        "  https://tieba.baidu.com/f?kw=FORUM                 the same\n"
        "  https://tieba.baidu.com/photo/p?kw=FORUM&tid=POST  the pictures of one forum post\n"
        "  https://xiangce.baidu.com/u/USER                   a user's photo albums\n"
        "  (http:// as well; any other page of the album service is searched for its user)\n"
        "\n"
        "Run 'quorvix-cli COMMAND --help' for the options of a command; 'quorvix-cli "
        "--version'.\n"
        "Requests honour the http_proxy, https_proxy and no_proxy environment variables.\n"
        "\n");
}

// Help and version are answered before the network scope is entered, so they need no network
// setup.
int RunCommand(QStringList arguments) {
    const QString first = arguments.value(0);
    if (arguments.isEmpty() || first == QLatin1String("--help") || first == QLatin1String("-h") ||
        first == QLatin1String("--help-all")) {
        const QByteArray text = (Usage() + ExitStatusHelp()).toUtf8();
        // With no arguments the usage goes to standard error without its last byte, and the run
        // ends with EXIT_USAGE. An explicit --help writes it to standard output and ends with
        // EXIT_DONE.
        if (arguments.isEmpty()) {
            PrintError(QString::fromUtf8(text.chopped(1)));
            return EXIT_USAGE;
        }
        StandardOutput::Write(text);
        return EXIT_DONE;
    }
    if (first == QLatin1String("--version") || first == QLatin1String("-V")) {
        StandardOutput::Write(QStringLiteral("quorvix-cli %1\n").arg(ProductVersion()).toUtf8());
        return EXIT_DONE;
    }
    // The scope lives until RunCommand returns, so it covers whichever command runs.
    NetworkScope network;
    // Removing the command name means each command handler receives only its own options and
    // address.
    const QString command = arguments.takeFirst();
    if (command == QLatin1String("list")) {
        return RunListCommand(arguments);
    }
    if (command == QLatin1String("download")) {
        return RunDownloadCommand(arguments);
    }
    if (command == QLatin1String("archive")) {
        return RunArchiveCommand(arguments);
    }
    if (command == QLatin1String("settings")) {
        return RunSettingsCommand(arguments);
    }
    // Any other word, including an unknown option given first, ends here with EXIT_USAGE.
    PrintError(Cli::tr("quorvix-cli: unknown command '%1' (see --help)").arg(command));
    return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    // Output nobody reads is an error to report (EPIPE), not a signal that kills mid-write.
    std::signal(SIGPIPE, SIG_IGN);
    Interrupts::Install();  // before any other thread starts
    // The application object must exist before QCoreApplication::arguments can be read below.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvix"));
    LoadTerminalLanguage();
    QStringList arguments = QCoreApplication::arguments();
    // Drops the program name so that RunCommand sees the command first.
    arguments.removeFirst();
    const int status = RunCommand(arguments);
    // Standard output that could not be written takes the run's result with it.
    if (const QString failure = StandardOutput::Close(); !failure.isEmpty()) {
        PrintError(Cli::tr("quorvix-cli: cannot write standard output: %1").arg(failure));
        // A status of 128 or more is kept; any lower status, success included, becomes EXIT_USAGE.
        return status >= 128 ? status : EXIT_USAGE;
    }
    return status;
}
